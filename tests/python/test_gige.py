"""Real GigE Vision cameras through Aravis, tested against Aravis's fake GigE Vision camera and a
scripted device, on loopback only: where discovery and streams go, the camera's identity, its
description in our engine (and the same values as Aravis's own engine), frames, packet loss,
loss of the camera, a second program, ForceIP, action commands and the examples."""
import json
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

from conftest import PRIVATE_NETWORK, SOURCE_ROOT, run_python
from gige_support import (FAKE_CAMERA, LOOPBACK, FakeCamera, ScriptedDevice, gvcp_port_turn, ipv4_value,
                          loopback_value)

pytestmark = pytest.mark.skipif(FAKE_CAMERA is None, reason="arv-fake-gv-camera-0.8 is not installed (scripts/install-deps installs aravis-tools)")

# Bootstrap registers of every GigE Vision device (big-endian).
REG_MESSAGE_CHANNEL_DESTINATION = 0x0B10
REG_STREAM_CHANNEL_DESTINATION = 0x0D18
REG_CONTROL_CHANNEL_PRIVILEGE = 0x0A00
# The fake camera's registers of the features the tests write.
FAKE_REGISTERS = {"Width": 0x100, "Height": 0x104, "PixelFormat": 0x128}
GIGE_INTERFACE = "GEV-lo"


@pytest.fixture(scope="module")
def gvcp_port():
    with gvcp_port_turn(PRIVATE_NETWORK):
        yield


@pytest.fixture
def start_fake_camera(ps, system, gvcp_port):
    """Starts fake cameras (one at a time: they share the port) and stops them after the test;
    returns (fake, camera handle)."""
    started = []

    def start(lost_per_thousand=0, genicam=None):
        for fake in started:
            fake.kill()
        fake = FakeCamera(lost_per_thousand, genicam)
        started.append(fake)
        return fake, fake.wait_until_found(system)

    yield start
    for fake in started:
        fake.kill()
    system.GetCameras().Clear()  # the system lets go of cameras that are gone


@pytest.fixture
def gige(ps, start_fake_camera):
    """The fake camera, initialised; acquisition ended and de-initialised after the test."""
    fake, camera = start_fake_camera()
    camera.Init()
    yield camera
    if camera.get().IsValid():
        if camera.IsStreaming():
            camera.EndAcquisition()
        camera.DeInit()


def big_endian(value):
    """A big-endian register's value from what ReadPort returned."""
    return struct.unpack(">I", struct.pack("<I", value))[0]


def gige_interfaces(system):
    return [iface for iface in system.GetInterfaces() if iface.TLInterface.InterfaceType.GetValue() == 0]  # GigEVision


def test_discovery_and_streams_stay_on_loopback(ps, system, gige):
    # The setting the tests run with allows loopback only: one GigE Vision interface, on 127.0.0.1.
    interfaces = gige_interfaces(system)
    assert [iface.TLInterface.InterfaceID.GetValue() for iface in interfaces] == [GIGE_INTERFACE]
    assert interfaces[0].TLInterface.GevInterfaceSubnetIPAddress.GetValue() == ipv4_value(LOOPBACK)
    del interfaces
    assert gige.TLDevice.GevDeviceIPAddress.GetValue() == ipv4_value(LOOPBACK)
    gige.BeginAcquisition()
    gige.GetNextImage(5000).Release()
    # The camera streams and sends its events to 127.0.0.1, nowhere else.
    assert gige.ReadPort(REG_STREAM_CHANNEL_DESTINATION) == loopback_value()
    assert gige.ReadPort(REG_MESSAGE_CHANNEL_DESTINATION) in (loopback_value(), 0)


def test_discovery_lists_the_camera_with_its_identity(ps, system, start_fake_camera):
    fake, camera = start_fake_camera()
    device = camera.TLDevice
    assert camera.GetUniqueID() == fake.serial == device.DeviceSerialNumber.GetValue()
    assert camera.GetDeviceID() == f"GEV-{fake.serial}@{LOOPBACK}" == device.DeviceID.GetValue()
    assert (device.DeviceVendorName.GetValue(), device.DeviceModelName.GetValue()) == ("Aravis", "Fake")
    assert device.DeviceType.GetValue() == ps.DeviceType_GigEVision
    assert device.DeviceAccessStatus.GetValue() == ps.DeviceAccessStatus_ReadWrite
    assert camera.TLStream.StreamType.GetValue() == ps.StreamType_GigEVision
    # The interface's node map describes the same device.
    iface = system.GetInterfaces().GetByInterfaceID(GIGE_INTERFACE)
    tl = iface.TLInterface
    serials = []
    for index in range(tl.DeviceCount.GetValue()):
        tl.DeviceSelector.SetValue(index)
        serials.append(tl.DeviceSerialNumber.GetValue())
        if serials[-1] == fake.serial:
            assert tl.GevDeviceIPAddress.GetValue() == ipv4_value(LOOPBACK)
    assert serials == [fake.serial]


