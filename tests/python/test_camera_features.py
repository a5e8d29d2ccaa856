"""The camera's typed feature members: all of them on Camera and on the camera handle, bound to
the camera's own nodes at Init() and unbound at DeInit(), read-only as properties; and the
transport-layer members of the camera."""
import pytest

import _PyOstrel as flat

KIND_CLASS = {
    "integer": "IInteger",
    "float": "IFloat",
    "boolean": "IBoolean",
    "command": "ICommand",
    "string": "IString",
    "register": "IRegister",
}


def node_class(ps, feature):
    if feature.kind == "enumeration":
        return getattr(ps, "IEnumerationT_%s" % feature.enum_type)
    return getattr(ps, KIND_CLASS[feature.kind])


def read(ps, member, feature):
    """Reads a member's value the way its kind is read."""
    if feature.kind == "command":
        return member.IsDone()
    if feature.kind == "register":
        return member.GetLength()
    return member.GetValue()


def test_every_feature_is_a_member_of_both_classes(ps, tables):
    assert len(tables.camera_features) == 765
    for feature in tables.camera_features:
        for cls in (ps.Camera, ps.CameraPtr):
            assert isinstance(getattr(cls, feature.name, None), property), (cls.__name__, feature.name)
        assert callable(getattr(flat, "Camera_%s_get" % feature.name))
        assert callable(getattr(flat, "_SWIG_CamPtr_%s_set" % feature.name))


def test_members_have_their_kinds_class(ps, tables, cam):
    camera = cam.get()
    for feature in tables.camera_features:
        expected = node_class(ps, feature)
        assert type(getattr(cam, feature.name)) is expected, feature.name
        assert type(getattr(camera, feature.name)) is expected, feature.name


def test_bound_members_read_and_write_unbound_ones_raise(ps, tables, cam):
    nodemap = cam.GetNodeMap()
    bound = []
    for feature in tables.camera_features:
        member = getattr(cam, feature.name)
        node = nodemap.GetNode(feature.name)
        if ps.IsImplemented(member):
            bound.append(feature.name)
            assert node is not None and member.GetName() == feature.name
            if ps.IsReadable(member):
                value = read(ps, member, feature)
                if ps.IsWritable(member) and feature.kind not in ("command", "register"):
                    member.SetValue(value)
                    assert read(ps, member, feature) == value, feature.name
        else:
            assert member.GetAccessMode() == ps.NI
            with pytest.raises(ps.OstrelException) as info:
                read(ps, member, feature)
            assert feature.name in str(info.value)
            assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_ACCESS
    # The simulated camera's standard features are among the bound ones.
    for name in ("Width", "Height", "OffsetX", "PixelFormat", "ExposureTime", "Gain", "AcquisitionMode",
                 "TriggerSoftware", "UserSetLoad", "DeviceTemperature", "TimestampLatchValue", "PayloadSize"):
        assert name in bound


def test_member_and_node_are_one_feature(ps, cam):
    node = ps.CFloatPtr(cam.GetNodeMap().GetNode("ExposureTime"))
    cam.ExposureTime.SetValue(2000.0)
    assert node.GetValue() == pytest.approx(2000.0)
    node.SetValue(3000.0)
    assert cam.ExposureTime.GetValue() == pytest.approx(3000.0)
    assert cam.get().ExposureTime.GetValue() == pytest.approx(3000.0)


def test_typed_enumeration_member(ps, cam):
    assert type(cam.PixelFormat) is ps.IEnumerationT_PixelFormatEnums
    assert cam.PixelFormat.GetValue() == ps.PixelFormat_Mono8
    cam.PixelFormat.SetValue(ps.PixelFormat_Mono16)
    assert ps.CEnumerationPtr(cam.GetNodeMap().GetNode("PixelFormat")).ToString() == "Mono16"


@pytest.mark.parametrize("self_of, prefix", [(lambda c: c, "_SWIG_CamPtr"), (lambda c: c.get(), "Camera")], ids=["handle", "camera"])
def test_assigning_checks_and_changes_nothing(ps, cam, self_of, prefix):
    target = self_of(cam)
    with pytest.raises(TypeError) as info:
        target.ExposureTime = 5.0
    assert str(info.value) == "in method '%s_ExposureTime_set', argument 2 of type 'Ostrel::GenApi::IFloat &'" % prefix
    with pytest.raises(ValueError) as info:
        target.ExposureTime = None
    assert str(info.value) == "invalid null reference in method '%s_ExposureTime_set', argument 2 of type 'Ostrel::GenApi::IFloat &'" % prefix
    gain = cam.Gain.GetValue()
    target.ExposureTime = cam.Gain
    assert target.ExposureTime.GetName() == "ExposureTime"
    assert cam.Gain.GetValue() == gain


def test_reading_through_an_empty_handle_raises(ps):
    for read_member in (lambda c: c.Gain, lambda c: c.PixelFormat, lambda c: c.TLStream):
        ps.OstrelException.errorcode = 0
        with pytest.raises(ps.OstrelException):
            read_member(ps.CameraPtr())
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_HANDLE


def test_assigning_through_an_empty_handle_raises(ps, cam):
    gain = cam.Gain
    with pytest.raises(ps.OstrelException):
        flat._SWIG_CamPtr_Gain_set(ps.CameraPtr(), gain)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_HANDLE


