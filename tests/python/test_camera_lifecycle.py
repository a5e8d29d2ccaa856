"""The camera's lifecycle in the right order and in wrong ones, and what is left in Python's
hands when a camera is de-initialised, removed or its system given back: every misuse is a
clear exception, never a crash. The cases that would crash if they went wrong run in an
interpreter of their own."""
import textwrap

import pytest

import _PyOstrel as flat

from conftest import run_python


def test_right_order(ps, system):
    cameras = system.GetCameras()
    cam = cameras[0]
    cameras.Clear()
    assert not cam.IsInitialized()
    # The transport-layer node maps exist before Init(), the camera's own only after it.
    assert cam.GetTLDeviceNodeMap().GetNode("DeviceSerialNumber") is not None
    assert cam.GetTLStreamNodeMap().GetNode("StreamBufferHandlingMode") is not None
    cam.Init()
    assert cam.IsInitialized() and cam.GetAccessMode() == ps.RW
    assert cam.GetNodeMap().GetNode("Width") is not None
    cam.BeginAcquisition()
    assert cam.IsStreaming()
    image = cam.GetNextImage(5000)
    image.Release()
    cam.EndAcquisition()
    assert not cam.IsStreaming()
    cam.DeInit()
    assert not cam.IsInitialized()


def test_identity(ps, cam):
    assert cam.GetUniqueID() == cam.TLDevice.DeviceSerialNumber.GetValue() == cam.DeviceSerialNumber.GetValue()
    assert cam.GetDeviceID() == cam.TLDevice.DeviceID.GetValue()
    assert "<RegisterDescription" in cam.GetGuiXml()
    assert cam.GetNumDataStreams() == 1
    assert cam.GetActiveNumDataStreams() == 0


@pytest.mark.parametrize(
    "call",
    [
        lambda cam: cam.GetNodeMap(),
        lambda cam: cam.BeginAcquisition(),
        lambda cam: cam.GetNextImage(10),
    ],
    ids=["GetNodeMap", "BeginAcquisition", "GetNextImage"],
)
def test_before_init(ps, system, call):
    cameras = system.GetCameras()
    cam = cameras[0]
    cameras.Clear()
    with pytest.raises(ps.OstrelException):
        call(cam)
    assert ps.OstrelException.errorcode != 0


def test_init_twice_and_deinit_twice_are_harmless(cam):
    cam.Init()
    assert cam.IsInitialized()
    cam.DeInit()
    cam.DeInit()
    assert not cam.IsInitialized()


def test_next_image_without_acquisition(ps, cam):
    with pytest.raises(ps.OstrelException):
        cam.GetNextImage(10)


def test_deinit_while_streaming_stops_first(ps, cam):
    cam.BeginAcquisition()
    image = cam.GetNextImage(5000)
    cam.DeInit()
    assert not cam.IsStreaming() and not cam.IsInitialized()
    assert image.GetNDArray().size > 0
    image.Release()


def test_stream_node_map_index(ps, cam):
    assert cam.GetTLStreamNodeMap(0) is not None
    with pytest.raises(TypeError) as info:
        flat.ICameraBase_GetTLStreamNodeMap(cam.get())
    assert str(info.value) == "ICameraBase_GetTLStreamNodeMap expected 2 arguments, got 1"
    assert flat.CameraBase_GetTLStreamNodeMap(cam.get()) is not None
    with pytest.raises(ps.OstrelException):
        cam.GetTLStreamNodeMap(1)


@pytest.mark.parametrize("call", ["DiscoverMaxPacketSize", "ForceIP"])
def test_gige_only_operations(ps, cam, call):
    with pytest.raises(ps.OstrelException):
        getattr(cam, call)()


# Each case runs alone in a child interpreter with two simulated cameras; it prints "ok" when
# every misuse in it raised the exception named.
SETUP = """
import gc, threading, time
import PyOstrel as ps
import _PyOstrel as flat

def expect(error, call, code=None):
    try:
        call()
    except error:
        if code is not None:
            assert ps.OstrelException.errorcode == code, (ps.OstrelException.errorcode, code)
        return
    raise AssertionError("no %s from %r" % (error.__name__, call))

system = ps.System.GetInstance()
cameras = system.GetCameras()
cam = cameras[0]
cameras.Clear()
"""

