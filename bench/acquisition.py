"""Acquisition into NumPy: each figure a ratio against a peer measured in this same run.

(a) GetNDArray of a 2048 x 1536 Mono8 image against numpy.copy of the same bytes: both make
    one new array holding a private copy of the pixels, so the ratio (copies per second, ours /
    NumPy's; goal >= 0.9) shows what the binding adds to the copy itself.
(b) The loop GetNextImage + GetNDArray + Release on an unpaced simulated camera, in frames per
    second at 640 x 480 and 2048 x 1536 Mono8, against the same loop (RetrieveResult + GetArray +
    Release) on pypylon's camera emulator with its frame rate limit off (goals >= 2.5x and
    >= 1.5x).
(c) Typed feature access, cam.Gain.GetValue() and cam.Gain.SetValue(x), against the same calls
    on pypylon's emulator (goal >= 2x).

pypylon is the peer only: make bench installs it into .venv; without it (b) and (c) say so.

Each figure is a function returning its printed lines; the two sides' timed runs alternate
after a warm-up, so that a change in the machine's load hits both alike, and each ratio is the
median of the paired runs' ratios.
"""
import contextlib
import os
import statistics
import time

import numpy as np

# One simulated camera for (b) and (c); the system reads this when it is created.
os.environ.setdefault("OSTREL_SIM_CAMERAS", "1")
# pypylon's camera emulator, read when pypylon's transport layers are first enumerated.
os.environ.setdefault("PYLON_CAMEMU", "1")

import PyOstrel as ps  # noqa: E402

RUNS = 9
TARGET_RUN_SECONDS = 0.2


def calibrated(fn):
    """Warms fn up and returns a call count that takes about TARGET_RUN_SECONDS."""
    count = 4
    while True:
        start = time.perf_counter()
        for _ in range(count):
            fn()
        elapsed = time.perf_counter() - start
        if elapsed >= TARGET_RUN_SECONDS / 4:
            return max(count, int(count * TARGET_RUN_SECONDS / elapsed))
        count *= 4


def timed(fn, count):
    start = time.perf_counter()
    for _ in range(count):
        fn()
    return time.perf_counter() - start


def compare_rates(ours, peer):
    """Median calls per second of each side and the median ratio of paired runs."""
    our_count, peer_count = calibrated(ours), calibrated(peer)
    our_rates, peer_rates, ratios = [], [], []
    for _ in range(RUNS):
        our_rates.append(our_count / timed(ours, our_count))
        peer_rates.append(peer_count / timed(peer, peer_count))
        ratios.append(our_rates[-1] / peer_rates[-1])
    return statistics.median(our_rates), statistics.median(peer_rates), statistics.median(ratios)


def figure_ndarray(width=2048, height=1536):
    """(a) GetNDArray of a Mono8 image against numpy.copy of the same bytes."""
    pixels = np.random.default_rng(1).integers(0, 256, (height, width), dtype=np.uint8)
    image = ps.Image.Create(width, height, 0, 0, ps.PixelFormat_Mono8, pixels)
    if not np.array_equal(image.GetNDArray(), pixels):
        raise SystemExit("acquisition bench: GetNDArray does not return the image's pixels")
    ours, numpy_rate, ratio = compare_rates(image.GetNDArray, lambda: np.copy(pixels))
    megabytes = pixels.nbytes / 1e6
    return [
        f"(a) GetNDArray {width}x{height} Mono8: {ours:,.0f}/s ({ours * megabytes / 1000:.1f} GB/s), "
        f"numpy.copy {numpy_rate:,.0f}/s, ratio {ratio:.2f}x (goal >= 0.9)"
    ]


LOOP_SECONDS = 2.0


def frames_per_second(grab_one, seconds=LOOP_SECONDS):
    """Runs grab_one for about seconds after a short warm-up; returns frames per second."""
    for _ in range(10):
        grab_one()
    count, start = 0, time.perf_counter()
    while time.perf_counter() - start < seconds:
        for _ in range(10):
            grab_one()
        count += 10
    return count / (time.perf_counter() - start)


@contextlib.contextmanager
def simulated_camera():
    """The first simulated camera, initialised, unpaced; de-initialised after use."""
    system = ps.System.GetInstance()
    cameras = system.GetCameras()
    cam = cameras[0]
    cameras.Clear()
    cam.Init()
    cam.AcquisitionFrameRateEnable.SetValue(False)
    cam.PixelFormat.SetValue(ps.PixelFormat_Mono8)
    try:
        yield cam
    finally:
        cam.DeInit()


