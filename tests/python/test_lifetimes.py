"""Nothing Python does may crash the process: objects used after an explicit delete, results
that refer into other objects, callbacks and ports whose Python objects go away, and bad sizes
and pointers. Each reproduction runs in a child interpreter, so a crash or a hang is one failed
case instead of a dead test run; each states the clean behaviour it expects."""
import textwrap

import pytest

from conftest import BINDING_XML, STREAM_XML, run_python

PRELUDE = f"""
import gc
import sys
import PyOstrel as ps
from PyOstrel import _PyOstrel as flat

XML = {str(BINDING_XML)!r}

def connected(xml, port_size):
    nodemap = ps.NodeMap()
    nodemap.LoadXMLFromFile(ps.gcstring(xml))
    port = ps.MemoryPort(port_size)
    assert nodemap.Connect(port, "Device")
    return nodemap, port

def device():
    return connected(XML, 0x100)

def stream_map():
    return connected({str(STREAM_XML)!r}, 0x1000)

def raises(kind, call, *args):
    try:
        call(*args)
    except kind as error:
        return error
    raise AssertionError("%s was not raised" % kind.__name__)

class Recorder(ps.NodeCallback):
    def __init__(self):
        super().__init__()
        self.seen = []

    def CallbackFunction(self, node):
        self.seen.append(node.GetName())

m, port = device()
"""

