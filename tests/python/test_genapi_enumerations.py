"""Typed enumeration nodes, shown on the stream module's buffer handling mode: values of the
SDK enumeration in and out, the typed and the raw entry lookups, and the argument rules."""
import pytest

from conftest import STREAM_XML, connected_nodemap


@pytest.fixture
def stream(ps):
    stream = connected_nodemap(ps, STREAM_XML, 0x40)
    stream.tl = ps.TransportLayerStream(stream.nodemap)
    stream.mode = stream.tl.StreamBufferHandlingMode
    return stream


def test_typed_class_and_bases(ps, stream):
    mode = stream.mode
    assert type(mode) is ps.IEnumerationT_StreamBufferHandlingModeEnum
    for base in ("IEnumeration", "IEnumReference", "IValue", "INode", "ISelector", "IBase", "IReference"):
        assert isinstance(mode, getattr(ps, base))
    # Accepted wherever a base interface is expected.
    assert ps.CEnumerationPtr(mode).IsValid()
    assert ps.IsReadable(mode) and ps.IsWritable(mode)
    assert ps.GetInterfaceName(mode) == "IEnumeration"


def test_values_of_the_sdk_enumeration(ps, stream):
    mode = stream.mode
    mode.SetValue(ps.StreamBufferHandlingMode_NewestOnly)
    assert mode.GetValue() == ps.StreamBufferHandlingMode_NewestOnly
    assert mode() == ps.StreamBufferHandlingMode_NewestOnly
    assert mode.GetValue(True) == mode.GetValue(True, True) == ps.StreamBufferHandlingMode_NewestOnly
    # The plain interface sees the device's own entry value and symbolic.
    assert mode.GetIntValue() == 12
    assert mode.__ref__() == "NewestOnly" and mode.ToString() == "NewestOnly"
    assert stream.port.Read(0, 8) == (12).to_bytes(8, "little")
    mode.SetValue(ps.StreamBufferHandlingMode_OldestFirst, False)
    assert mode.GetCurrentEntry().GetSymbolic() == "OldestFirst"
    assert mode.GetSymbolics() == ["OldestFirst", "OldestFirstOverwrite", "NewestOnly", "NewestFirst"]
    assert [e.GetName() for e in mode.GetEntries()][0].endswith("OldestFirst")


def test_get_entry_chooses_typed_or_raw(ps, stream):
    mode = stream.mode
    # A 32-bit integer is a value of the SDK enumeration ...
    assert mode.GetEntry(ps.StreamBufferHandlingMode_OldestFirstOverwrite).GetSymbolic() == "OldestFirstOverwrite"
    assert mode.GetEntry(ps.StreamBufferHandlingMode_NewestFirst).GetSymbolic() == "NewestFirst"
    # ... so the entry value 10 is no entry of the typed lookup (the enumeration has 4 values).
    assert mode.GetEntry(10) is None
    # A wider integer reaches the raw lookup by entry value.
    assert mode.GetEntry(2**40).GetSymbolic() == "NewestFirst"
    assert mode.GetEntry(2**41) is None
    with pytest.raises(TypeError) as info:
        mode.GetEntry(2**64)
    assert str(info.value) == (
        "Wrong number or type of arguments for overloaded function 'IEnumerationT_StreamBufferHandlingModeEnum_GetEntry'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::GenApi::IEnumerationT< StreamBufferHandlingModeEnum >::GetEntry(int64_t const)\n"
        "    Ostrel::GenApi::IEnumerationT< StreamBufferHandlingModeEnum >::GetEntry(Ostrel::StreamBufferHandlingModeEnum const)\n"
    )
    with pytest.raises(TypeError):
        mode.GetEntry("NewestOnly")


@pytest.mark.parametrize(
    "call",
    [
        lambda ps, m: m.SetValue(ps.StreamBufferHandlingMode_NewestOnly, 1),
        lambda ps, m: m.SetValue(2**31),
        lambda ps, m: m.SetValue(1.0),
        lambda ps, m: m.GetValue(0),
    ],
    ids=["int-for-Verify", "beyond-32-bits", "float", "int-for-Verify-on-read"],
)
def test_argument_rules(ps, stream, call):
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'IEnumerationT_StreamBufferHandlingModeEnum_"):
        call(ps, stream.mode)


def test_value_without_an_entry_is_refused_by_the_sdk(ps, stream):
    with pytest.raises(ps.OstrelException):
        stream.mode.SetValue(12345)
    with pytest.raises(ps.OstrelException):
        stream.mode.SetValue(-1)


def test_first_argument_of_another_type(ps, stream):
    with pytest.raises(TypeError) as info:
        ps._PyOstrel.IEnumerationT_StreamBufferHandlingModeEnum___call__(stream.nodemap.GetNode("StreamBufferHandlingMode"))
    assert str(info.value) == (
        "in method 'IEnumerationT_StreamBufferHandlingModeEnum___call__', argument 1 of type "
        "'Ostrel::GenApi::IEnumerationT< StreamBufferHandlingModeEnum > *'"
    )
    with pytest.raises(TypeError, match="argument 1 of type 'Ostrel::GenApi::IEnumerationT< StreamModeEnum > \\*'"):
        ps._PyOstrel.IEnumerationT_StreamModeEnum___call__(stream.mode)
    # Where the method has defaults the mismatch is the overload error.
    with pytest.raises(TypeError, match="Wrong number or type of arguments"):
        ps._PyOstrel.IEnumerationT_StreamModeEnum_GetValue(stream.mode)


def test_enum_reference(ps, stream):
    mode = stream.mode
    with pytest.raises(ValueError) as info:
        mode.SetEnumReference(0, None)
    assert str(info.value) == (
        "invalid null reference in method 'IEnumReference_SetEnumReference', argument 3 of type 'Ostrel::GenICam::gcstring'"
    )
    with pytest.raises(TypeError):
        mode.SetEnumReference(0, "OldestFirst")
    # Remapping a value of the SDK enumeration to another entry.
    mode.SetEnumReference(ps.StreamBufferHandlingMode_OldestFirst, ps.gcstring("NewestOnly"))
    mode.SetValue(ps.StreamBufferHandlingMode_OldestFirst)
    assert mode.GetIntValue() == 12


def test_one_typed_class_per_enumeration_type(ps, tables):
    assert len(tables.class_order) == 214
    for name in tables.class_order:
        cls = getattr(ps, "IEnumerationT_" + name)
        assert issubclass(cls, ps.IEnumeration) and issubclass(cls, ps.IEnumReference)