def test_members_follow_init_and_deinit(ps, cam):
    width = cam.Width
    assert ps.IsImplemented(width) and width.GetValue() > 0
    cam.DeInit()
    assert width.GetAccessMode() == ps.NI and cam.Width.GetAccessMode() == ps.NI
    with pytest.raises(ps.OstrelException) as info:
        width.GetValue()
    assert "Width" in str(info.value)
    cam.Init()
    assert width.GetValue() > 0


NOT_INITIALIZED = "camera 1001 is not initialized; call Init() first"


@pytest.mark.parametrize("when", ["before Init", "after DeInit"])
def test_members_of_a_camera_without_node_map_say_why(ps, system, when):
    cameras = system.GetCameras()
    camera = cameras[0]
    cameras.Clear()
    if when == "after DeInit":
        camera.Init()
        camera.DeInit()
    for call in (lambda: camera.Width.SetValue(640), lambda: camera.ExposureTime.GetValue(), lambda: camera.PixelFormat.GetIntValue()):
        with pytest.raises(ps.OstrelException) as info:
            call()
        assert NOT_INITIALIZED in str(info.value) and "not present" not in str(info.value)
        assert info.value.errorcode == ps.OSTREL_ERR_GENICAM_ACCESS


def test_a_feature_the_camera_lacks_is_not_present(ps, cam):
    with pytest.raises(ps.OstrelException) as info:
        cam.Scan3dBaseline.GetValue()
    assert "not present" in str(info.value) and "Init()" not in str(info.value)


def test_writing_a_locked_feature_names_acquisition(ps, cam):
    cam.BeginAcquisition()
    with pytest.raises(ps.OstrelException) as info:
        cam.Width.SetValue(640)
    assert "is not writable" in str(info.value)
    assert "locked while the camera acquires images: call EndAcquisition() first" in str(info.value)
    cam.EndAcquisition()
    cam.Width.SetValue(640)


# Ten settings of the simulated camera and two values for each; the bag must bring back the first.
BAG_SETTINGS = [
    ("Width", 640, 320),
    ("Height", 480, 240),
    ("OffsetX", 8, 16),
    ("OffsetY", 4, 6),
    ("PixelFormat", "Mono12", "Mono8"),
    ("ExposureTime", 5000.0, 20000.0),
    ("Gain", 3.0, 12.0),
    ("Gamma", 0.5, 2.0),
    ("AcquisitionFrameRateEnable", True, False),
    ("AcquisitionFrameRate", 25.0, 100.0),
    ("TestPattern", "Increment", "Off"),
    ("AcquisitionMode", "MultiFrame", "Continuous"),
]


def apply_settings(ps, cam, column):
    nodemap = cam.GetNodeMap()
    for name, *values in BAG_SETTINGS:
        node = nodemap.GetNode(name)
        value = values[column]
        if isinstance(value, str):
            ps.CEnumerationPtr(node).FromString(value)
        elif isinstance(value, bool):
            ps.CBooleanPtr(node).SetValue(value)
        elif isinstance(value, int):
            ps.CIntegerPtr(node).SetValue(value)
        else:
            ps.CFloatPtr(node).SetValue(value)


def current_settings(ps, cam):
    nodemap = cam.GetNodeMap()
    return {name: ps.CValuePtr(nodemap.GetNode(name)).ToString() for name, *_ in BAG_SETTINGS}


def test_feature_bag_keeps_and_restores_settings(ps, cam):
    apply_settings(ps, cam, 0)
    kept = current_settings(ps, cam)
    bag = ps.CFeatureBag()
    assert bag.StoreToBag(cam.GetNodeMap()) >= len(BAG_SETTINGS)
    apply_settings(ps, cam, 1)
    assert all(current_settings(ps, cam)[name] != kept[name] for name in kept)
    assert bag.LoadFromBag(cam.GetNodeMap())
    assert current_settings(ps, cam) == kept


def test_getter_docstrings_name_the_class(ps):
    assert flat.Camera_ExposureTime_get.__doc__.startswith("Camera_ExposureTime_get(self) -> IFloat")
    assert "IEnumerationT_PixelFormatEnums" in flat._SWIG_CamPtr_PixelFormat_get.__doc__


class TestTransportLayerMembers:
    def test_stream_member_and_node_map_share_nodes(self, ps, cam):
        stream = cam.TLStream
        assert type(stream) is ps.TransportLayerStream
        stream.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_NewestOnly)
        node = ps.CEnumerationPtr(cam.GetTLStreamNodeMap().GetNode("StreamBufferHandlingMode"))
        assert node.ToString() == "NewestOnly"

    def test_device_view_built_on_the_node_map(self, ps, cam):
        view = ps.TransportLayerDevice(cam.GetTLDeviceNodeMap())
        assert view.DeviceSerialNumber.GetValue() == cam.TLDevice.DeviceSerialNumber.GetValue() == cam.GetUniqueID()

    def test_members_cannot_be_replaced(self, ps, cam):
        with pytest.raises(AttributeError):
            cam.TLDevice = cam.TLDevice
        serial = cam.TLDevice.DeviceSerialNumber.GetValue()
        cam.TLDevice.DeviceSerialNumber = cam.TLDevice.DeviceModelName
        assert cam.TLDevice.DeviceSerialNumber.GetValue() == serial
