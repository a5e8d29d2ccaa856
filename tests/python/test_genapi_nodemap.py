"""Node maps: lookup, loading from files and text, device information, the memory port
that gives a standalone node map its registers, feature bags and selector sets."""
import io
import zipfile

import numpy
import pytest

from conftest import BINDING_XML, connected_nodemap

SMALL_XML = """<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Small" VendorName="Ostrel" ToolTip="small" StandardNameSpace="GEV"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="3" MinorVersion="0"
  SubMinorVersion="1" ProductGuid="p" VersionGuid="v" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>Answer</pFeature></Category>
  <Integer Name="Answer"><Value>42</Value></Integer>
</RegisterDescription>
"""


def test_lookup(ps, dev):
    assert dev.node("Width").GetName() == "Width"
    assert dev.node(b"Width").GetName() == "Width"
    assert dev.node("NoSuchNode") is None
    with pytest.raises(ValueError, match="^Input not of type str.$"):
        dev.node(5)
    nodes = dev.nodemap.GetNodes()
    assert isinstance(nodes, list) and all(type(n) is ps.INode for n in nodes)
    assert len(nodes) == dev.nodemap.GetNumNodes()
    assert "Width" in [n.GetName() for n in nodes]


def test_device_information(ps, dev):
    nm = dev.nodemap
    assert (nm.GetModelName(), nm.GetVendorName(), nm.GetToolTip()) == ("BindingTest", "Ostrel", "Nodes of the binding tests")
    assert nm.GetDeviceName() == "Device"
    assert nm.GetProductGuid() == "2b0c9f0e-5a51-4a31-8c1f-6d1b2c3d4e10"
    version = ps.Version_t()
    nm.GetDeviceVersion(version)
    assert (version.Major, version.Minor, version.SubMinor) == (2, 5, 7)
    nm.GetSchemaVersion(version)
    assert (version.Major, version.Minor) == (1, 1)
    build = nm.GetGenApiVersion(version)
    assert isinstance(build, int)
    with pytest.raises(ValueError) as info:
        nm.GetSchemaVersion(None)
    assert str(info.value) == (
        "invalid null reference in method 'NodeMap_GetSchemaVersion', argument 2 of type 'Ostrel::GenICam::Version_t &'"
    )
    with pytest.raises(ValueError, match="'IDeviceInfo_GetSchemaVersion', argument 2 of type 'Ostrel::GenICam::Version_t &'"):
        ps._PyOstrel.IDeviceInfo_GetSchemaVersion(nm, None)


def test_version_record(ps):
    version = ps.Version_t()
    assert (version.Major, version.Minor, version.SubMinor) == (0, 0, 0)
    version.Major = 65535
    assert version.Major == 65535
    with pytest.raises(OverflowError, match="in method 'Version_t_Major_set', argument 2 of type 'uint16_t'"):
        version.Major = 70000
    with pytest.raises(OverflowError):
        version.Minor = -1
    assert version.Major == 65535


def test_loading(ps, tmp_path):
    nm = ps.NodeMap(ps.gcstring("MyDevice"))
    assert nm.GetDeviceName() == "MyDevice"
    nm.LoadXMLFromString(SMALL_XML)
    assert ps.CIntegerPtr(nm.GetNode("Answer")).GetValue() == 42
    assert nm.GetStandardNameSpace() == "GEV"
    assert nm.GetSupportedSchemaVersions() == [str(v) for v in nm.GetSupportedSchemaVersions()]
    assert len(nm.GetSupportedSchemaVersions()) >= 1
    # The file name is a gcstring by value: a str is refused by the argument conversion.
    path = tmp_path / "small.xml"
    path.write_text(SMALL_XML)
    other = ps.NodeMap()
    with pytest.raises(TypeError, match="in method 'NodeMap_LoadXMLFromFile', argument 2 of type 'Ostrel::GenICam::gcstring'"):
        other.LoadXMLFromFile(str(path))
    with pytest.raises(ValueError, match="invalid null reference in method 'NodeMap_LoadXMLFromFile'"):
        other.LoadXMLFromFile(None)
    other.LoadXMLFromFile(ps.gcstring(str(path)))
    assert other.GetNode("Answer") is not None
    assert ps.NodeMap.ClearXMLCache() is True
    assert ps._PyOstrel.NodeMap_ClearXMLCache() is True


def test_load_failures_raise(ps, tmp_path):
    nm = ps.NodeMap()
    with pytest.raises(ps.OstrelException):
        nm.LoadXMLFromString("<RegisterDescription")
    with pytest.raises(ps.OstrelException):
        nm.LoadXMLFromFile(ps.gcstring(str(tmp_path / "missing.xml")))
    with pytest.raises(ValueError, match="Input not of type str."):
        nm.LoadXMLFromString(12)


def test_node_map_interfaces(ps, dev):
    nm = dev.nodemap
    assert isinstance(nm, ps.INodeMap) and isinstance(nm, ps.IDeviceInfo)
    borrowed = dev.node("Width").GetNodeMap()
    assert type(borrowed) is ps.INodeMap
    assert borrowed.GetNode("Height").GetName() == "Height"
    assert borrowed.GetNumNodes() == nm.GetNumNodes()
    nm.InvalidateNodes()
    nm.Poll(100)
    dyn = ps.CNodeMapDynPtr(nm._Ptr)
    assert type(nm._Ptr) is ps.INodeMap
    if dyn.IsValid():
        assert "Width" in [n.GetName() for n in dyn.GetNodes()]