@pytest.mark.parametrize("feature, value", [("Width", 320), ("Height", 200), ("PixelFormat", "Mono16")])
def test_features_read_and_write_through_our_engine(ps, gige, feature, value):
    nodemap = gige.GetNodeMap()
    if isinstance(value, str):
        node = ps.CEnumerationPtr(nodemap.GetNode(feature))
        node.FromString(value)
        expected = node.GetIntValue()  # the device's value of the entry (its PFNC code)
        assert getattr(gige, feature).GetValue() == getattr(ps, f"{feature}_{value}")  # the SDK's constant
    else:
        getattr(gige, feature).SetValue(value)  # the typed member
        expected = value
        assert ps.CIntegerPtr(nodemap.GetNode(feature)).GetValue() == value
    # The register in the camera holds it.
    assert big_endian(gige.ReadPort(FAKE_REGISTERS[feature])) == expected


def test_a_register_written_behind_the_node_map_is_read_anew(ps, gige):
    assert gige.Width.GetValue() == 512
    gige.WritePort(FAKE_REGISTERS["Width"], big_endian(640))
    assert gige.Width.GetValue() == 640


@pytest.mark.parametrize("width, height, pixel_format, dtype", [(320, 240, "Mono8", np.uint8), (64, 48, "Mono16", np.uint16)])
def test_frames_arrive_with_the_size_and_format_set(ps, gige, width, height, pixel_format, dtype):
    gige.Width.SetValue(width)
    gige.Height.SetValue(height)
    ps.CEnumerationPtr(gige.GetNodeMap().GetNode("PixelFormat")).FromString(pixel_format)
    gige.AcquisitionFrameRate.SetValue(100.0)
    gige.BeginAcquisition()
    for _ in range(5):
        with gige.GetNextImage(5000) as image:
            assert (image.GetWidth(), image.GetHeight(), image.GetPixelFormatName()) == (width, height, pixel_format)
            assert not image.IsIncomplete() and image.GetImageStatus() == ps.OSTREL_IMAGE_STATUS_NO_ERROR
            pixels = image.GetNDArray()
            assert pixels.shape == (height, width) and pixels.dtype == dtype
    stream = gige.TLStream
    assert stream.StreamReceivedPacketCount.GetValue() > 0
    assert stream.StreamMissedPacketCount.GetValue() == 0


def fake_pattern(frame_id, height, width):
    """The fake camera's Mono8 frame: (x + y + frame ID) mod 255."""
    y, x = np.mgrid[0:height, 0:width]
    return ((x + y + frame_id) % 255).astype(np.uint8)


@pytest.mark.parametrize("resend", [True, False])
def test_with_packet_loss_frames_are_resent_or_marked_incomplete_never_silently_corrupt(ps, start_fake_camera, resend):
    fake, camera = start_fake_camera(lost_per_thousand=50)
    camera.Init()
    try:
        camera.Width.SetValue(256)
        camera.Height.SetValue(256)
        camera.AcquisitionFrameRate.SetValue(50.0)
        stream = camera.TLStream
        stream.StreamPacketResendEnable.SetValue(resend)
        camera.BeginAcquisition()
        complete = incomplete = 0
        for _ in range(40):
            try:
                image = camera.GetNextImage(5000)
            except ps.OstrelException:
                continue  # a frame Aravis gave up on entirely never reaches the program
            with image:
                if image.IsIncomplete():
                    incomplete += 1
                    assert image.GetImageStatus() in (ps.OSTREL_IMAGE_STATUS_MISSING_PACKETS, ps.OSTREL_IMAGE_STATUS_DATA_INCOMPLETE)
                    continue
                complete += 1
                pixels = image.GetNDArray()
                assert (pixels == fake_pattern(image.GetFrameID(), 256, 256)).all(), "a complete frame holds what the camera sent"
        camera.EndAcquisition()
        missed = stream.StreamMissedPacketCount.GetValue()
        requests = stream.StreamPacketResendRequestCount.GetValue()
        # Each 256 x 256 frame is ~48 packets: at 5 % loss most frames lose some. (The fake camera
        # does not answer resend requests, so those frames stay incomplete either way.)
        assert incomplete > 0 and missed > 0
        assert stream.StreamIncompleteFrameCount.GetValue() >= incomplete
        assert (requests > 0) == resend
    finally:
        camera.DeInit()


