"""Shared fixtures of the PyOstrel tests.

The tests import the installed PyOstrel (make test installs the wheel into .venv); the
source tree holds no importable copy of the module.
"""
import ctypes
import fcntl
import gc
import importlib.util
import os
import pathlib
import socket
import struct
import subprocess
import sys
import types

import pytest

# GigE Vision is searched only on loopback, set before anything can create the system (and so
# discover): on these machines no packet may leave for any address but 127.0.0.1, discovery
# broadcasts and camera streams included. Child interpreters that tests start inherit it.
os.environ["OSTREL_GEV_INTERFACES"] = "lo"


def _enter_private_network():
    """Moves this process, and so everything the tests start, into a network namespace of its
    own with only loopback up, where the machine allows it (root): then even a mistake cannot
    send a packet off this host, and the fake GigE Vision cameras the tests start have the
    GigE Vision port 3956 to themselves. True when it did."""
    if os.environ.get("OSTREL_TEST_PRIVATE_NETWORK") == "0" or os.geteuid() != 0:
        return False
    clone_newnet = 0x40000000
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(clone_newnet) != 0:
        return False
    siocsifflags, iff_up, iff_loopback, iff_running = 0x8914, 0x1, 0x8, 0x40
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH14s", b"lo", iff_up | iff_loopback | iff_running, b"\0" * 14))
    return True


PRIVATE_NETWORK = _enter_private_network()

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[2]
GENICAM_TEST_DATA = SOURCE_ROOT / "tests" / "data" / "genicam"
FEATURES_DIR = SOURCE_ROOT / "features"
# The small devices the binding tests run on: one with a node of every kind, and the stream
# module's nodes for the transport-layer classes.
BINDING_XML = GENICAM_TEST_DATA / "binding" / "nodes.xml"
STREAM_XML = GENICAM_TEST_DATA / "binding" / "tl_stream.xml"

# Values that both the feature tables and the built module must give these constants; each
# test file adds the cases only it can check.
SHARED_CONSTANT_VALUES = [
    ("ExposureMode_Timed", 0),
    ("NUM_EXPOSUREMODE", 2),
    ("PixelFormat_BayerRG8", 4),
    ("PixelFormat_Mono12p", 19),
    ("PixelFormat_Raw8", 246),
    ("UNKNOWN_PIXELFORMAT", 253),
    ("NUM_PIXELFORMAT", 254),
    ("StreamBufferHandlingMode_NewestOnly", 2),
    ("NUMSTREAMBUFFERHANDLINGMODE", 4),
    ("DeviceType_Transmitter", 0),
    ("DeviceType_GigEVision", 0),
    ("NUM_DEVICETYPE", 4),
    ("NUMDEVICETYPE", 6),
    ("GevCCP_EnumEntry_GevCCP_ControlAccess", 2),
    ("GevCCP_ControlAccess", 2),
    ("OSTREL_ERR_GENICAM_LOGICAL", -2005),
    ("OSTREL_ERR_CUSTOM_ID", -10000),
    ("OSTREL_IMAGE_FILE_FORMAT_FORCE_32BITS", 2147483647),
    ("OSTREL_INT_TYPE_UINT10p", 3),
    ("OSTREL_INT_TYPE_UINT10P", 4),
    ("OSTREL_ACTION_COMMAND_STATUS_ERROR", 36863),
    ("INFERENCE_BOX_TYPE_ROTATED_RECTANGLE", 2),
]


# Real devices' descriptions are test inputs kept outside the repository: the folder named by
# OSTREL_SHARED_XML_DIR, else ../shared/genicam-xml beside the checkout. A clone on its own has
# neither, and the tests that need them skip with this reason.
NO_SHARED_XML = "set OSTREL_SHARED_XML_DIR to a folder of real GenICam device descriptions"


def find_shared_xml_dir():
    """The folder of real devices' GenICam descriptions, or None when there is none."""
    configured = os.environ.get("OSTREL_SHARED_XML_DIR")
    folder = pathlib.Path(configured) if configured else SOURCE_ROOT.parent / "shared" / "genicam-xml"
    return folder if any(folder.glob("*.xml")) else None