def test_memory_port(ps, dev):
    port = dev.port
    assert isinstance(port, ps.IPort)
    assert port.GetAccessMode() == ps.RW
    width = ps.CIntegerPtr(dev.node("Width"))
    width.SetValue(1024)
    assert port.Read(0, 4) == (1024).to_bytes(4, "little")
    port.Write((2048).to_bytes(4, "little"), 0)
    dev.nodemap.InvalidateNodes()
    assert width.GetValue() == 2048
    assert port.Content()[:4] == (2048).to_bytes(4, "little") and len(port.Content()) == 0x100
    port.Assign(bytes(range(8)) + bytes(0xF8))
    assert port.Read(0, 8) == bytes(range(8))
    assert port.WriteCount() >= 1 and port.ReadCount() >= 1
    for address, length in [(0xFE, 4), (0, 0x101), (0, -1)]:
        with pytest.raises(ps.OstrelException):
            port.Read(address, length)
    with pytest.raises(ps.OstrelException):
        port.Write(b"12345", 0xFE)


def test_node_map_keeps_its_port(ps):
    nm = ps.NodeMap()
    nm.LoadXMLFromFile(ps.gcstring(str(BINDING_XML)))
    assert nm.Connect(ps.MemoryPort(0x100), "Device")
    # The port lives on with the node map although Python holds no other reference.
    width = ps.CIntegerPtr(nm.GetNode("Width"))
    width.SetValue(64)
    assert width.GetValue() == 64


def test_connect_refuses_a_null_port_and_reports_unknown_ports(ps):
    nm = ps.NodeMap()
    nm.LoadXMLFromFile(ps.gcstring(str(BINDING_XML)))
    with pytest.raises(ValueError, match="invalid null reference in method 'NodeMap_Connect', argument 2"):
        nm.Connect(None)
    assert nm.Connect(ps.MemoryPort(4), "NoSuchPort") is False


def test_registers_without_a_port_fail_cleanly(ps):
    nm = ps.NodeMap()
    nm.LoadXMLFromFile(ps.gcstring(str(BINDING_XML)))
    with pytest.raises(ps.OstrelException):
        ps.CIntegerPtr(nm.GetNode("Width")).GetValue()
    assert ps.CFloatPtr(nm.GetNode("Gain")).GetValue() == 1.5


def test_zip_data_refuses_a_null_buffer(ps):
    nm = ps.NodeMap()
    with pytest.raises(ValueError, match="invalid null reference in method 'NodeMap_LoadXMLFromZIPData', argument 2"):
        nm.LoadXMLFromZIPData(None, 10)


@pytest.mark.parametrize("as_buffer", [bytes, bytearray, lambda data: numpy.frombuffer(data, dtype=numpy.uint8)],
                         ids=["bytes", "bytearray", "ndarray"])
def test_zip_data_from_a_python_buffer(ps, as_buffer):
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.write(BINDING_XML, "nodes.xml")
    data = as_buffer(packed.getvalue())
    nm = ps.NodeMap()
    nm.LoadXMLFromZIPData(data, len(data))
    assert nm.GetNode("Width") is not None
    # The size may not reach past the buffer; the node map keeps what it had.
    with pytest.raises(ps.OstrelException):
        nm.LoadXMLFromZIPData(data, len(data) + 1)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_PARAMETER
    assert nm.GetNode("Width") is not None


def test_feature_bag_round_trip(ps, dev):
    ps.CIntegerPtr(dev.node("Width")).SetValue(640)
    ps.CFloatPtr(dev.node("ExposureTime")).SetValue(100.0)
    ps.CEnumerationPtr(dev.node("AcquisitionMode")).FromString("SingleFrame")
    bag = ps.CFeatureBag()
    assert bag.thisown
    count = bag.StoreToBag(dev.nodemap)
    assert count >= 2
    assert bag.StoreToBag(dev.nodemap, 1) == 1
    assert bag.StoreToBag(dev.nodemap, -1) == count

    other = connected_nodemap(ps, BINDING_XML, 0x100).nodemap
    assert bag.LoadFromBag(other) is True
    assert bag.LoadFromBag(other, False) is True
    assert ps.CIntegerPtr(other.GetNode("Width")).GetValue() == 640
    assert ps.CEnumerationPtr(other.GetNode("AcquisitionMode")).ToString() == "SingleFrame"

    copy = ps.CFeatureBag()
    copy.StoreToBag(other)
    assert bag == copy
    assert bag.__eq__("bag") is NotImplemented and (bag == "bag") is False
    copy.SetInfo(ps.gcstring("saved by a test"))
    with pytest.raises(ValueError, match="argument 2 of type 'Ostrel::GenICam::gcstring &'"):
        copy.SetInfo(None)


def test_feature_bag_refusals(ps, dev):
    bag = ps.CFeatureBag()
    with pytest.raises(ps.OstrelException):
        bag.StoreToBag(None)
    with pytest.raises(ValueError, match="invalid null reference in method 'CFeatureBag_PersistFeature', argument 2"):
        bag.PersistFeature(None)
    bag.PersistFeature(ps.CIntegerPtr(dev.node("Width")).__deref__())
    with pytest.raises(TypeError):
        bag.LoadFromBag(dev.nodemap, 1)
    assert isinstance(ps.IPersistScript, type) and issubclass(ps.CFeatureBag, ps.IPersistScript)