def test_a_camera_killed_mid_stream_ends_the_wait_with_an_error(ps, system, cam, start_fake_camera):
    fake, camera = start_fake_camera()
    camera.Init()
    camera.BeginAcquisition()
    camera.GetNextImage(5000).Release()
    fake.kill()
    start = time.monotonic()
    with pytest.raises(ps.OstrelException) as raised:
        while time.monotonic() - start < 30:
            camera.GetNextImage(1000).Release()  # frames already received are still handed out
    assert raised.value.errorcode in (ps.OSTREL_ERR_INVALID_CAMERA, ps.OSTREL_ERR_TIMEOUT)
    # The loss is noticed: the camera is invalid and further waits say it was removed.
    deadline = time.monotonic() + 30
    while camera.get().IsValid() and time.monotonic() < deadline:
        time.sleep(0.1)
    assert not camera.get().IsValid()
    with pytest.raises(ps.OstrelException) as raised:
        camera.GetNextImage(1000)
    assert raised.value.errorcode == ps.OSTREL_ERR_INVALID_CAMERA
    camera.EndAcquisition()
    camera.DeInit()
    # The process stays usable: another camera acquires.
    cam.BeginAcquisition()
    cam.GetNextImage(5000).Release()


def test_a_second_program_opening_the_camera_gets_a_clear_access_error(ps, gige):
    code = textwrap.dedent(f"""
        import PyOstrel as ps
        system = ps.System.GetInstance()
        cameras = system.GetCameras()
        camera = cameras.GetBySerial({gige.GetUniqueID()!r})
        cameras.Clear()
        try:
            camera.Init()
            print("opened")
        except ps.OstrelException as e:
            print(e.errorcode, e.message)
    """)
    result = run_python(code, env=dict(os.environ, OSTREL_SIM_CAMERAS="0"))
    assert result.returncode == 0, result.stderr
    code, _, message = result.stdout.strip().partition(" ")
    assert int(code) == ps.OSTREL_ERR_ACCESS_DENIED, result.stdout
    assert "controlled by another application" in message
    assert gige.Width.GetValue() == 512, "the first program keeps the camera"


# A program that opens the camera and reports, one line each, what it could do with it.
OPEN_AND_REPORT = """
import PyOstrel as ps
system = ps.System.GetInstance()
cameras = system.GetCameras()
camera = cameras.GetBySerial({serial!r})
cameras.Clear()
if {read_only!r}:
    camera.TLDevice.GevCCP.SetValue(ps.GevCCP_EnumEntry_GevCCP_OpenAccess)
def attempt(what, action):
    try:
        print(what, "ok", action())
    except ps.OstrelException as e:
        print(what, e.errorcode, e.message)
attempt("init", camera.Init)
if camera.IsInitialized():
    attempt("status", lambda: camera.TLDevice.DeviceAccessStatus.GetCurrentEntry().GetSymbolic())
    attempt("read", camera.Width.GetValue)
    attempt("write", lambda: camera.Width.SetValue(256))
    attempt("acquire", camera.BeginAcquisition)
    camera.DeInit()
"""


def open_and_report(ps, serial, read_only):
    result = run_python(OPEN_AND_REPORT.format(serial=serial, read_only=read_only), env=dict(os.environ, OSTREL_SIM_CAMERAS="0"))
    assert result.returncode == 0, result.stderr
    return {what: rest for what, _, rest in (line.partition(" ") for line in result.stdout.splitlines())}


