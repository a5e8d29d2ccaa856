"""Node interfaces: typed reads and writes, defaults and bool arguments, list results, the
operator methods and the access predicates, on a standalone node map over a memory port."""
import pytest


def test_node_results_are_the_declared_interface(ps, dev):
    width = dev.node("Width")
    assert type(width) is ps.INode
    integer = ps.CIntegerPtr(width).__deref__()
    assert type(integer) is ps.IInteger
    # No dynamic down-cast: the value interface hands back a plain INode.
    assert type(integer.GetNode()) is ps.INode
    assert integer.GetNode().GetName() == "Width"
    assert issubclass(ps.IInteger, ps.IValue) and issubclass(ps.IValue, ps.INode)
    assert issubclass(ps.INode, ps.ISelector) and issubclass(ps.INode, ps.IReference)
    assert issubclass(ps.ISelector, ps.IBase)


def test_node_descriptions(ps, dev):
    width = dev.node("Width")
    assert width.GetName() == "Width"
    assert width.GetName(True) == "Std::Width"
    assert width.GetNameSpace() == ps.Standard
    assert width.GetToolTip() == "Width of the image"
    assert width.GetDescription() == "Width of the image in pixels."
    assert width.GetDisplayName() == "Image Width"
    assert width.GetVisibility() == ps.Beginner
    assert dev.node("Height").GetVisibility() == ps.Expert
    assert width.GetPrincipalInterfaceType() == ps.intfIInteger
    assert width.IsFeature() is True
    assert dev.node("WidthReg").IsFeature() is False
    assert width.GetAccessMode() == ps.RW
    assert dev.node("DeviceSerial").GetAccessMode() == ps.RO
    assert isinstance(width.GetNodeMap(), ps.INodeMap)


def test_integer_reads_writes_and_ranges(ps, dev):
    width = ps.CIntegerPtr(dev.node("Width")).__deref__()
    width.SetValue(640)
    assert width.GetValue() == 640
    assert width.GetValue(True) == 640
    assert width.GetValue(True, True) == 640
    assert width() == 640
    assert width.__ref__() == 640
    assert dev.port.Read(0, 4) == (640).to_bytes(4, "little")
    assert (width.GetMin(), width.GetMax(), width.GetInc()) == (16, 4096, 16)
    assert width.GetIncMode() == ps.fixedIncrement
    assert width.GetUnit() == "px"
    # Verify=False writes past the increment check; the default Verify=True refuses.
    with pytest.raises(ps.OstrelException):
        width.SetValue(641)
    width.ImposeMax(1024)
    assert width.GetMax() == 1024
    valid = width.GetListOfValidValues()
    assert isinstance(valid, ps.int64_autovector_t)
    assert list(valid) == []


@pytest.mark.parametrize(
    "call",
    [
        lambda v: v.GetValue(1),
        lambda v: v.GetValue(True, 0),
        lambda v: v.SetValue(32, 1),
    ],
    ids=["int-for-Verify", "int-for-IgnoreCache", "int-for-write-Verify"],
)
def test_bool_parameters_take_only_true_and_false(ps, dev, call):
    width = ps.CIntegerPtr(dev.node("Width")).__deref__()
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function"):
        call(width)


def test_overload_error_lists_the_prototypes(ps, dev):
    width = ps.CIntegerPtr(dev.node("Width")).__deref__()
    with pytest.raises(TypeError) as info:
        width.GetValue(1)
    assert str(info.value) == (
        "Wrong number or type of arguments for overloaded function 'IInteger_GetValue'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::GenApi::IInteger::GetValue(bool,bool)\n"
        "    Ostrel::GenApi::IInteger::GetValue(bool)\n"
        "    Ostrel::GenApi::IInteger::GetValue()\n"
    )


def test_first_argument_of_another_interface_is_refused(ps, dev):
    width = dev.node("Width")
    with pytest.raises(TypeError) as info:
        ps._PyOstrel.IInteger_GetMin(width)
    assert str(info.value) == "in method 'IInteger_GetMin', argument 1 of type 'Ostrel::GenApi::IInteger *'"


