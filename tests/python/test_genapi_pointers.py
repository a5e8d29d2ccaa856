"""Typed node pointers: checked construction, forwarding through the null check, the
pointer's own operators and comparisons, and the list-returning link queries."""
import pytest

POINTERS = [
    ("CBasePtr", "Width", "IBase"),
    ("CNodePtr", "Width", "INode"),
    ("CValuePtr", "Width", "IValue"),
    ("CCategoryPtr", "Root", "ICategory"),
    ("CBooleanPtr", "ReverseX", "IBoolean"),
    ("CIntegerPtr", "Width", "IInteger"),
    ("CStringPtr", "DeviceUserID", "IString"),
    ("CRegisterPtr", "LUTValueAll", "IRegister"),
    ("CEnumerationPtr", "AcquisitionMode", "IEnumeration"),
    ("CEnumEntryPtr", "EnumEntry_AcquisitionMode_Continuous", "IEnumEntry"),
    ("CSelectorPtr", "GainSelector", "ISelector"),
    ("CCommandPtr", "AcquisitionStart", "ICommand"),
    ("_SWIG_CFltPtr", "ExposureTime", "IFloat"),
    ("CFloatPtr", "ExposureTime", "IFloat"),
]


@pytest.mark.parametrize("cls, name, target", POINTERS)
def test_pointer_to_a_matching_node(ps, dev, cls, name, target):
    ptr = getattr(ps, cls)(dev.node(name))
    assert ptr.IsValid() is True and bool(ptr) is True
    assert type(ptr.__deref__()) is getattr(ps, target)
    assert type(ptr()) is getattr(ps, target)
    assert type(ptr.__ref__()) is getattr(ps, target)
    assert ptr.GetAccessMode() in (ps.RO, ps.RW, ps.WO)


@pytest.mark.parametrize("cls, name, target", POINTERS)
def test_empty_pointer(ps, cls, name, target):
    for ptr in (getattr(ps, cls)(), getattr(ps, cls)(None)):
        assert ptr.IsValid() is False and bool(ptr) is False
        assert ptr.__ref__() is NotImplemented
        for operator in (ptr.__deref__, ptr.__call__, ptr.GetAccessMode):
            with pytest.raises(ps.OstrelException) as info:
                operator()
            assert ps.OstrelException.errorcode == -2005
            assert "LogicalErrorException NULL pointer dereferenced" in str(info.value)


def test_pointer_to_a_node_of_another_kind_is_empty(ps, dev):
    assert ps.CIntegerPtr(dev.node("Width")).IsValid()
    assert not ps.CFloatPtr(dev.node("Width")).IsValid()
    assert not ps.CEnumerationPtr(dev.node("Width")).IsValid()
    assert ps.CSelectorPtr(dev.node("Width")).IsValid()  # every node is a selector


def test_forwarded_methods_go_through_the_null_check(ps, dev):
    width = ps.CIntegerPtr(dev.node("Width"))
    width.SetValue(320)
    assert width.GetValue() == 320
    assert width.GetName() == "Width"
    assert width.GetMax() == 4096
    with pytest.raises(ps.OstrelException) as info:
        ps.CIntegerPtr().GetValue()
    assert ps.OstrelException.errorcode == -2005
    assert "operator->" in ps.OstrelException.fullmessage or "Pointer" in ps.OstrelException.fullmessage


def test_pointer_from_a_pointer_is_refused(ps, dev):
    ptr = ps.CIntegerPtr(dev.node("Width"))
    with pytest.raises(TypeError) as info:
        ps.CIntegerPtr(ptr)
    assert str(info.value) == (
        "Wrong number or type of arguments for overloaded function 'new_CIntegerPtr'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::GenApi::CPointer< IInteger,IBase >::CPointer()\n"
        "    Ostrel::GenApi::CPointer< IInteger,IBase >::CPointer(Ostrel::GenApi::IBase *)\n"
    )
    # Retyping goes through the node.
    assert ps.CNodePtr(ptr.__deref__()).GetName() == "Width"
    assert ps.CValuePtr(ptr.GetNode()).ToString() == ptr.ToString()