def pylon():
    """pypylon's pylon module, or None when it is not installed."""
    try:
        from pypylon import pylon as module
    except ImportError:
        return None
    return module


# The emulator times its frames by its absolute exposure time (ExposureTimeAbs); setting
# ExposureTime alone leaves that at 10 ms, a throttle near 100 frames/s. Both go to their
# minimum, so that the peer runs as fast as it can.
EMULATOR_EXPOSURE_NODES = ("ExposureTime", "ExposureTimeAbs")


@contextlib.contextmanager
def emulated_camera(pylon):
    """pypylon's emulated camera, opened, without its frame rate limit and with the shortest exposure."""
    camera = pylon.InstantCamera(pylon.TlFactory.GetInstance().CreateFirstDevice())
    camera.Open()
    camera.AcquisitionFrameRateEnable.SetValue(False)
    from pypylon import genicam

    nodemap = camera.GetNodeMap()
    for name in EMULATOR_EXPOSURE_NODES:
        node = nodemap.GetNode(name)
        if node is not None and genicam.IsWritable(node):
            node.SetValue(node.GetMin())
    camera.PixelFormat.SetValue("Mono8")
    try:
        yield camera
    finally:
        camera.Close()


def set_size(cam, width, height):
    cam.OffsetX.SetValue(0)
    cam.OffsetY.SetValue(0)
    cam.Width.SetValue(width)
    cam.Height.SetValue(height)


def ours_loop(cam, width, height):
    set_size(cam, width, height)
    cam.BeginAcquisition()

    def grab_one():
        image = cam.GetNextImage(5000)
        image.GetNDArray()
        image.Release()

    try:
        return frames_per_second(grab_one)
    finally:
        cam.EndAcquisition()


def peer_loop(pylon, camera, width, height):
    set_size(camera, width, height)
    camera.StartGrabbing(pylon.GrabStrategy_OneByOne)

    def grab_one():
        result = camera.RetrieveResult(5000, pylon.TimeoutHandling_ThrowException)
        result.GetArray()
        result.Release()

    try:
        return frames_per_second(grab_one)
    finally:
        camera.StopGrabbing()


def figure_acquisition_loop(sizes=((640, 480, 2.5), (2048, 1536, 1.5))):
    """(b) GetNextImage + GetNDArray + Release against pypylon's emulator."""
    peer = pylon()
    if peer is None:
        return ["(b) acquisition loop: skipped, pypylon is not installed (make bench installs it)"]
    lines = []
    with simulated_camera() as cam, emulated_camera(peer) as camera:
        for width, height, goal in sizes:
            ours = ours_loop(cam, width, height)
            theirs = peer_loop(peer, camera, width, height)
            lines.append(
                f"(b) GetNextImage+GetNDArray+Release {width}x{height} Mono8: {ours:,.0f} frames/s, "
                f"pypylon emulator {theirs:,.0f} frames/s, ratio {ours / theirs:.1f}x (goal >= {goal})"
            )
    return lines


def figure_feature_access():
    """(c) cam.Gain.GetValue() and cam.Gain.SetValue(x) against pypylon's emulator."""
    peer = pylon()
    if peer is None:
        return ["(c) feature access: skipped, pypylon is not installed (make bench installs it)"]
    lines = []
    with simulated_camera() as cam, emulated_camera(peer) as camera:
        cases = [
            ("Gain.GetValue()", lambda: cam.Gain.GetValue(), lambda: camera.Gain.GetValue()),
            ("Gain.SetValue(x)", lambda: cam.Gain.SetValue(3.0), lambda: camera.Gain.SetValue(3.0)),
        ]
        for name, ours, theirs in cases:
            our_rate, peer_rate, ratio = compare_rates(ours, theirs)
            lines.append(
                f"(c) cam.{name}: {our_rate:,.0f}/s ({1e9 / our_rate:.0f} ns), pypylon emulator {peer_rate:,.0f}/s "
                f"({1e9 / peer_rate:.0f} ns), ratio {ratio:.1f}x (goal >= 2)"
            )
    return lines


FIGURES = [figure_ndarray, figure_acquisition_loop, figure_feature_access]


def main():
    for figure in FIGURES:
        for line in figure():
            print(line, flush=True)
    # Every figure's cameras are gone with the figure: the system can be given back.
    ps.System.GetInstance().ReleaseInstance()


if __name__ == "__main__":
    main()
