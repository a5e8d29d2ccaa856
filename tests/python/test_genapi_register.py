"""Register buffers: sized reads into bytearrays, writes from arrays and sequences, and
the refusals of sizes and shapes that cannot be served."""
import numpy
import pytest

LUT_ADDRESS = 0x40


@pytest.fixture(params=["interface", "pointer"])
def reg(request, ps, dev):
    ptr = ps.CRegisterPtr(dev.node("LUTValueAll"))
    return ptr.__deref__() if request.param == "interface" else ptr


def test_sized_reads(ps, dev, reg):
    dev.port.Write(bytes(range(1, 17)), LUT_ADDRESS)
    dev.nodemap.InvalidateNodes()
    assert reg.GetLength() == 16 and reg.GetAddress() == LUT_ADDRESS
    data = reg.Get(reg.GetLength())
    assert type(data) is bytearray and data == bytearray(range(1, 17))
    assert reg.Get(4) == bytearray((1, 2, 3, 4))
    assert reg.Get(4, True) == bytearray((1, 2, 3, 4))
    assert reg.Get(4, True, True) == bytearray((1, 2, 3, 4))
    assert reg.Get(0) == bytearray()


@pytest.mark.parametrize(
    "args, number",
    [((4, 1), 3), ((4, True, 1), 4), ((4, 0, True), 3)],
)
def test_sized_read_flags_are_bools(reg, args, number):
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function"):
        reg.Get(*args)


@pytest.mark.parametrize("size", [-1, -(2**63), 17, 2**40, 2**63 - 1])
def test_sized_read_refuses_sizes_it_cannot_serve(ps, reg, size):
    with pytest.raises(ps.OstrelException):
        reg.Get(size)


@pytest.mark.parametrize(
    "buffer",
    [
        [1, 2, 3],
        (1, 2, 3),
        bytes((1, 2, 3)),
        bytearray((1, 2, 3)),
        numpy.array([1, 2, 3], dtype=numpy.uint8),
        numpy.arange(6, dtype=numpy.uint8)[1:6:2],
        numpy.array([[1, 2, 3]], dtype=numpy.uint8)[0],
    ],
    ids=["list", "tuple", "bytes", "bytearray", "uint8-array", "strided-array", "row-of-2d-array"],
)
def test_writes(ps, dev, reg, buffer):
    reg.Set(buffer)
    expected = bytes(bytearray(buffer))
    assert dev.port.Read(LUT_ADDRESS, len(expected)) == expected
    reg.Set(buffer, False)


def test_write_refusals(ps, reg):
    with pytest.raises(TypeError, match="Array must have 1 dimensions.  Given array has 2 dimensions"):
        reg.Set(numpy.zeros((2, 2), dtype=numpy.uint8))
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function"):
        reg.Set(5)
    with pytest.raises(ps.OstrelException):
        reg.Set(bytes(17))
    # What NumPy will not cast safely to bytes is NumPy's error.
    with pytest.raises(TypeError, match="Cannot cast array data"):
        reg.Set(numpy.array([1, 2, 3], dtype=numpy.int64))


def test_write_verify_must_be_a_bool(ps, dev):
    iface = ps.CRegisterPtr(dev.node("LUTValueAll")).__deref__()
    for call in (
        lambda: ps._PyOstrel.IRegister_Set(iface, [1, 2], 1),
        lambda: ps._PyOstrel.CRegisterPtr_Set(ps.CRegisterPtr(dev.node("LUTValueAll")), [1, 2], 1),
    ):
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function '\\w+_Set'"):
            call()


def test_overload_message_names_the_write_forms(ps, reg):
    with pytest.raises(TypeError) as info:
        reg.Set(5)
    assert "Set(uint8_t const *,int64_t,bool)\n" in str(info.value)
    assert "Set(uint8_t const *,int64_t)\n" in str(info.value)


def test_raw_read_refuses_a_null_buffer(reg):
    with pytest.raises(ValueError, match="invalid null reference in method '\\w+_Get', argument 2 of type 'uint8_t \\*'"):
        reg.Get(None, 4)


def test_empty_register_pointer(ps):
    empty = ps.CRegisterPtr()
    for call in (lambda: empty.Get(4), lambda: empty.Set([1]), lambda: empty.GetLength()):
        with pytest.raises(ps.OstrelException):
            call()
        assert ps.OstrelException.errorcode == -2005