def test_float_boolean_string_command(ps, dev):
    exposure = ps.CFloatPtr(dev.node("ExposureTime")).__deref__()
    exposure.SetValue(250)
    assert exposure.GetValue() == 250.0
    assert exposure() == 250.0 and exposure.__ref__() == 250.0
    assert (exposure.GetMin(), exposure.GetMax(), exposure.GetUnit()) == (10.0, 1000000.0, "us")
    assert exposure.HasInc() is False

    reverse = ps.CBooleanPtr(dev.node("ReverseX")).__deref__()
    reverse.SetValue(True)
    assert reverse.GetValue() is True and reverse() is True
    assert dev.port.Read(0x10, 4) == b"\x01\x00\x00\x00"
    with pytest.raises(TypeError):
        reverse.SetValue(1)

    user_id = ps.CStringPtr(dev.node("DeviceUserID")).__deref__()
    user_id.SetValue("cam-\u00e9")
    assert user_id.GetValue() == "cam-\u00e9"
    assert user_id() == "cam-\u00e9" and user_id.__ref__() == "cam-\u00e9"
    assert dev.port.Read(0x20, 7) == "cam-\u00e9".encode() + b"\0"
    assert user_id.GetMaxLength() == 16

    start = ps.CCommandPtr(dev.node("AcquisitionStart")).__deref__()
    start.Execute()
    assert dev.port.Read(0x14, 4) == b"\x01\x00\x00\x00"
    assert start() is None
    assert start.IsDone() in (True, False)


def test_value_text_round_trip(ps, dev):
    width = ps.CIntegerPtr(dev.node("Width")).__deref__()
    width.FromString("128")
    assert width.ToString() == "128"
    assert width.ToString(True, True) == "128"
    # Where defaults compete, only str is a string.
    with pytest.raises(TypeError):
        width.FromString(b"64")
    with pytest.raises(TypeError):
        width.FromString(64)


def test_enumeration_interface(ps, dev):
    mode = ps.CEnumerationPtr(dev.node("AcquisitionMode")).__deref__()
    entries = mode.GetEntries()
    assert isinstance(entries, list) and all(type(e) is ps.INode for e in entries)
    assert [e.GetName() for e in entries] == [
        "EnumEntry_AcquisitionMode_Continuous",
        "EnumEntry_AcquisitionMode_SingleFrame",
        "EnumEntry_AcquisitionMode_MultiFrame",
    ]
    assert mode.GetSymbolics() == ["Continuous", "SingleFrame", "MultiFrame"]
    mode.SetIntValue(2)
    assert mode.GetIntValue() == 2
    assert mode.__ref__() == "MultiFrame"
    current = mode.GetCurrentEntry()
    assert type(current) is ps.IEnumEntry
    assert (current.GetSymbolic(), current.GetValue(), current.GetNumericValue()) == ("MultiFrame", 2, 2.5)
    assert mode.GetEntryByName("SingleFrame").GetValue() == 1
    assert mode.GetEntryByName("NoSuchMode") is None
    assert mode.GetEntry(0).GetSymbolic() == "Continuous"
    assert mode.GetEntry(99) is None
    entry = ps.CEnumEntryPtr(entries[0])
    assert entry.IsValid() and entry.GetSymbolic() == "Continuous"


def test_category_features_and_selectors_are_lists(ps, dev):
    category = ps.CCategoryPtr(dev.node("ImageFormatControl")).__deref__()
    features = category.GetFeatures()
    assert all(type(f) is ps.IValue for f in features)
    assert [f.GetNode().GetName() for f in features] == ["Width", "Height", "PixelFormat", "ReverseX"]
    selector = dev.node("GainSelector")
    assert selector.IsSelector() is True
    assert [f.GetNode().GetName() for f in selector.GetSelectedFeatures()] == ["Gain"]
    assert [f.GetNode().GetName() for f in dev.node("Gain").GetSelectingFeatures()] == ["GainSelector"]
    assert dev.node("Width").IsSelector() is False