def test_a_program_opens_the_camera_read_only_beside_the_one_in_control(ps, gige):
    report = open_and_report(ps, gige.GetUniqueID(), read_only=True)
    assert report["init"].startswith("ok"), report
    assert report["status"] == "ok OpenReadOnly"
    assert report["read"] == "ok 512"
    # Its port is read-only, so the description's features are too; acquiring says why.
    assert report["write"] == "-2006 node 'Width': is not writable (access mode RO)", report
    code, _, message = report["acquire"].partition(" ")
    assert int(code) == ps.OSTREL_ERR_ACCESS_DENIED and "is open read-only (GevCCP OpenAccess)" in message, report
    # The program in control kept it, with its settings, and still streams.
    assert big_endian(gige.ReadPort(REG_CONTROL_CHANNEL_PRIVILEGE)) & 0x3 != 0, "control was taken away"
    assert gige.Width.GetValue() == 512
    gige.BeginAcquisition()
    gige.GetNextImage(5000).Release()


def test_read_only_takes_no_control_and_is_chosen_before_init(ps, start_fake_camera):
    fake, camera = start_fake_camera()
    camera.TLDevice.GevCCP.SetValue(ps.GevCCP_EnumEntry_GevCCP_OpenAccess)
    camera.Init()
    try:
        assert camera.TLDevice.DeviceAccessStatus.GetValue() == ps.DeviceAccessStatus_OpenReadOnly
        assert camera.Width.GetValue() == 512 and not ps.IsWritable(camera.Width)
        with pytest.raises(ps.OstrelException) as busy:
            camera.TLDevice.GevCCP.SetValue(ps.GevCCP_EnumEntry_GevCCP_ControlAccess)
        assert busy.value.errorcode == ps.OSTREL_ERR_BUSY and "until DeInit()" in busy.value.message
        # Nobody controls the camera: another program takes it.
        report = open_and_report(ps, camera.GetUniqueID(), read_only=False)
        assert report["status"] == "ok OpenReadWrite" and report["write"] == "ok None", report
    finally:
        camera.DeInit()
    camera.TLDevice.GevCCP.SetValue(ps.GevCCP_EnumEntry_GevCCP_ControlAccess)
    camera.Init()
    assert camera.TLDevice.DeviceAccessStatus.GetValue() == ps.DeviceAccessStatus_OpenReadWrite
    camera.Width.SetValue(256)
    camera.DeInit()


# Adds a network interface, then removes it, with the system's interface handler watching. Run
# only in the tests' own network namespace: the interface exists nowhere else, and nothing is
# sent on it (its counters say so).
INTERFACE_COMES_AND_GOES = """
import json, subprocess, threading
import PyOstrel as ps
system = ps.System.GetInstance()
seen = []
changed = threading.Condition()

class Watcher(ps.SystemEventHandler):
    def OnInterfaceArrival(self, iface):
        with changed:
            seen.append(["arrival", iface.TLInterface.InterfaceID.GetValue(), iface.TLInterface.GevInterfaceSubnetIPAddress.GetValue()])
            changed.notify_all()

    def OnInterfaceRemoval(self, iface):
        with changed:
            seen.append(["removal", iface.TLInterface.InterfaceID.GetValue()])
            changed.notify_all()

def ip(*args):
    subprocess.run(["ip", *args], check=True)

watcher = Watcher()
system.RegisterEventHandler(watcher)
ip("link", "add", "ostrel9", "type", "bridge")
ip("addr", "add", "10.254.0.1/24", "dev", "ostrel9")
ip("link", "set", "ostrel9", "up")
system.UpdateInterfaceList()
with changed:
    changed.wait_for(lambda: len(seen) == 1, 10)
listed = [i.TLInterface.InterfaceID.GetValue() for i in system.GetInterfaces()]
counters = json.loads(subprocess.run(["ip", "-j", "-s", "link", "show", "dev", "ostrel9"], check=True, capture_output=True).stdout)
sent = counters[0]["stats64"]["tx"]["packets"] + counters[0]["stats64"]["tx"]["dropped"]
ip("link", "del", "ostrel9")
system.UpdateInterfaceList()
with changed:
    changed.wait_for(lambda: len(seen) == 2, 10)
system.UnregisterEventHandler(watcher)
print(json.dumps({"seen": seen, "listed": listed, "sent": sent, "after": [i.TLInterface.InterfaceID.GetValue() for i in system.GetInterfaces()]}))
"""


@pytest.mark.skipif(not PRIVATE_NETWORK or shutil.which("ip") is None,
                    reason="adding a network interface needs the tests' own network namespace (root) and iproute2")
