"""Hear of cameras arriving and leaving while the program runs: register an
InterfaceEventHandler with the system (or one interface). The simulated interface can plug a
camera in and pull one out on command, which a real bus does when a cable moves.

    python examples/hot_plug.py

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/hot_plug.py
"""
import gc
import sys
import threading

import PyOstrel as ps


class HotPlug(ps.InterfaceEventHandler):
    def __init__(self):
        super().__init__()
        self.changed = threading.Event()

    def OnDeviceArrival(self, camera):
        print(f"arrived: camera {camera.GetUniqueID()} ({camera.TLDevice.DeviceModelName.GetValue()})")
        self.changed.set()

    def OnDeviceRemoval(self, camera):
        # The camera object still answers who it was; it can no longer be used.
        print(f"removed: camera {camera.GetUniqueID()}, usable: {camera.get().IsValid()}")
        self.changed.set()


def run(system):
    interfaces = system.GetInterfaces()
    sim = None
    for i in range(len(interfaces)):
        if interfaces[i].TLInterface.InterfaceID.GetValue() == "OstrelSimInterface":
            sim = interfaces[i]
    if sim is None:
        print("No simulated interface. To get one: OSTREL_SIM_CAMERAS=1 python examples/hot_plug.py")
        interfaces.Clear()
        return 1
    handler = HotPlug()
    system.RegisterEventHandler(handler)
    try:
        tl = sim.GetTLNodeMap()
        print(f"cameras now: {len(system.GetCameras())}")
        ps.CCommandPtr(tl.GetNode("SimulatedCameraArrival")).Execute()
        handler.changed.wait(5)
        handler.changed.clear()
        ps.CIntegerPtr(tl.GetNode("DeviceSelector")).SetValue(0)
        ps.CCommandPtr(tl.GetNode("SimulatedCameraRemoval")).Execute()
        handler.changed.wait(5)
        print(f"cameras now: {len(system.GetCameras())}")
    finally:
        system.UnregisterEventHandler(handler)
    del tl, sim
    interfaces.Clear()
    gc.collect()
    return 0


def main():
    system = ps.System.GetInstance()
    status = run(system)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