def test_equality(ps, dev):
    node = dev.node("Width")
    a, b = ps.CIntegerPtr(node), ps.CIntegerPtr(node)
    empty = ps.CIntegerPtr()
    assert a == b and not (a != b)
    assert a == a.__deref__()
    assert a != ps.CIntegerPtr(dev.node("Height"))
    # None and 0 stand for the null pointer.
    assert (empty == None) is True and (a == None) is False  # noqa: E711
    assert (empty == 0) is True and (a == 0) is False
    assert (empty != None) is False and (a != None) is True  # noqa: E711
    assert (a != 0) is True and (empty != 0) is False
    # Anything else falls back to Python's default comparison.
    assert a.__eq__(5) is NotImplemented and (a == 5) is False
    assert a.__ne__(5) is NotImplemented and (a != 5) is True
    assert a.__ne__(2**40) is NotImplemented
    assert a.__eq__("Width") is NotImplemented and (a == "Width") is False
    assert a.__eq__(ps.CFloatPtr()) is NotImplemented


def test_link_queries_return_lists(ps, dev):
    width = ps.CIntegerPtr(dev.node("Width"))
    children = width.GetChildren()
    assert isinstance(children, list) and [c.GetName() for c in children] == ["WidthReg"]
    assert all(type(c) is ps.INode for c in children)
    assert isinstance(width.GetChildren(ps.ctParentNodes), list)
    assert "Width" in [p.GetName() for p in ps.CNodePtr(dev.node("WidthReg")).GetParents()]
    assert [n.GetName() for n in ps.CIntegerPtr(dev.node("Height")).GetLockNodes()] == ["AcquisitionLocked"]
    assert "pValue" in width.GetPropertyNames()
    assert [e.GetName() for e in ps.CEnumerationPtr(dev.node("AcquisitionMode")).GetEntries()][0] == (
        "EnumEntry_AcquisitionMode_Continuous"
    )
    assert [f.GetNode().GetName() for f in ps.CCategoryPtr(dev.node("DeviceControl")).GetFeatures()] == [
        "DeviceUserID",
        "DeviceSerial",
        "LUTValueAll",
    ]
    with pytest.raises(ps.OstrelException):
        ps.CNodePtr().GetChildren()


def test_float_pointer_aliases(ps, dev):
    exposure = ps.CFloatPtr(dev.node("ExposureTime"))
    assert isinstance(exposure, ps._SWIG_CFltPtr)
    alias = exposure.GetIntAlias()
    assert type(alias) is ps.IInteger and alias.GetValue() == 100
    assert exposure.GetEnumAlias() is None
    assert ps.CFloatPtr(dev.node("Gain")).GetIntAlias() is None
    for call in (ps.CFloatPtr().GetIntAlias, ps.CFloatPtr().GetEnumAlias):
        with pytest.raises(ps.OstrelException):
            call()
        assert ps.OstrelException.errorcode == -2005
    # Destroyed through the base's virtual destructor.
    assert not hasattr(ps._PyOstrel, "delete_CFloatPtr")
    assert ps.CFloatPtr.__swig_destroy__ is ps._PyOstrel.delete__SWIG_CFltPtr


def test_node_map_pointers(ps, dev):
    nodemap_ptr = ps.CNodeMapPtr(dev.nodemap)
    assert nodemap_ptr.IsValid() and nodemap_ptr.GetNode("Width").GetName() == "Width"
    assert [n.GetName() for n in nodemap_ptr.GetNodes()] == [n.GetName() for n in dev.nodemap.GetNodes()]
    info = ps.CDeviceInfoPtr(dev.nodemap)
    assert info.IsValid() and info.GetModelName() == "BindingTest"
    assert not ps.CNodeMapPtr().IsValid()
    with pytest.raises(ps.OstrelException):
        ps.CNodeMapPtr().GetNumNodes()


def test_pointer_is_not_a_node(ps, dev):
    ptr = ps.CIntegerPtr(dev.node("Width"))
    with pytest.raises(TypeError):
        ps._PyOstrel.INode_GetName(ptr)
    with pytest.raises(TypeError) as info:
        ps._PyOstrel.CIntegerPtr_IsValid(dev.node("Width"))
    assert str(info.value) == (
        "in method 'CIntegerPtr_IsValid', argument 1 of type 'Ostrel::GenApi::CPointer< IInteger,IBase > const *'"
    )