def test_a_network_interface_that_comes_and_goes_reaches_the_system_handlers(ps):
    env = dict(os.environ, OSTREL_SIM_CAMERAS="0", OSTREL_GEV_INTERFACES="lo,ostrel9")
    result = run_python(INTERFACE_COMES_AND_GOES, env=env)
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    assert report["seen"] == [["arrival", "GEV-ostrel9", 0x0AFE0001], ["removal", "GEV-ostrel9"]]
    assert "GEV-ostrel9" in report["listed"] and "GEV-ostrel9" not in report["after"]
    assert report["sent"] == 0


def our_value(ps, node):
    kind = node.GetPrincipalInterfaceType()
    readers = {ps.intfIInteger: ps.CIntegerPtr, ps.intfIFloat: ps.CFloatPtr, ps.intfIBoolean: ps.CBooleanPtr,
               ps.intfIString: ps.CStringPtr}
    if kind == ps.intfIEnumeration:
        return ps.CEnumerationPtr(node).ToString()
    return readers[kind](node).GetValue() if kind in readers else None


def test_our_engine_reads_what_aravis_reads(ps, start_fake_camera):
    fake, camera = start_fake_camera()
    # Aravis's engine first, in a program of its own (the camera takes one controller at a time).
    # The peer is another program: the sanitizers a test run may preload are not for it.
    env = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    peer = subprocess.run(["/usr/bin/python3", str(pathlib.Path(__file__).with_name("aravis_feature_values.py")), LOOPBACK],
                          capture_output=True, text=True, timeout=60, env=env)
    if peer.returncode != 0 and "gi" in peer.stderr and "No module" in peer.stderr:
        pytest.skip("Aravis's Python bindings are not installed (python3-gi, gir1.2-aravis-0.8)")
    assert peer.returncode == 0, peer.stderr
    theirs = json.loads(peer.stdout)
    camera.Init()
    try:
        nodemap = camera.GetNodeMap()
        compared, refused = [], []
        for name, value in theirs.items():
            node = nodemap.GetNode(name)
            assert node is not None, f"our engine lacks {name}"
            try:
                ours = our_value(ps, node) if ps.IsReadable(node) else None
            except ps.OstrelException:
                ours = None
            if ours is None:
                refused.append(name)
            elif isinstance(value, float):
                assert ours == pytest.approx(value, rel=1e-9), name
            else:
                assert ours == value, name
            compared.append(name)
        assert {"Width", "PixelFormat", "AcquisitionFrameRate", "PayloadSize", "DeviceVendorName", "GainAuto"} <= set(compared)
        # Aravis reads what the GenICam rules do not let be read: two write-only registers, and a
        # boolean holding neither its on nor its off value (Aravis says false).
        assert sorted(refused) == ["AcquisitionCommandRegister", "TestBoolean", "TriggerSoftwareCommandRegister"]
    finally:
        camera.DeInit()


def test_discover_max_packet_size_sets_a_size_the_link_carries(ps, gige):
    size = gige.DiscoverMaxPacketSize()
    assert 576 <= size <= 65535
    assert gige.TLDevice.GevDeviceMaximumPacketSize.GetValue() == size
    gige.BeginAcquisition()
    with gige.GetNextImage(5000) as image:
        assert not image.IsIncomplete()
    with pytest.raises(ps.OstrelException) as raised:
        gige.DiscoverMaxPacketSize()
    assert raised.value.errorcode == ps.OSTREL_ERR_BUSY


@pytest.mark.parametrize("name, args, expected", [
    ("enumerate.py", (), ["GigE Vision on lo (127.0.0.1) (GEV-lo): 1 camera(s)", "Aravis Fake, serial "]),
    ("acquire.py", ("--frames", "10", "--width", "320", "--height", "240"), ["Fake ", "320x240 Mono8", "10 frames in", "lost 0"]),
])
def test_the_examples_work_unchanged_on_the_fake_camera(start_fake_camera, name, args, expected):
    fake, camera = start_fake_camera()
    del camera
    env = {k: v for k, v in os.environ.items() if k != "OSTREL_SIM_CAMERAS"}
    result = subprocess.run([sys.executable, str(SOURCE_ROOT / "examples" / name), *args], capture_output=True, text=True,
                            env=env, timeout=120)
    assert result.returncode == 0, result.stderr
    for text in expected:
        assert text in result.stdout, result.stdout