REPRODUCTIONS = {
    # A comparison that cannot take its operand answers NotImplemented with no error left set.
    "compare with an unencodable str": """
        assert (ps.gcstring("x") == "\\ud800") is False
        assert (ps.gcstring("x") != "\\ud800") is True
    """,
    "comparison with a wrong argument count": """
        g = ps.gcstring("x")
        assert g.__eq__() is NotImplemented
        assert g.__eq__(g, g, g) is NotImplemented
        assert g.__ne__(1, 2, 3) is NotImplemented
    """,
    # A result that refers into an object keeps that object (it is the same object here).
    "gcstring returned by append outlives its temporary": """
        b = ps.gcstring("abc").append(ps.gcstring("x"))
        gc.collect()
        assert b.c_str() == "abcx"
        g = ps.gcstring("a")
        assert g.assign(ps.gcstring("bc")) is g
    """,
    "transport-layer member outlives its view": """
        nodemap, _ = stream_map()
        tl = ps.TransportLayerStream(nodemap)
        member = tl.StreamID
        del tl
        gc.collect()
        assert member.GetAccessMode() in (ps.RO, ps.RW)
        member.GetValue()
    """,
    # An explicit delete leaves the view's proxy reaching nothing, but its members (references
    # into the view) keep working until they go; freed memory is overwritten before they are used.
    "transport-layer members outlive an explicit delete of their view": """
        nodemap, _ = stream_map()
        views = [(ps.TransportLayerSystem, "GenTLVersionMajor"), (ps.TransportLayerInterface, "InterfaceID"),
                 (ps.TransportLayerDevice, "DeviceID"), (ps.TransportLayerStream, "StreamBufferHandlingMode")]
        for view, name in views:
            for delete_as in (lambda tl: tl, lambda tl: tl.this):
                tl = view(nodemap)
                member, stream_id = getattr(tl, name), getattr(tl, "StreamID", None)
                getattr(flat, "delete_" + view.__name__)(delete_as(tl))
                raises(TypeError, getattr, tl, name)
                getattr(flat, "delete_" + view.__name__)(tl)
                junk = [view(nodemap) for _ in range(20)] + [bytearray(b"\\xff" * n) for n in range(16, 8192, 16)]
                expected = ps.RW if view is ps.TransportLayerStream else ps.NI
                assert member.GetAccessMode() == expected, (view.__name__, member.GetAccessMode())
                if stream_id is not None:
                    assert stream_id.GetValue() == "Stream0"
                del tl, junk
                gc.collect()
                assert member.GetAccessMode() == expected
    """,
    # The same for members and objects reached through a handle: an explicit delete of the handle
    # (the handle class or its base) must not free the camera, interface or image they live in.
    "members outlive an explicit delete of their handle": """
        system = ps.System.GetInstance()
        cams = system.GetCameras()
        cam = cams.GetByIndex(0)
        base = ps._SWIG_CamPtr(cam)
        iface = system.GetInterfaces().GetByInterfaceID("OstrelSimInterface")
        image = ps.Image.Create(16, 8, 0, 0, ps.PixelFormat_Mono8, __import__("numpy").zeros(128, "uint8"))
        held = [(cam.TLStream.StreamID, "Stream0"), (base.TLDevice.DeviceSerialNumber, "1001"),
                (iface.TLInterface.InterfaceID, "OstrelSimInterface")]
        gain, view = cam.Gain, image.__deref__()
        cams.Clear()
        del cams
        for handle in (cam, base, iface, image):
            getattr(flat, "delete_" + type(handle).__name__)(handle)
            raises(TypeError, handle.IsValid)
        raises(ps.OstrelException, system.ReleaseInstance)
        junk = [bytearray(b"\\xff" * n) for n in range(16, 8192, 16)]
        for member, value in held:
            assert member.GetValue() == value
        assert gain.GetAccessMode() == ps.NI and view.GetWidth() == 16
        del cam, base, iface, image, held, gain, view, junk, handle, member
        gc.collect()
        system.ReleaseInstance()
    """,
    "None or a deleted image as the object of an image method": """
        image = ps.Image.Create()
        for call in (ps.IImage.GetWidth, ps.Image.GetWidth, ps._SWIG_ImgPtr.GetWidth, ps.IImageList.GetSize):
            raises(TypeError, call, None)
        flat.delete_ImagePtr(image)
        raises(TypeError, image.GetWidth)
        raises(TypeError, image.GetNDArray)
    """,
    # Native allocation failures become OstrelException with the bad-allocation code.
    "memory port of an impossible size": """
        for size in (2**63 - 1, 2**63, 2**64 - 1):
            raises(ps.OstrelException, ps.MemoryPort, size)
            assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_BAD_ALLOCATION
    """,
    "enumeration reference of an impossible size": """
        nodemap, _ = stream_map()
        tl = ps.TransportLayerStream(nodemap)
        raises(ps.OstrelException, tl.StreamBufferHandlingMode.SetNumEnums, 2**31 - 1)
        raises(ps.OstrelException, tl.StreamBufferHandlingMode.SetEnumReference, 2**31 - 1, ps.gcstring("x"))
    """,
    # After an explicit delete the proxy reaches nothing; a second delete does nothing.
    "gcstring deleted twice and used": """
        g = ps.gcstring("abc")
        flat.delete_gcstring(g)
        flat.delete_gcstring(g)
        assert "argument 1 of type 'Ostrel::GenICam::gcstring const *'" in str(raises(TypeError, g.c_str))
        del g
        gc.collect()
    """,
    "node map deleted and used": """
        flat.delete_NodeMap(m)
        raises(TypeError, m.GetNode, "Width")
        raises(TypeError, m.GetNumNodes)
        flat.delete_NodeMap(m)
    """,
    "containers and records deleted and used": """
        cases = [
            (ps.node_vector(), flat.delete_node_vector, "size"),
            (ps.value_vector(), flat.delete_value_vector, "size"),
            (ps.int64_autovector_t(3), flat.delete_int64_autovector_t, "size"),
            (ps.double_autovector_t(3), flat.delete_double_autovector_t, "size"),
            (ps.CFeatureBag(), flat.delete_CFeatureBag, "GetFeatureBagHandle"),
            (ps.CIntegerPtr(m.GetNode("Width")), flat.delete_CIntegerPtr, "IsValid"),
        ]
        for obj, delete, method in cases:
            delete(obj)
            delete(obj)
            raises(TypeError, getattr(obj, method))
        version = ps.Version_t()
        flat.delete_Version_t(version)
        raises(TypeError, lambda: version.Major)
    """,
    "memory port deleted and read": """
        p = ps.MemoryPort(16)
        flat.delete_MemoryPort(p)
        raises(TypeError, p.Content)
        raises(TypeError, p.Read, 0, 4)
    """,
    "deleting what the proxy does not own is refused": """
        g = ps.gcstring("abc")
        g.this.disown()
        raises(TypeError, flat.delete_gcstring, g)
        assert g.c_str() == "abc"
        g.this.acquire()
    """,
    "callback deleted while registered": """
        cb = Recorder()
        ps.RegisterNodeCallback(m.GetNode("Width"), cb)
        before = sys.getrefcount(cb)
        flat.delete_NodeCallback(cb)
        assert sys.getrefcount(cb) == before - 1
        ps.CIntegerPtr(m.GetNode("Width")).SetValue(320)
        assert cb.seen == []
        raises(ValueError, ps.DeregisterNodeCallback, cb)
    """,
    # A registration holds the director's own Python object, whichever form was passed.
    "callback registered as its bare pointer object": """
        cb = Recorder()
        seen = cb.seen
        ps.RegisterNodeCallback(m.GetNode("Width"), cb.this)
        del cb
        gc.collect()
        ps.CIntegerPtr(m.GetNode("Width")).SetValue(320)
        assert seen == ["Width"]
    """,
    "callback registered and released in different forms": """
        cb = Recorder()
        base = sys.getrefcount(cb)
        ps.RegisterNodeCallback(m.GetNode("Width"), cb)
        ps.DeregisterNodeCallback(cb.this)
        ps.RegisterNodeCallback(m.GetNode("Width"), cb.this)
        ps.DeregisterNodeCallback(cb)
        assert sys.getrefcount(cb) == base
        del cb
        gc.collect()
        ps.CIntegerPtr(m.GetNode("Width")).SetValue(336)
    """,
    # Registrations and keep-alives go with the node map.
    "callback still registered when its node map is deleted": """
        cb = Recorder()
        base = sys.getrefcount(cb)
        ps.RegisterNodeCallback(m.GetNode("Width"), cb)
        ps.RegisterNodeCallback(m.GetNode("Height"), cb)
        flat.delete_NodeMap(m)
        assert sys.getrefcount(cb) == base
    """,
    "connecting the same port again": """
        base = sys.getrefcount(port)
        for _ in range(100):
            assert m.Connect(port, "Device")
            assert m.Connect(port)
            assert ps.CNodeMapPtr(m).Connect(port, "Device")
        assert sys.getrefcount(port) <= base + 1
        del port
        gc.collect()
        ps.CIntegerPtr(m.GetNode("Width")).SetValue(320)
    """,
    # Nodes, entries, pointers and members outlive their node map as orphans: every call on
    # them raises "node map destroyed" instead of reading freed memory.
    "node used after its node map is deleted": """
        node = m.GetNode("Width")
        width = ps.CIntegerPtr(m.GetNode("Width"))
        entry = ps.CEnumerationPtr(m.GetNode("AcquisitionMode")).GetEntryByName("Continuous")
        children = ps.node_vector()
        m.GetNode("Width").GetChildren(children)
        flat.delete_NodeMap(m)
        gc.collect()
        for call in (node.GetName, width.GetValue, entry.GetName, children.at(0).GetName):
            assert "node map destroyed" in str(raises(ps.OstrelException, call))
        cb = Recorder()
        raises(ps.OstrelException, ps.RegisterNodeCallback, node, cb)
    """,
    "node used after its node map is cleared": """
        for clear in (lambda nodemap: nodemap.Destroy(),
                      lambda nodemap: ps.CNodeMapDynPtr(nodemap.GetNode("Width").GetNodeMap()).ClearAllNodes()):
            nodemap, _ = device()
            node = nodemap.GetNode("Width")
            clear(nodemap)
            assert nodemap.GetNumNodes() == 0
            assert "node map destroyed" in str(raises(ps.OstrelException, node.GetName))
    """,
    "old node after the node map is loaded again": """
        node = ps.CFloatPtr(m.GetNode("Gain"))
        m.LoadXMLFromString(open(XML).read())
        assert ps.CFloatPtr(m.GetNode("Gain")).GetValue() == 1.5
        assert "node map destroyed" in str(raises(ps.OstrelException, node.GetValue))
    """,
    "transport-layer member after its node map is deleted": """
        nodemap, _ = stream_map()
        tl = ps.TransportLayerStream(nodemap)
        member = tl.StreamID
        flat.delete_NodeMap(nodemap)
        assert "node map destroyed" in str(raises(ps.OstrelException, member.GetValue))
    """,
    "pointers built from bare pointer objects after their node map is deleted": """
        width = ps.CIntegerPtr(m.GetNode("Width").this)
        node = ps.CNodePtr(m.GetNode("AcquisitionMode").this)
        mapptr = ps.CNodeMapPtr(m.GetNode("Width").GetNodeMap().this)
        flat.delete_NodeMap(m)
        gc.collect()
        for call in (width.GetValue, node.GetName, lambda: mapptr.GetNode("Width")):
            assert "node map destroyed" in str(raises(ps.OstrelException, call))
    """,
    "node map proxy after its node map is deleted": """
        mapview = m.GetNode("Width").GetNodeMap()
        flat.delete_NodeMap(m)
        assert "node map destroyed" in str(raises(ps.OstrelException, mapview.GetNode, "Width"))
    """,
    "callback that deletes its own node map": """
        holder = {"map": m}
        class Deleter(ps.NodeCallback):
            def CallbackFunction(self, node):
                flat.delete_NodeMap(holder.pop("map"))
        cb = Deleter()
        ps.RegisterNodeCallback(m.GetNode("Width"), cb)
        ps.CIntegerPtr(m.GetNode("Width")).SetValue(320)
        assert "map" not in holder
    """,
    "port connected through the node map interface": """
        for connect in (lambda nm, p: ps.CNodeMapPtr(nm).Connect(p, "Device"),
                        lambda nm, p: nm.GetNode("Width").GetNodeMap().Connect(p, "Device")):
            nodemap, _ = device()
            connect(nodemap, ps.MemoryPort(0x100))
            gc.collect()
            ps.CIntegerPtr(nodemap.GetNode("Width")).SetValue(320)
            assert ps.CIntegerPtr(nodemap.GetNode("Width")).GetValue() == 320
    """,
    "memory port address arithmetic": """
        p = ps.MemoryPort(16, -2**63)
        raises(ps.OstrelException, p.Read, 2**62, 1)
        raises(ps.OstrelException, p.Write, b"AAAAAAAA", 2**62)
        assert p.Content() == bytes(16)
    """,
    # Zip data: sizes beyond what lies behind the pointer are refused before the SDK reads.
    "zip data sizes beyond the object": """
        for data, size in [
            (ps.gcstring("zz").this, 2**31 - 1),
            (m.GetNodeMapHandle(), 2**40),
            (ps.CFeatureBag().GetFeatureBagHandle(), 64),
            (b"PK", 3),
            (bytearray(16), 2**40),
        ]:
            raises(ps.OstrelException, m.LoadXMLFromZIPData, data, size)
            assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_PARAMETER
        assert m.GetNumNodes() > 0
    """,
}


@pytest.mark.parametrize("code", list(REPRODUCTIONS.values()), ids=list(REPRODUCTIONS))
def test_reproduction_ends_cleanly(code):
    done = "reproduction ended cleanly"
    result = run_python(PRELUDE + textwrap.dedent(code) + "\nprint(%r)\n" % done, timeout=60)
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.strip().endswith(done)
