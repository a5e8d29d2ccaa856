"""List the transport-layer interfaces and the cameras on them, with their identity.

    python examples/enumerate.py

Without hardware, try the simulated cameras: OSTREL_SIM_CAMERAS=2 python examples/enumerate.py
"""
import sys

import PyOstrel as ps


def describe(camera):
    """A camera's identity, from its transport-layer device features (readable before Init)."""
    device = camera.TLDevice
    return (f"{device.DeviceVendorName.GetValue()} {device.DeviceModelName.GetValue()}, "
            f"serial {camera.GetUniqueID()}, device ID {camera.GetDeviceID()}")


def list_interface(iface):
    tl = iface.TLInterface
    cameras = iface.GetCameras()
    print(f"- {tl.InterfaceDisplayName.GetValue()} ({tl.InterfaceID.GetValue()}): {len(cameras)} camera(s)")
    for camera in cameras:
        print(f"    {describe(camera)}")
    cameras.Clear()


def list_everything(system):
    interfaces = system.GetInterfaces()
    print(f"{len(interfaces)} interface(s), {len(system.GetCameras())} camera(s)")
    for iface in interfaces:
        list_interface(iface)
    # No camera handle is left (list_interface's are gone), so the list may be cleared.
    interfaces.Clear()


def main():
    system = ps.System.GetInstance()
    version = system.GetLibraryVersion()
    print(f"Ostrel SDK {version.major}.{version.minor}.{version.type}.{version.build}")
    list_everything(system)
    if len(system.GetCameras()) == 0:
        print("No cameras found. To try the simulated ones: OSTREL_SIM_CAMERAS=2 python examples/enumerate.py")
    # The lists and handles of list_everything are gone: the system can be given back.
    system.ReleaseInstance()
    return 0


if __name__ == "__main__":
    sys.exit(main())