# -------------------------------------------------------------------------------------------
# What the fake camera does not answer: ForceIP and action commands, against a scripted device.

@pytest.fixture
def scripted(ps, system, gvcp_port):
    device = ScriptedDevice(serial=f"SC{os.getpid() % 100000}")
    cameras = system.GetCameras()
    camera = cameras.GetBySerial(device.serial)
    cameras.Clear()
    assert camera.IsValid()
    yield device, camera
    del camera
    device.close()
    system.GetCameras().Clear()


def test_force_ip_sends_the_new_configuration_to_the_camera_by_its_mac(ps, scripted):
    device, camera = scripted
    tl = camera.TLDevice
    assert tl.GevDeviceMACAddress.GetValue() == device.mac
    tl.GevDeviceForceIPAddress.SetValue(ipv4_value("127.0.0.5"))
    tl.GevDeviceForceGateway.SetValue(ipv4_value("127.0.0.254"))
    camera.ForceIP()
    [(command, flags, payload)] = device.received
    assert command == 0x0004 and flags & 1
    assert struct.unpack(">H", payload[2:4])[0] == device.mac >> 32 and struct.unpack(">I", payload[4:8])[0] == device.mac & 0xFFFFFFFF
    assert socket.inet_ntoa(payload[0x14:0x18]) == "127.0.0.5"
    assert socket.inet_ntoa(payload[0x24:0x28]) == "255.0.0.0"
    assert socket.inet_ntoa(payload[0x34:0x38]) == "127.0.0.254"


@pytest.mark.parametrize("address, acknowledge, errorcode", [
    ("10.1.2.3", True, "OSTREL_ERR_INVALID_PARAMETER"),   # outside the interface's subnet: nothing is sent
    ("127.0.0.6", False, "OSTREL_ERR_TIMEOUT"),           # the camera does not acknowledge
])
def test_force_ip_failures_say_why(ps, scripted, address, acknowledge, errorcode):
    device, camera = scripted
    device.acknowledge = acknowledge
    camera.TLDevice.GevDeviceForceIPAddress.SetValue(ipv4_value(address))
    with pytest.raises(ps.OstrelException) as raised:
        camera.ForceIP()
    assert raised.value.errorcode == getattr(ps, errorcode)
    assert len(device.received) == (0 if acknowledge else 1)


def test_force_ip_is_refused_for_a_simulated_camera(ps, cam):
    with pytest.raises(ps.OstrelException) as raised:
        cam.ForceIP()
    assert raised.value.errorcode == ps.OSTREL_ERR_NOT_AVAILABLE and "not a GigE Vision camera" in raised.value.message
    assert cam.TLDevice.GevDeviceIPAddress.GetAccessMode() == ps.NI


def test_a_camera_outside_the_interfaces_subnet_is_listed_but_never_talked_to(ps, system, gvcp_port):
    # Talking to it would route packets off this host: it is listed, marked, and refused.
    device = ScriptedDevice(serial=f"OUT{os.getpid() % 100000}", address="10.0.0.9")
    try:
        cameras = system.GetCameras()
        camera = cameras.GetBySerial(device.serial)
        cameras.Clear()
        assert camera.TLDevice.GevDeviceIPAddress.GetValue() == ipv4_value("10.0.0.9")
        assert camera.TLDevice.DeviceAccessStatus.GetValue() == ps.DeviceAccessStatus_NoAccess
        with pytest.raises(ps.OstrelException) as raised:
            camera.Init()
        assert raised.value.errorcode == ps.OSTREL_ERR_ACCESS_DENIED and "outside the subnet" in raised.value.message
        assert device.received == []
        del camera
    finally:
        device.close()
        system.GetCameras().Clear()


@pytest.mark.parametrize("action_time, size", [(0, 12), (0x0102030405060708, 20)])
def test_action_commands_reach_the_devices_and_their_answers_come_back(ps, system, scripted, action_time, size):
    device, camera = scripted
    result = ps.ActionCommandResult()
    system.SendActionCommand(0x11, 0x22, 0x33, action_time, True, None, result)
    assert (result.DeviceAddress, result.Status) == (ipv4_value(LOOPBACK), ps.OSTREL_ACTION_COMMAND_STATUS_OK)
    [(command, flags, payload)] = device.received
    assert command == 0x0100 and bool(flags & 0x80) == (action_time != 0)
    assert len(payload) == size
    assert struct.unpack(">III", payload[:12]) == (0x11, 0x22, 0x33)
    if action_time:
        assert struct.unpack(">Q", payload[12:]) == (action_time,)


