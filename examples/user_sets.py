"""Save settings in a user set, load them back, and choose the set the camera starts with.

    python examples/user_sets.py

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/user_sets.py
"""
import sys

import PyOstrel as ps


def settings(camera):
    return f"ExposureTime {camera.ExposureTime.GetValue():.0f} us, Gain {camera.Gain.GetValue():.1f} dB"


def load(camera, user_set):
    camera.UserSetSelector.SetValue(user_set)
    camera.UserSetLoad.Execute()


def run(system):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/user_sets.py")
        return 1
    camera = cameras[0]
    cameras.Clear()
    camera.Init()
    try:
        print(f"factory settings:  {settings(camera)}")
        camera.ExposureTime.SetValue(12000.0)
        camera.Gain.SetValue(6.0)
        camera.UserSetSelector.SetValue(ps.UserSetSelector_UserSet1)
        camera.UserSetSave.Execute()
        print(f"saved in UserSet1: {settings(camera)}")

        load(camera, ps.UserSetSelector_Default)
        print(f"Default loaded:    {settings(camera)}")
        load(camera, ps.UserSetSelector_UserSet1)
        print(f"UserSet1 loaded:   {settings(camera)}")

        # The camera starts with UserSet1 from now on, also after DeInit() and Init().
        camera.UserSetDefault.SetValue(ps.UserSetDefault_UserSet1)
        load(camera, ps.UserSetSelector_Default)
        camera.DeInit()
        camera.Init()
        print(f"after a restart:   {settings(camera)}")
        # Back to the factory settings at start.
        camera.UserSetDefault.SetValue(ps.UserSetDefault_Default)
    finally:
        camera.DeInit()
    return 0


def main():
    system = ps.System.GetInstance()
    status = run(system)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
