"""Image events into Python: each figure set against pypylon's camera emulator with its own
image event handler, measured in this same run, the peer at full rate (shortest exposure, frame
rate limit off), 640 x 480 Mono8 on both sides.

(a) Latency from a frame's software trigger to the start of the Python handler, median and
    99th percentile (goal: median <= 0.5x the peer's). Measured the same way on both sides:
    the host clock just before the trigger command, and again first thing in the handler. It
    includes making the frame (the simulated camera's fill; the emulator's own); for ours the
    part from the frame's timestamp (taken as the camera begins the frame, before its fill) to
    the handler is shown beside it, from the device clock.
(b) The highest image event rate a trivial handler (it counts) keeps up with, without a frame
    dropped or lost (goal >= 2x the peer's): both cameras free-running, unpaced; ours waits for
    a free buffer rather than dropping, and its stream counters must show no drop or loss; the
    emulator's block IDs must show no gap.

pypylon is the peer only: make bench installs it into .venv; without it the figures say so.
"""
import os
import statistics
import threading
import time

os.environ.setdefault("OSTREL_SIM_CAMERAS", "1")
os.environ.setdefault("PYLON_CAMEMU", "1")

import PyOstrel as ps  # noqa: E402

WIDTH, HEIGHT = 640, 480
TRIGGERS = 400
RATE_SECONDS = 3.0


def counted_rate(handler):
    """Events per second the handler counted, after a short warm-up."""
    time.sleep(0.3)
    first, start = handler.count, time.perf_counter()
    time.sleep(RATE_SECONDS)
    return (handler.count - first) / (time.perf_counter() - start)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def wait_for(arrived):
    """Waits for the handler's event without holding the interpreter lock, which the handler's
    thread needs (a spinning waiter would make both sides wait for Python's switch interval)."""
    if not arrived.wait(5):
        raise SystemExit("events bench: no frame arrived")
    arrived.clear()


# ---------------------------------------------------------------------------------------------
# Ours.


class OurHandler(ps.ImageEventHandler):
    def __init__(self):
        super().__init__()
        self.count = 0
        self.arrived = 0.0
        self.device_stamp = 0
        self.event = threading.Event()

    def OnImageEvent(self, image):
        self.arrived = time.perf_counter()
        self.count += 1
        if self.device_stamp is not None:
            self.device_stamp = image.GetTimeStamp()
            self.event.set()


def open_ours():
    system = ps.System.GetInstance()
    cameras = system.GetCameras()
    cam = cameras[0]
    cameras.Clear()
    cam.Init()
    cam.AcquisitionFrameRateEnable.SetValue(False)
    cam.PixelFormat.SetValue(ps.PixelFormat_Mono8)
    cam.Width.SetValue(WIDTH)
    cam.Height.SetValue(HEIGHT)
    return system, cam


def device_clock_offset(cam):
    """The host clock minus the device clock, in seconds (the two are the same monotonic clock, started apart)."""
    offsets = []
    for _ in range(20):
        before = time.perf_counter()
        cam.TimestampLatch.Execute()
        after = time.perf_counter()
        offsets.append((before + after) / 2 - cam.TimestampLatchValue.GetValue() / 1e9)
    return statistics.median(offsets)


def our_latency(cam):
    cam.TriggerSelector.SetValue(ps.TriggerSelector_FrameStart)
    cam.TriggerMode.SetValue(ps.TriggerMode_On)
    cam.TriggerSource.SetValue(ps.TriggerSource_Software)
    handler = OurHandler()
    cam.RegisterEventHandler(handler)
    offset = device_clock_offset(cam)
    trigger = cam.TriggerSoftware
    total, from_frame = [], []
    cam.BeginAcquisition()
    try:
        for _ in range(TRIGGERS):
            start = time.perf_counter()
            trigger.Execute()
            wait_for(handler.event)
            total.append(handler.arrived - start)
            from_frame.append(handler.arrived - (handler.device_stamp / 1e9 + offset))
    finally:
        cam.EndAcquisition()
        cam.UnregisterEventHandler(handler)
        cam.TriggerMode.SetValue(ps.TriggerMode_Off)
    return total, from_frame


def our_rate(cam):
    handler = OurHandler()
    handler.device_stamp = None  # counting only
    cam.RegisterEventHandler(handler)
    stream = cam.TLStream
    cam.BeginAcquisition()
    try:
        rate = counted_rate(handler)
        # While acquiring: the frames still queued when acquisition ends count as dropped then.
        lost = stream.StreamLostFrameCount.GetValue() + stream.StreamDroppedFrameCount.GetValue()
    finally:
        cam.EndAcquisition()
        cam.UnregisterEventHandler(handler)
    return rate, lost


# ---------------------------------------------------------------------------------------------
# The peer.


def pylon_modules():
    try:
        from pypylon import genicam, pylon
    except ImportError:
        return None, None
    return pylon, genicam