def test_link_lists_fill_a_node_vector(ps, dev):
    width = dev.node("Width")
    children = ps.node_vector()
    assert width.GetChildren(children) is None
    assert [children.at(i).GetName() for i in range(children.size())] == ["WidthReg"]
    parents = ps.node_vector()
    dev.node("WidthReg").GetParents(parents)
    assert "Width" in [parents.at(i).GetName() for i in range(parents.size())]
    locks = ps.node_vector()
    dev.node("Height").GetLockNodes(locks)
    assert [locks.at(i).GetName() for i in range(locks.size())] == ["AcquisitionLocked"]
    written = ps.node_vector()
    width.GetChildren(written, ps.ctWritingChildren)
    assert [written.at(i).GetName() for i in range(written.size())] == ["WidthReg"]


@pytest.mark.parametrize(
    "method, args, number",
    [("GetChildren", (), 2), ("GetParents", (), 2), ("GetLockNodes", (), 2), ("GetChildren", (1,), 2)],
)
def test_link_list_argument_refuses_none(dev, method, args, number):
    with pytest.raises(ValueError) as info:
        getattr(dev.node("Width"), method)(None, *args)
    assert str(info.value) == (
        "invalid null reference in method 'INode_%s', argument %d of type 'Ostrel::GenApi::NodeList_t &'"
        % (method, number)
    )


def test_properties(ps, dev):
    width = dev.node("Width")
    names = width.GetPropertyNames()
    assert isinstance(names, list) and all(isinstance(n, str) for n in names)
    assert "pValue" in names
    value, attribute = ps.gcstring(), ps.gcstring()
    assert width.GetProperty("pValue", value, attribute) is True
    assert value.c_str() == "WidthReg"
    assert width.GetProperty("NoSuchProperty", value, attribute) is False
    with pytest.raises(ValueError, match="argument 3 of type 'Ostrel::GenICam::gcstring &'"):
        width.GetProperty("pValue", None, attribute)


def test_alias_and_interface_names(ps, dev):
    assert dev.node("ExposureTime").GetCastAlias().GetName() == "ExposureTimeRaw"
    assert dev.node("Width").GetAlias() is None


@pytest.mark.parametrize(
    "name, interface",
    [
        ("Width", "IInteger"),
        ("ExposureTime", "IFloat"),
        ("ReverseX", "IBoolean"),
        ("AcquisitionStart", "ICommand"),
        ("DeviceUserID", "IString"),
        ("LUTValueAll", "IRegister"),
        ("Root", "ICategory"),
        ("AcquisitionMode", "IEnumeration"),
        ("EnumEntry_AcquisitionMode_Continuous", "IEnumEntry"),
        ("Device", "IPort"),
    ],
)
def test_interface_names(ps, dev, name, interface):
    assert ps.GetInterfaceName(dev.node(name)) == interface


def test_interface_name_of_nothing_is_a_null_pointer_error(ps):
    with pytest.raises(ps.OstrelException) as info:
        ps.GetInterfaceName(None)
    assert ps.OstrelException.errorcode == -2005
    assert "LogicalErrorException NULL pointer dereferenced" in str(info.value)


def test_node_comparisons_are_operators(ps, dev):
    width = dev.node("Width")
    assert width.__eq__("Width") is NotImplemented
    assert (width == "Width") is False
    assert (width != "Width") is True
    # The SDK compares with the null constant only: 0 works, anything else is refused.
    assert width.__eq__(0) is False
    assert width.__ne__(0) is True
    assert width.__eq__(5) is NotImplemented
    assert width.__eq__(2**40) is NotImplemented
    assert width.__eq__(None) is NotImplemented


def test_value_operators_give_not_implemented_but_call_raises(ps, dev):
    broken = ps.CIntegerPtr(dev.node("Broken")).__deref__()
    assert broken.__ref__() is NotImplemented
    with pytest.raises(ps.OstrelException):
        broken()
    with pytest.raises(ps.OstrelException):
        broken.GetValue()