def test_the_interface_sends_action_commands_from_its_node_map(ps, system, scripted):
    device, camera = scripted
    iface = system.GetInterfaces().GetByInterfaceID(GIGE_INTERFACE)
    tl = iface.TLInterface
    tl.GevActionDeviceKey.SetValue(7)
    tl.GevActionGroupKey.SetValue(8)
    tl.GevActionGroupMask.SetValue(9)
    tl.ActionCommand.Execute()
    deadline = time.monotonic() + 5
    while not device.received and time.monotonic() < deadline:
        time.sleep(0.01)
    [(command, flags, payload)] = device.received
    assert command == 0x0100 and not flags & 1
    assert struct.unpack(">III", payload[:12]) == (7, 8, 9)
    # The simulated interface has no GigE Vision features.
    sim = system.GetInterfaces().GetByInterfaceID("OstrelSimInterface")
    assert sim.TLInterface.ActionCommand.GetAccessMode() == ps.NI


@pytest.mark.parametrize("variable, value", [("OSTREL_GEV_INTERFACES", "eth0;reboot"), ("OSTREL_GEV_DEVICES", "camera-1")])
def test_a_malformed_setting_is_refused_with_what_it_takes(ps, variable, value):
    code = textwrap.dedent("""
        import PyOstrel as ps
        try:
            ps.System.GetInstance()
            print("created")
        except ps.OstrelException as e:
            print(e.errorcode, e.message)
    """)
    result = run_python(code, env=dict(os.environ, **{variable: value}))
    assert result.returncode == 0, result.stderr
    code, _, message = result.stdout.strip().partition(" ")
    assert int(code) == ps.OSTREL_ERR_INVALID_PARAMETER and variable in message and "comma" in message, result.stdout


EVENT_PORT = '<Port Name="EventExposureEndPort" NameSpace="Custom"><EventID>9001</EventID></Port>'


@pytest.fixture
def fake_camera_with_events(ps, start_fake_camera, tmp_path):
    """The fake camera serving its own description with an event port added (it sends no
    events itself: the test sends one to the SDK's message channel, as the camera would)."""
    fake, camera = start_fake_camera()
    camera.Init()
    xml = camera.GetGuiXml()
    camera.DeInit()
    del camera
    described = tmp_path / "fake-with-events.xml"
    described.write_text(xml.replace("</RegisterDescription>", EVENT_PORT + "</RegisterDescription>"))
    fake, camera = start_fake_camera(genicam=described)
    yield camera
    if camera.get().IsValid() and camera.IsInitialized():
        camera.DeInit()


def test_device_events_from_the_message_channel_reach_the_handler_with_their_name(ps, fake_camera_with_events):
    camera = fake_camera_with_events

    class Recorder(ps.DeviceEventHandler):
        def __init__(self):
            super().__init__()
            self.events = []

        def OnDeviceEvent(self, eventName):
            self.events.append((str(eventName), self.GetDeviceEventId(), bytes(self.GetEventPayloadData())))

    recorder = Recorder()
    camera.Init()
    camera.RegisterEventHandler(recorder)
    try:
        port = big_endian(camera.ReadPort(0x0B00)) & 0xFFFF
        assert port != 0 and camera.ReadPort(REG_MESSAGE_CHANNEL_DESTINATION) == loopback_value()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as device:
            device.bind((LOOPBACK, 0))
            device.settimeout(5)
            item = struct.pack(">HHHHII", 0, 0x9001, 0, 7, 0, 42) + b"\x01\x02"
            device.sendto(struct.pack(">BBHHH", 0x42, 0x01, 0x00C2, len(item), 99) + item, (LOOPBACK, port))
            ack = device.recv(64)
        assert struct.unpack(">HHHH", ack[:8]) == (0, 0x00C3, 0, 99)
        deadline = time.monotonic() + 5
        while not recorder.events and time.monotonic() < deadline:
            time.sleep(0.01)
        assert recorder.events == [("EventExposureEnd", 0x9001, b"\x01\x02")]
    finally:
        camera.UnregisterEventHandler(recorder)