def open_peer(pylon, genicam):
    camera = pylon.InstantCamera(pylon.TlFactory.GetInstance().CreateFirstDevice())
    camera.Open()
    camera.AcquisitionFrameRateEnable.SetValue(False)
    nodemap = camera.GetNodeMap()
    # The emulator times frames by its absolute exposure; both exposures go to their minimum.
    for name in ("ExposureTime", "ExposureTimeAbs"):
        node = nodemap.GetNode(name)
        if node is not None and genicam.IsWritable(node):
            node.SetValue(node.GetMin())
    camera.PixelFormat.SetValue("Mono8")
    camera.OffsetX.SetValue(0)
    camera.OffsetY.SetValue(0)
    camera.Width.SetValue(WIDTH)
    camera.Height.SetValue(HEIGHT)
    return camera


def peer_handler(pylon):
    class PeerHandler(pylon.ImageEventHandler):
        def __init__(self):
            super().__init__()
            self.count = 0
            self.arrived = 0.0
            self.ids = None
            self.event = threading.Event()

        def OnImageGrabbed(self, camera, result):
            self.arrived = time.perf_counter()
            self.count += 1
            if self.ids is not None:
                self.ids.append(result.GetBlockID())
            else:
                self.event.set()

    return PeerHandler()


def peer_latency(pylon, camera):
    camera.TriggerSelector.SetValue("FrameStart")
    camera.TriggerMode.SetValue("On")
    camera.TriggerSource.SetValue("Software")
    handler = peer_handler(pylon)
    camera.RegisterImageEventHandler(handler, pylon.RegistrationMode_ReplaceAll, pylon.Cleanup_None)
    camera.StartGrabbing(pylon.GrabStrategy_OneByOne, pylon.GrabLoop_ProvidedByInstantCamera)
    total = []
    try:
        for _ in range(TRIGGERS):
            camera.WaitForFrameTriggerReady(1000, pylon.TimeoutHandling_ThrowException)
            start = time.perf_counter()
            camera.ExecuteSoftwareTrigger()
            wait_for(handler.event)
            total.append(handler.arrived - start)
    finally:
        camera.StopGrabbing()
        camera.DeregisterImageEventHandler(handler)
        camera.TriggerMode.SetValue("Off")
    return total


def peer_rate(pylon, camera):
    handler = peer_handler(pylon)
    handler.ids = []
    camera.RegisterImageEventHandler(handler, pylon.RegistrationMode_ReplaceAll, pylon.Cleanup_None)
    camera.StartGrabbing(pylon.GrabStrategy_OneByOne, pylon.GrabLoop_ProvidedByInstantCamera)
    try:
        rate = counted_rate(handler)
    finally:
        camera.StopGrabbing()
        camera.DeregisterImageEventHandler(handler)
    ids = handler.ids
    gaps = sum(1 for a, b in zip(ids, ids[1:]) if b != a + 1)
    return rate, gaps


def us(seconds):
    return f"{seconds * 1e6:,.0f} us"


def main():
    pylon, genicam = pylon_modules()
    system, cam = open_ours()
    try:
        total, from_frame = our_latency(cam)
        rate, lost = our_rate(cam)
    finally:
        cam.DeInit()
        del cam
        system.ReleaseInstance()
    if lost:
        raise SystemExit(f"events bench: {lost} frames dropped or lost while the handler kept up")
    if pylon is None:
        print(f"(a) trigger to handler {WIDTH}x{HEIGHT} Mono8: median {us(statistics.median(total))}, "
              f"99th percentile {us(percentile(total, 0.99))}; peer skipped, pypylon is not installed (make bench installs it)")
        print(f"(b) image events a trivial handler keeps up with: {rate:,.0f}/s; peer skipped")
        return
    camera = open_peer(pylon, genicam)
    try:
        peer_total = peer_latency(pylon, camera)
        theirs, gaps = peer_rate(pylon, camera)
    finally:
        camera.Close()
    median, peer_median = statistics.median(total), statistics.median(peer_total)
    print(
        f"(a) trigger to handler {WIDTH}x{HEIGHT} Mono8: median {us(median)}, 99th percentile {us(percentile(total, 0.99))} "
        f"(of which from the frame's timestamp: median {us(statistics.median(from_frame))}, 99th {us(percentile(from_frame, 0.99))}); "
        f"pypylon emulator median {us(peer_median)}, 99th percentile {us(percentile(peer_total, 0.99))}; "
        f"ratio {median / peer_median:.2f}x (goal <= 0.5)"
    )
    print(
        f"(b) image events a trivial handler keeps up with, {WIDTH}x{HEIGHT} Mono8: {rate:,.0f}/s with 0 dropped or lost; "
        f"pypylon emulator {theirs:,.0f}/s with {gaps} gaps in its block IDs; ratio {rate / theirs:.1f}x (goal >= 2)"
    )


if __name__ == "__main__":
    main()