CASES = {
    "node-after-deinit": """
        cam.Init()
        width = ps.CIntegerPtr(cam.GetNodeMap().GetNode("Width"))
        nodemap = cam.GetNodeMap()
        cam.DeInit()
        expect(ps.OstrelException, width.GetValue)
        expect(ps.OstrelException, lambda: nodemap.GetNode("Width"))
        """,
    "member-after-deinit": """
        cam.Init()
        gain, mode = cam.Gain, cam.PixelFormat
        cam.DeInit()
        expect(ps.OstrelException, gain.GetValue, ps.OSTREL_ERR_GENICAM_ACCESS)
        expect(ps.OstrelException, lambda: mode.SetValue(ps.PixelFormat_Mono8), ps.OSTREL_ERR_GENICAM_ACCESS)
        """,
    "members-keep-their-camera": """
        cam.Init()
        gain, stream, nodemap = cam.Gain, cam.TLStream, cam.GetNodeMap()
        del cam
        gc.collect()
        # What was taken from the camera keeps it referenced, so the system is still in use.
        expect(ps.OstrelException, system.ReleaseInstance, ps.OSTREL_ERR_RESOURCE_IN_USE)
        assert gain.GetValue() >= 0 and stream.StreamID.GetValue()
        del gain, stream, nodemap
        gc.collect()
        system.ReleaseInstance()
        """,
    "system-after-release": """
        del cam
        system.ReleaseInstance()
        expect(ps.OstrelException, system.GetCameras)
        expect(ps.OstrelException, system.GetInterfaces)
        assert len(ps.System.GetInstance().GetCameras()) == 2
        """,
    "images-outlive-their-camera": """
        cam.Init()
        cam.BeginAcquisition()
        image = cam.GetNextImage(5000)
        array = image.GetNDArray()
        cam.EndAcquisition()
        cam.DeInit()
        del cam
        gc.collect()
        assert (image.GetNDArray() == array).all()
        image.Release()
        expect(ps.OstrelException, image.GetNDArray)
        image.Release()
        """,
    "removed-camera": """
        cam.Init()
        cam.TriggerMode.SetValue(ps.TriggerMode_On)
        cam.TriggerSource.SetValue(ps.TriggerSource_Software)
        gain = cam.Gain
        cam.BeginAcquisition()
        interfaces = system.GetInterfaces()
        tl = interfaces.GetByInterfaceID("OstrelSimInterface").GetTLNodeMap()
        errors = []
        def wait():
            try:
                cam.GetNextImage()  # without limit: no trigger comes
            except ps.OstrelException:
                errors.append(ps.OstrelException.errorcode)
        waiter = threading.Thread(target=wait)
        waiter.start()
        time.sleep(0.2)
        ps.CIntegerPtr(tl.GetNode("DeviceSelector")).SetValue(0)
        ps.CCommandPtr(tl.GetNode("SimulatedCameraRemoval")).Execute()
        waiter.join(10)
        assert not waiter.is_alive() and len(errors) == 1, errors
        assert not cam.get().IsValid()
        expect(ps.OstrelException, lambda: cam.GetNextImage(10))
        expect(ps.OstrelException, gain.GetValue)
        expect(ps.OstrelException, cam.Init, ps.OSTREL_ERR_INVALID_CAMERA)
        assert len(system.GetCameras()) == 1
        """,
    "none-as-the-object": """
        expect(TypeError, lambda: ps.CameraBase.Init(None))
        expect(TypeError, lambda: ps.ICameraBase.GetNextImage(None, 10))
        expect(TypeError, lambda: ps._SWIG_CamPtr.__deref__(None))
        expect(TypeError, lambda: ps.ICameraList.GetSize(None))
        expect(TypeError, lambda: ps.ISystem.GetCameras(None))
        expect(TypeError, lambda: ps.IInterface.UpdateCameras(None))
        """,
    "deleting-borrowed-objects": """
        expect(TypeError, lambda: flat.delete_Camera(cam.get()))
        expect(TypeError, lambda: flat.delete_System(system.get()))
        expect(TypeError, lambda: flat.delete_TransportLayerDevice(cam.TLDevice))
        assert cam.get().IsValid() and len(system.GetCameras()) == 2
        """,
    "deleted-handle": """
        flat.delete_CameraPtr(cam)
        expect(TypeError, cam.Init)
        flat.delete_CameraPtr(cam)
        """,
}


@pytest.mark.parametrize("name", sorted(CASES))
def test_misuse_is_an_exception(name):
    code = SETUP + textwrap.dedent(CASES[name]) + "\nprint('ok')\n"
    result = run_python(code, env=dict(__import__("os").environ, OSTREL_SIM_CAMERAS="2"))
    assert result.returncode == 0 and result.stdout.strip().endswith("ok"), result.stderr[-3000:]


class TestWithStatement:
    def test_camera_is_initialised_in_the_block_and_released_after(self, ps, system):
        cameras = system.GetCameras()
        camera = cameras[0]
        cameras.Clear()
        with camera as entered:
            assert entered is camera and camera.IsInitialized()
            camera.BeginAcquisition()
            with camera.GetNextImage(5000) as image:
                assert image.GetNumChannels() == 1
            with pytest.raises(ps.OstrelException, match="it was released"):
                image.GetData()
            assert camera.GetNumImagesInUse() == 0
        assert not camera.IsStreaming() and not camera.IsInitialized()

    def test_an_error_in_the_block_still_cleans_up_and_travels_on(self, ps, system):
        cameras = system.GetCameras()
        camera = cameras[0]
        cameras.Clear()
        camera.Init()  # already initialised: entering keeps it so
        with pytest.raises(ZeroDivisionError):
            with camera:
                camera.BeginAcquisition()
                image = camera.GetNextImage(5000)
                with image:
                    1 / 0
        assert camera.GetNumImagesInUse() == 0
        assert not camera.IsStreaming() and not camera.IsInitialized()

    def test_an_image_made_from_an_array_releases_too(self, ps):
        import numpy

        with ps.Image.Create(4, 2, 0, 0, ps.PixelFormat_Mono8, numpy.zeros((2, 4), numpy.uint8)) as image:
            assert image.GetWidth() == 4
        with pytest.raises(ps.OstrelException, match="it was released"):
            image.GetData()


def test_release_refused_names_what_holds_the_camera(ps, system):
    cameras = system.GetCameras()
    camera = cameras[0]
    cameras.Clear()
    del cameras
    gain = camera.Gain
    del camera
    with pytest.raises(ps.OstrelException) as info:
        system.ReleaseInstance()
    message = str(info.value)
    assert info.value.errorcode == ps.OSTREL_ERR_RESOURCE_IN_USE
    assert "camera(s) 1001" in message
    for holder in ("CameraPtr", "Clear()", "feature members", "node maps", "transport-layer members"):
        assert holder in message, holder
    del gain
