"""Receive images in a handler instead of asking for each one: the SDK calls OnImageEvent on a
thread of its own for every frame, in order, while the program's own thread does other work.

    python examples/image_events.py [--frames N]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/image_events.py
"""
import argparse
import sys
import threading

import PyOstrel as ps


class FrameCounter(ps.ImageEventHandler):
    """Counts the frames and checks that none is missing or out of order."""

    def __init__(self, frames):
        super().__init__()
        self.wanted = frames
        self.ids = []
        self.means = []
        self.done = threading.Event()

    def OnImageEvent(self, image):
        # Runs on the SDK's dispatch thread. Keep it short; release the image when done, so
        # that its buffer goes back to the camera.
        with image:
            self.ids.append(image.GetFrameID())
            self.means.append(float(image.GetNDArray().mean()))
        if len(self.ids) >= self.wanted:
            self.done.set()


def run(system, frames):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/image_events.py")
        return 1
    camera = cameras[0]
    cameras.Clear()
    with camera:
        camera.Width.SetValue(640)
        camera.Height.SetValue(480)
        camera.AcquisitionMode.SetValue(ps.AcquisitionMode_MultiFrame)
        camera.AcquisitionFrameCount.SetValue(frames)
        handler = FrameCounter(frames)
        camera.RegisterEventHandler(handler)
        try:
            camera.BeginAcquisition()
            busy = 0
            while not handler.done.wait(0.001):
                busy += 1  # the program's own work goes on meanwhile
            camera.EndAcquisition()
        finally:
            # Unregister before the handler goes: no callback runs after this returns.
            camera.UnregisterEventHandler(handler)
    in_order = handler.ids == list(range(frames))
    print(f"{len(handler.ids)} frames received by the handler, {'in order, none missing' if in_order else 'OUT OF ORDER'}")
    print(f"mean grey level of the first frame: {handler.means[0]:.1f}")
    print(f"the main thread went round its own loop {busy} times meanwhile")
    return 0 if in_order else 1


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=50)
    args = parser.parse_args(argv)
    system = ps.System.GetInstance()
    status = run(system, args.frames)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
