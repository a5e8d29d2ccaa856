"""See what the SDK does: register a LoggingEventHandler and choose the level. Records at or
above it (ERROR is the default, DEBUG shows everything) arrive with their category, priority,
thread and time.

    python examples/logging_events.py [--level DEBUG|INFO|NOTICE|WARN|ERROR]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/logging_events.py
"""
import argparse
import sys

import PyOstrel as ps


class Printer(ps.LoggingEventHandler):
    def OnLogEvent(self, eventPtr):
        # The handle may be kept; a handler may also call the SDK, the camera that logged
        # included.
        print(f"{eventPtr.GetTimestamp()} {eventPtr.GetPriorityName():6} {eventPtr.GetCategoryName():14} "
              f"[{eventPtr.GetThreadName()}] {eventPtr.GetLogMessage()}")


def run(system, level):
    printer = Printer()
    system.SetLoggingEventPriorityLevel(getattr(ps, "OSTREL_LOG_LEVEL_" + level))
    system.RegisterLoggingEventHandler(printer)
    try:
        cameras = system.GetCameras()
        if len(cameras) == 0:
            print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/logging_events.py")
            return 1
        camera = cameras[0]
        cameras.Clear()
        with camera:
            camera.Width.SetValue(320)
            camera.Height.SetValue(240)
            camera.BeginAcquisition()
            for _ in range(3):
                camera.GetNextImage(1000).Release()
            camera.EndAcquisition()
        del camera
    finally:
        system.UnregisterLoggingEventHandler(printer)
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--level", default="INFO", choices=["DEBUG", "INFO", "NOTICE", "WARN", "ERROR"])
    args = parser.parse_args(argv)
    system = ps.System.GetInstance()
    status = run(system, args.level)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
