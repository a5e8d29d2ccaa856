"""The transport-layer classes built on a node map: typed members bound by feature name,
members that stay unbound, and the property setters that check and change nothing."""
import gc

import pytest

from conftest import BINDING_XML, STREAM_XML, connected_nodemap


@pytest.fixture
def stream(ps):
    stream = connected_nodemap(ps, STREAM_XML, 0x40)
    stream.tl = ps.TransportLayerStream(stream.nodemap)
    return stream


def test_members_are_typed_views_of_the_nodes(ps, stream):
    tl = stream.tl
    assert type(tl.StreamID) is ps.IString and tl.StreamID.GetValue() == "Stream0"
    assert type(tl.StreamBufferCountManual) is ps.IInteger
    assert type(tl.StreamIsGrabbing) is ps.IBoolean and tl.StreamIsGrabbing.GetValue() is False
    assert type(tl.StreamBufferHandlingMode) is ps.IEnumerationT_StreamBufferHandlingModeEnum
    tl.StreamBufferCountManual.SetValue(16)
    assert ps.CIntegerPtr(stream.nodemap.GetNode("StreamBufferCountManual")).GetValue() == 16
    tl.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_NewestFirst)
    assert ps.CEnumerationPtr(stream.nodemap.GetNode("StreamBufferHandlingMode")).ToString() == "NewestFirst"


@pytest.mark.parametrize(
    "member, call",
    [
        ("StreamDeliveredFrameCount", lambda m: m.GetValue()),
        ("StreamCRCCheckEnable", lambda m: m.SetValue(True)),
        ("StreamMode", lambda m: m.GetValue()),
        ("StreamType", lambda m: m.GetValue()),
    ],
    ids=["missing-integer", "missing-boolean", "missing-enumeration", "node-of-another-kind"],
)
def test_unbound_members(ps, stream, member, call):
    node = getattr(stream.tl, member)
    assert node.GetAccessMode() == ps.NI
    assert not ps.IsImplemented(node)
    with pytest.raises(ps.OstrelException) as info:
        call(node)
    assert member in str(info.value)


def test_setters_check_and_change_nothing(ps, stream):
    tl = stream.tl
    before = tl.StreamID
    tl.StreamID = ps.TransportLayerStream(stream.nodemap).StreamID
    assert tl.StreamID.GetValue() == "Stream0"
    tl.StreamID = before
    with pytest.raises(ValueError) as info:
        tl.StreamID = None
    assert str(info.value) == (
        "invalid null reference in method 'TransportLayerStream_StreamID_set', argument 2 of type 'Ostrel::GenApi::IString &'"
    )
    with pytest.raises(TypeError) as info:
        tl.StreamID = tl.StreamBufferCountManual
    assert str(info.value) == "in method 'TransportLayerStream_StreamID_set', argument 2 of type 'Ostrel::GenApi::IString &'"
    # Assigning another string node leaves the member bound to its own node.
    other = connected_nodemap(ps, BINDING_XML, 0x100).nodemap
    tl.StreamID = ps.CStringPtr(other.GetNode("DeviceUserID")).__deref__()
    assert tl.StreamID.GetValue() == "Stream0"


def test_constructors(ps, stream):
    with pytest.raises(TypeError) as info:
        ps.TransportLayerDevice("nodemap")
    assert str(info.value) == "in method 'new_TransportLayerDevice', argument 1 of type 'Ostrel::GenApi::INodeMap *'"
    for cls in (ps.TransportLayerSystem, ps.TransportLayerInterface, ps.TransportLayerDevice, ps.TransportLayerStream):
        view = cls(stream.nodemap)
        assert view.thisown
    device = ps.TransportLayerDevice(stream.nodemap)
    assert device.DeviceSerialNumber.GetAccessMode() == ps.NI
    # Built on a borrowed node map as well.
    borrowed = stream.nodemap.GetNode("StreamID").GetNodeMap()
    assert ps.TransportLayerStream(borrowed).StreamID.GetValue() == "Stream0"


def test_view_keeps_its_standalone_node_map(ps):
    tl = ps.TransportLayerStream(connected_nodemap(ps, STREAM_XML, 0x40).nodemap)
    gc.collect()
    assert tl.StreamID.GetValue() == "Stream0"
    tl.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_NewestOnly)
    assert tl.StreamBufferHandlingMode.GetIntValue() == 12
