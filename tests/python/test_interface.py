"""Transport-layer interfaces: the interface handle, its cameras and transport-layer member,
interface lists, and cameras arriving and leaving while the process runs."""
import gc
import textwrap

import pytest

import _PyOstrel as flat

from conftest import SIM_CAMERAS, run_python


@pytest.fixture
def interfaces(system):
    interfaces = system.GetInterfaces()
    yield interfaces
    # Handles kept by earlier tests' exception records (reference cycles) go first.
    gc.collect()
    interfaces.Clear()


SIMULATED_INTERFACE = "OstrelSimInterface"


def simulated(interfaces):
    """The interface of the simulated cameras."""
    iface = interfaces.GetByInterfaceID(SIMULATED_INTERFACE)
    assert iface.IsValid()
    return iface


def test_interface_handle(ps, interfaces):
    iface = simulated(interfaces)
    assert type(iface) is ps.InterfacePtr and iface.IsValid()
    assert type(iface.get()) is ps.IInterface and iface.get().IsValid()
    cameras = iface.GetCameras()
    assert len(cameras) == SIM_CAMERAS == len(iface.GetCameras(False))
    assert iface.UpdateCameras() is False
    cameras.Clear()


def test_transport_layer_member(ps, interfaces):
    iface = simulated(interfaces)
    tl = iface.TLInterface
    assert type(tl) is ps.TransportLayerInterface
    assert tl.DeviceCount.GetValue() == SIM_CAMERAS
    node = ps.CIntegerPtr(iface.GetTLNodeMap().GetNode("DeviceCount"))
    assert node.GetValue() == tl.DeviceCount.GetValue()
    with pytest.raises(AttributeError):
        iface.TLInterface = tl
    # Assigning a node of the member's class changes nothing.
    before = tl.InterfaceID.GetValue()
    tl.InterfaceID = tl.DeviceID
    assert tl.InterfaceID.GetValue() == before


def test_camera_in_use(interfaces):
    iface = simulated(interfaces)
    gc.collect()
    assert not iface.IsCameraInUse()
    cameras = iface.GetCameras()
    held = cameras[0]
    cameras.Clear()
    assert iface.IsCameraInUse()
    del held
    assert not iface.IsCameraInUse()


def test_get_cameras_takes_a_boolean(interfaces):
    iface = simulated(interfaces)
    with pytest.raises(TypeError) as info:
        flat._SWIG_IFacePtr_GetCameras(iface, 1)
    assert str(info.value) == (
        "Wrong number or type of arguments for overloaded function '_SWIG_IFacePtr_GetCameras'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::IInterface::GetCameras(bool) const\n"
        "    Ostrel::IInterface::GetCameras() const\n"
    )


class TestInterfaceList:
    def test_sequence(self, ps, interfaces):
        assert len(interfaces) == interfaces.GetSize() >= 1
        assert all(type(i) is ps.InterfacePtr for i in interfaces)
        with pytest.raises(IndexError) as info:
            interfaces[len(interfaces)]
        assert str(info.value) == "Index out of bounds"
        with pytest.raises(OverflowError) as info:
            interfaces[-1]
        assert str(info.value) == "in method 'IInterfaceList___getitem__', argument 2 of type 'size_t'"

    def test_by_interface_id(self, interfaces):
        iface = simulated(interfaces)
        assert interfaces.GetByInterfaceID(iface.TLInterface.InterfaceID.GetValue()) == iface
        assert not interfaces.GetByInterfaceID("no such interface").IsValid()

    def test_add_remove_append(self, ps, interfaces):
        mine = ps.InterfaceList()
        mine.Append(interfaces)
        assert len(mine) == len(interfaces)
        mine.Add(interfaces[0])
        assert len(mine) == len(interfaces)
        mine.Remove(interfaces[0])
        assert len(mine) == len(interfaces) - 1
        copy = ps.InterfaceList(interfaces)
        assert len(copy) == len(interfaces)
        mine.Clear()
        copy.Clear()

    def test_append_none_is_refused_by_the_sdk(self, ps, interfaces):
        # The parameter is a pointer: None reaches the SDK as a null list, which refuses it.
        with pytest.raises(ps.OstrelException):
            flat.IInterfaceList_Append(interfaces, None)

    def test_clear_refused_while_a_camera_is_in_use(self, ps, interfaces):
        cameras = simulated(interfaces).GetCameras()
        held = cameras[0]
        cameras.Clear()
        with pytest.raises(ps.OstrelException):
            interfaces.Clear()
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_RESOURCE_IN_USE
        del held
        gc.collect()
        interfaces.Clear()
        assert len(interfaces) == 0


def test_arrival_and_removal():
    # Changes the set of cameras, so it runs in an interpreter of its own.
    result = run_python(
        textwrap.dedent(
            """
            import gc, threading, PyOstrel as ps

            class Recorder(ps.InterfaceEventHandler):
                def __init__(self):
                    super().__init__()
                    self.arrived, self.removed, self.done = [], [], threading.Event()
                def OnDeviceArrival(self, camera):
                    self.arrived.append(camera.GetUniqueID())
                    self.done.set()
                def OnDeviceRemoval(self, camera):
                    self.removed.append((camera.GetUniqueID(), camera.get().IsValid()))
                    self.done.set()

            system = ps.System.GetInstance()
            interfaces = system.GetInterfaces()
            iface = interfaces.GetByInterfaceID("%s")
            recorder = Recorder()
            iface.RegisterEventHandler(recorder)
            tl = iface.GetTLNodeMap()
            ps.CCommandPtr(tl.GetNode("SimulatedCameraArrival")).Execute()
            assert recorder.done.wait(10)
            cameras = system.GetCameras()
            assert len(cameras) == 3 and recorder.arrived == [cameras[2].GetUniqueID()]
            leaving = cameras[0]
            recorder.done.clear()
            ps.CIntegerPtr(tl.GetNode("DeviceSelector")).SetValue(0)
            ps.CCommandPtr(tl.GetNode("SimulatedCameraRemoval")).Execute()
            assert recorder.done.wait(10)
            assert recorder.removed == [(leaving.GetUniqueID(), False)]
            assert not leaving.get().IsValid()
            try:
                leaving.Init()
            except ps.OstrelException:
                assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_CAMERA
            else:
                raise AssertionError("a removed camera initialised")
            assert len(system.GetCameras()) == 2
            iface.UnregisterEventHandler(recorder)
            del leaving, cameras, iface, tl  # the node map keeps its interface
            interfaces.Clear()
            gc.collect()
            system.ReleaseInstance()
            print("ok")
            """
            % SIMULATED_INTERFACE
        ),
        env=dict(__import__("os").environ, OSTREL_SIM_CAMERAS="2"),
    )
    assert result.returncode == 0 and result.stdout.strip() == "ok", result.stderr