@pytest.fixture(scope="session")
def ps():
    import PyOstrel

    return PyOstrel


def import_feature_tables():
    """The loader of features/, taken straight from the source tree (it is not installed);
    imported once, so that every test sees the same module."""
    name = "ostrel_feature_tables"
    if name not in sys.modules:
        found = importlib.util.spec_from_file_location(name, FEATURES_DIR / "tables.py")
        module = importlib.util.module_from_spec(found)
        sys.modules[name] = module
        found.loader.exec_module(module)
    return sys.modules[name]


@pytest.fixture(scope="session")
def tables():
    """The feature and constant tables from which the module's constants are generated."""
    return import_feature_tables().load()


def connected_nodemap(ps, xml_path, port_size):
    """A standalone node map loaded from xml_path whose port "Device" is a fresh MemoryPort of
    port_size bytes, as a namespace of nodemap, port and node (the node map's GetNode)."""
    nodemap = ps.NodeMap()
    nodemap.LoadXMLFromFile(ps.gcstring(str(xml_path)))
    port = ps.MemoryPort(port_size)
    assert nodemap.Connect(port, "Device")
    return types.SimpleNamespace(nodemap=nodemap, port=port, node=nodemap.GetNode)


@pytest.fixture
def dev(ps):
    """The binding tests' device: nodes.xml over 256 bytes of memory."""
    return connected_nodemap(ps, BINDING_XML, 0x100)


@pytest.fixture(scope="session")
def shared_xml_dir():
    folder = find_shared_xml_dir()
    if folder is None:
        pytest.skip(NO_SHARED_XML)
    return folder


def run_python(code, env=None, cwd=None, timeout=120):
    """Runs code in a fresh interpreter; returns the completed process (text output)."""
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=cwd, timeout=timeout
    )


# The tests of the system, interfaces, cameras and acquisition run on simulated cameras. The
# system reads OSTREL_SIM_CAMERAS once, when it is created, so the count is set here, before
# any test can create it; the child interpreters that tests start inherit it.
SIM_CAMERAS = 3
os.environ["OSTREL_SIM_CAMERAS"] = str(SIM_CAMERAS)


# Whether a test used the system: if so, it is released once every test is done.
_SYSTEM_USED = []


@pytest.fixture(scope="session")
def release_at_end(ps):
    _SYSTEM_USED.append(ps)


def pytest_sessionfinish(session, exitstatus):
    """Releases the system once every test is done and pytest has let go of the last test's
    arguments (a session fixture's teardown runs while the last test still holds them): refused,
    and so reported as a failure, if a test left a camera or interface referenced."""
    if not _SYSTEM_USED:
        return
    ps = _SYSTEM_USED[0]
    gc.collect()
    try:
        ps.System.GetInstance().ReleaseInstance()
    except ps.OstrelException as error:
        session.config.get_terminal_writer().line(f"releasing the system at the end failed: {error}", red=True)
        session.exitstatus = pytest.ExitCode.TESTS_FAILED


@pytest.fixture
def system(ps, release_at_end):
    """The system singleton (made again if an earlier test released it)."""
    return ps.System.GetInstance()


# The stream's buffer count when nothing set it.
DEFAULT_BUFFER_COUNT = 10


def reset_stream(ps, camera):
    """Gives the camera's stream the SDK's default buffer settings (they belong to the host's
    side of the connection and outlive DeInit)."""
    stream = camera.TLStream
    stream.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_OldestFirst)
    stream.StreamBufferCountManual.SetValue(DEFAULT_BUFFER_COUNT)


@pytest.fixture
def cam(ps, system):
    """The first simulated camera, initialised (so with its power-up settings) and with the
    stream's default buffer settings; stopped and de-initialised after the test."""
    cameras = system.GetCameras()
    camera = cameras.GetByIndex(0)
    cameras.Clear()
    reset_stream(ps, camera)
    camera.Init()
    yield camera
    if camera.get().IsValid():
        if camera.IsStreaming():
            camera.EndAcquisition()
        if camera.IsInitialized():
            camera.DeInit()
