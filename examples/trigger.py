"""Take frames on a software trigger: no frame comes until the program asks for one.

    python examples/trigger.py [--frames N]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/trigger.py
"""
import argparse
import sys

import PyOstrel as ps


def use_software_trigger(camera):
    camera.TriggerSelector.SetValue(ps.TriggerSelector_FrameStart)
    camera.TriggerMode.SetValue(ps.TriggerMode_On)
    camera.TriggerSource.SetValue(ps.TriggerSource_Software)


def run(system, frames):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/trigger.py")
        return 1
    camera = cameras[0]
    cameras.Clear()
    camera.Init()
    try:
        use_software_trigger(camera)
        camera.BeginAcquisition()
        try:
            try:
                camera.GetNextImage(200)
                print("a frame came without a trigger")
                return 1
            except ps.OstrelException as e:
                print(f"no trigger, no frame: {e.message}")
            for _ in range(frames):
                camera.TriggerSoftware.Execute()
                image = camera.GetNextImage(1000)
                print(f"triggered frame {image.GetFrameID()} at device time {image.GetTimeStamp()} ns, "
                      f"{image.GetWidth()}x{image.GetHeight()}")
                image.Release()
        finally:
            camera.EndAcquisition()
        camera.TriggerMode.SetValue(ps.TriggerMode_Off)
    finally:
        camera.DeInit()
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=3)
    args = parser.parse_args(argv)
    system = ps.System.GetInstance()
    status = run(system, args.frames)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
