"""Receive a camera's device events: switch them on with EventSelector and
EventNotification, register a DeviceEventHandler, and read each event's data inside the
handler from its payload or from the camera's node map (EventExposureEndFrameID, ...).

    python examples/device_events.py [--frames N]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/device_events.py
"""
import argparse
import struct
import sys
import threading

import PyOstrel as ps

EVENTS = ["AcquisitionStart", "ExposureEnd", "Inference", "AcquisitionEnd", "Test"]


class EventPrinter(ps.DeviceEventHandler):
    def __init__(self, camera):
        super().__init__()
        self.nodemap = camera.GetNodeMap()
        self.test_seen = threading.Event()

    def node(self, name):
        return ps.CIntegerPtr(self.nodemap.GetNode(name)).GetValue()

    def OnDeviceEvent(self, eventName):
        name = eventName.c_str()
        payload = self.GetEventPayloadData().tobytes()
        stamp = self.node(name + "Timestamp")  # the event's data, read from the node map
        if name == "EventExposureEnd":
            record = ps.DeviceEventExposureEndData()
            (record.frameID,) = struct.unpack_from("<Q", payload)
            print(f"{name:22} id {self.GetDeviceEventId():#06x} at {stamp} ns: frame {record.frameID}")
        elif name == "EventInference":
            record = ps.DeviceEventInferenceData()
            record.result, record.confidence, record.frameID = struct.unpack_from("<IfQ", payload)
            print(f"{name:22} id {self.GetDeviceEventId():#06x} at {stamp} ns: frame {record.frameID} "
                  f"is class {record.result} (confidence {record.confidence:.3f})")
        else:
            print(f"{name:22} id {self.GetDeviceEventId():#06x} at {stamp} ns")
        if name == "EventTest":
            self.test_seen.set()


def switch_events(camera, state):
    nodemap = camera.GetNodeMap()
    selector = ps.CEnumerationPtr(nodemap.GetNode("EventSelector"))
    notification = ps.CEnumerationPtr(nodemap.GetNode("EventNotification"))
    for event in EVENTS:
        selector.FromString(event)
        notification.FromString(state)


def run(system, frames):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/device_events.py")
        return 1
    camera = cameras[0]
    cameras.Clear()
    with camera:
        switch_events(camera, "On")
        camera.AcquisitionMode.SetValue(ps.AcquisitionMode_MultiFrame)
        camera.AcquisitionFrameCount.SetValue(frames)
        printer = EventPrinter(camera)
        camera.RegisterEventHandler(printer)  # every event; or (printer, "EventExposureEnd") for one
        try:
            camera.BeginAcquisition()
            for _ in range(frames):
                camera.GetNextImage(1000).Release()
            camera.EndAcquisition()
            # Events arrive in order on the SDK's event thread: once the test event is in,
            # every earlier one has been handled.
            camera.TestEventGenerate.Execute()
            if not printer.test_seen.wait(5):
                print("the test event did not arrive")
                return 1
        finally:
            camera.UnregisterEventHandler(printer)
            switch_events(camera, "Off")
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