@pytest.mark.parametrize(
    "predicate, argument, expected",
    [
        ("IsReadable", "RW", True),
        ("IsReadable", "WO", False),
        ("IsWritable", "RO", False),
        ("IsWritable", "WO", True),
        ("IsAvailable", "_CycleDetectAccesMode", True),
        ("IsAvailable", "_UndefinedAccesMode", True),
        ("IsAvailable", "NA", False),
        ("IsImplemented", "NA", True),
        ("IsImplemented", "NI", False),
    ],
)
def test_access_predicates_on_modes(ps, predicate, argument, expected):
    assert getattr(ps, predicate)(getattr(ps, argument)) is expected


@pytest.mark.parametrize("predicate", ["IsReadable", "IsWritable", "IsAvailable", "IsImplemented"])
def test_access_predicates_on_nothing(ps, predicate):
    check = getattr(ps, predicate)
    assert check(None) is False
    assert check(ps.CIntegerPtr()) is False
    assert check(ps.CFloatPtr()) is False
    with pytest.raises(TypeError, match="Wrong number or type of arguments"):
        check("Width")


def test_access_predicates_on_nodes_and_pointers(ps, dev):
    serial = dev.node("DeviceSerial")
    assert ps.IsReadable(serial) and not ps.IsWritable(serial)
    assert ps.IsWritable(dev.node("Width"))
    assert ps.IsReadable(ps.CIntegerPtr(serial)) and not ps.IsWritable(ps.CIntegerPtr(serial))
    assert ps.IsImplemented(ps.CNodePtr(serial))
    assert ps.IsAvailable(ps.CFloatPtr(dev.node("ExposureTime")))
    assert ps.IsReadable(ps.CEnumerationPtr(dev.node("AcquisitionMode")).__deref__())


def test_visibility_and_caching_predicates(ps):
    assert ps.IsVisible(ps.Guru, ps.Expert) is False
    assert ps.IsVisible(ps.Expert, ps.Expert) is True
    assert ps.IsVisible(ps.Beginner, ps.Guru) is True
    assert ps.IsCacheable(ps.WriteAround) is True
    assert ps.IsCacheable(ps.NoCache) is False


def test_pointer_arguments_without_python_objects_refuse_none(dev):
    width = dev.node("Width")
    with pytest.raises(ValueError, match="invalid null reference in method 'INode_RegisterCallback', argument 2"):
        width.RegisterCallback(None)
    with pytest.raises(ValueError, match="invalid null reference in method 'IReference_SetReference', argument 2"):
        width.SetReference(None)


def test_impose_access_and_visibility(ps, dev):
    width = dev.node("Width")
    width.ImposeAccessMode(ps.RO)
    assert width.GetAccessMode() == ps.RO
    width.ImposeVisibility(ps.Guru)
    assert width.GetVisibility() == ps.Guru
    with pytest.raises(OverflowError):
        width.ImposeAccessMode(2**31)


def test_children_of_what_is_no_kind_of_link_are_refused(ps, dev):
    for link in (-1, ps.ctTerminalNodes + 1):
        with pytest.raises(ps.OstrelException) as info:
            dev.node("Width").GetChildren(ps.node_vector(), link)
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_INVALID_ARGUMENT
        assert "GetChildren: %d is no kind of link" % link in str(info.value)


@pytest.mark.parametrize(
    "impose, value",
    [("ImposeAccessMode", -1), ("ImposeAccessMode", 5), ("ImposeVisibility", -1), ("ImposeVisibility", 4)],
)
def test_imposing_what_is_no_access_mode_or_visibility_is_refused(ps, dev, impose, value):
    width = dev.node("Width")
    with pytest.raises(ps.OstrelException) as info:
        getattr(width, impose)(value)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_INVALID_ARGUMENT
    assert "%s: %d is no" % (impose, value) in str(info.value)
    assert (width.GetAccessMode(), width.GetVisibility()) == (ps.RW, ps.Beginner)
