"""Soak run: two simulated cameras acquiring in two Python threads, with feature writes in
between, for a given number of minutes. Prints the frames taken, what the streams dropped or
lost, whether every frame is accounted for, and the resident memory at the start and the end.

    .venv/bin/python bench/soak.py --minutes 10

Each thread runs acquisitions of a few hundred frames: between frames it writes exposure and
gain, between acquisitions the image size and pixel format. At the end of each acquisition the
stream's counters must balance: started = received + lost, received = delivered + dropped, and
delivered = the frames this thread took.
"""
import argparse
import os
import threading
import time

os.environ.setdefault("OSTREL_SIM_CAMERAS", "2")

import PyOstrel as ps  # noqa: E402

SIZES = [(640, 480), (1024, 768), (1280, 960)]
FORMATS = [ps.PixelFormat_Mono8, ps.PixelFormat_Mono12, ps.PixelFormat_BayerRG8]
FRAMES_PER_ACQUISITION = 300


def resident_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Soak:
    def __init__(self, cam, index, deadline, rate):
        self.cam, self.index, self.deadline, self.rate = cam, index, deadline, rate
        self.frames = self.dropped = self.lost = self.acquisitions = 0
        self.unbalanced = []
        self.error = None

    def acquisition(self, n):
        cam = self.cam
        width, height = SIZES[n % len(SIZES)]
        cam.Width.SetValue(width)
        cam.Height.SetValue(height)
        cam.PixelFormat.SetValue(FORMATS[n % len(FORMATS)])
        cam.BeginAcquisition()
        taken = 0
        try:
            while taken < FRAMES_PER_ACQUISITION and time.monotonic() < self.deadline:
                image = cam.GetNextImage(2000)
                pixels = image.GetNDArray()
                if pixels.shape[:2] != (height, width):
                    raise AssertionError("frame of %s, expected %dx%d" % (pixels.shape, width, height))
                image.Release()
                taken += 1
                if taken % 25 == 0:
                    cam.ExposureTime.SetValue(1000.0 + (taken % 100) * 10)
                    cam.Gain.SetValue(float(taken % 12))
            stream = cam.TLStream
            started = stream.StreamStartedFrameCount.GetValue()
            received = stream.StreamReceivedFrameCount.GetValue()
            delivered = stream.StreamDeliveredFrameCount.GetValue()
        finally:
            cam.EndAcquisition()
        # Frames still queued when acquisition ends count as dropped then.
        dropped = stream.StreamDroppedFrameCount.GetValue()
        lost = stream.StreamLostFrameCount.GetValue()
        if delivered != taken or started != received + lost or stream.StreamReceivedFrameCount.GetValue() != delivered + dropped:
            self.unbalanced.append((n, taken, started, received, delivered, dropped, lost))
        self.frames += taken
        self.dropped += dropped
        self.lost += lost
        self.acquisitions += 1

    def run(self):
        try:
            n = 0
            while time.monotonic() < self.deadline:
                self.acquisition(n)
                n += 1
        except Exception as error:  # reported by the main thread
            self.error = error


def soak(system, args):
    """Runs the two threads and prints the figures; True when everything balanced."""
    cameras = system.GetCameras()
    cams = [cameras[0], cameras[1]]
    cameras.Clear()
    for cam in cams:
        cam.Init()
        cam.AcquisitionFrameRateEnable.SetValue(True)
        cam.AcquisitionFrameRate.SetValue(args.rate)
    rss_start = resident_mb()
    started = time.monotonic()
    deadline = started + args.minutes * 60
    soaks = [Soak(cam, i, deadline, args.rate) for i, cam in enumerate(cams)]
    threads = [threading.Thread(target=s.run) for s in soaks]
    for thread in threads:
        thread.start()
    samples = []
    while any(t.is_alive() for t in threads):
        time.sleep(min(30.0, max(1.0, args.minutes * 6)))
        samples.append(resident_mb())
    for thread in threads:
        thread.join()
    elapsed = time.monotonic() - started
    rss_end = resident_mb()

    print(f"soak: 2 cameras at {args.rate:.0f} frames/s each for {elapsed / 60:.1f} min")
    for s in soaks:
        print(f"  camera {s.index}: {s.acquisitions} acquisitions, {s.frames} frames taken "
              f"({s.frames / elapsed:.1f}/s), dropped {s.dropped}, lost {s.lost}, "
              f"unbalanced acquisitions {len(s.unbalanced)}{' ' + repr(s.unbalanced[:3]) if s.unbalanced else ''}"
              f"{', error: %r' % s.error if s.error else ''}")
    # The streams' buffers are made by the first acquisitions, so the first sample is the
    # baseline that the end is compared with.
    print(f"  resident memory: {rss_start:.1f} MB before acquiring, {samples[0]:.1f} MB at the first sample, "
          f"{rss_end:.1f} MB at the end (samples: {', '.join('%.1f' % m for m in samples)})")
    for cam in cams:
        cam.DeInit()
    return all(not s.unbalanced and s.error is None for s in soaks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--minutes", type=float, default=1.0)
    parser.add_argument("--rate", type=float, default=100.0, help="frames per second of each camera")
    args = parser.parse_args()
    system = ps.System.GetInstance()
    ok = soak(system, args)
    # soak()'s camera handles are gone with it: the system can be given back.
    system.ReleaseInstance()
    return 0 if ok else 1


if __name__ == "__main__":
    raise SystemExit(main())
