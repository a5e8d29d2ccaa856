"""Images made from NumPy arrays and their arrays back: shapes, element types and strides of
every format GetNDArray accepts, the formats it refuses, flat reads, the rules for arrays
given as pixel data (checked, kept exactly as long as the image uses them), metadata and
the binding's own failures."""
import gc
import sys
import threading
import time

import numpy as np
import pytest

# Every format GetNDArray hands out shaped, with its element type and channel count.
SHAPED_FORMATS = {
    **{f: (np.uint8, 1) for f in "Mono8 BayerGR8 BayerRG8 BayerGB8 BayerBG8 R8 G8 B8 Raw8".split()},
    "Mono8s": (np.int8, 1),
    **{
        f: (np.uint16, 1)
        for f in (
            "Mono16 BayerGR16 BayerRG16 BayerGB16 BayerBG16 Mono10 Mono12 Mono14 BayerBG10 BayerBG12 "
            "BayerGB10 BayerGB12 BayerGR10 BayerGR12 BayerRG10 BayerRG12 R10 R12 R16 G10 G12 G16 B10 B12 "
            "B16 Raw16"
        ).split()
    },
    **{
        f: (np.uint8, 3)
        for f in (
            "RGB8Packed YUV444Packed YCbCr8 BGR8 RGB8 YCbCr8_CbYCr YCbCr601_8_CbYCr YCbCr709_8_CbYCr YUV8_UYV"
        ).split()
    },
    **{f: (np.uint8, 4) for f in "BGRa8 RGBa8".split()},
    **{
        f: (np.uint16, 3)
        for f in (
            "RGB10 RGB12 RGB14 RGB16 BGR10 BGR12 BGR14 BGR16 YCbCr10_CbYCr YCbCr12_CbYCr YCbCr601_10_CbYCr "
            "YCbCr709_10_CbYCr YCbCr709_12_CbYCr"
        ).split()
    },
    **{f: (np.uint16, 4) for f in "RGBa10 RGBa12 RGBa14 RGBa16 BGRa10 BGRa12 BGRa14 BGRa16".split()},
}
UNSUPPORTED = "The current pixel format is not supported. Please convert the image to a supported format."


def all_pixel_formats(ps):
    return sorted(
        (name[len("PixelFormat_"):], getattr(ps, name))
        for name in dir(ps)
        if name.startswith("PixelFormat_") and isinstance(getattr(ps, name), int)
    ) + [("UNKNOWN_PIXELFORMAT", ps.UNKNOWN_PIXELFORMAT)]


def image_of(ps, width, height, fmt):
    """An image with a buffer of its own (no array behind it)."""
    image = ps.Image.Create()
    image.ResetImage(width, height, 0, 0, fmt)
    return image


def test_the_shaped_formats_are_the_documented_sixty_eight(ps):
    assert len(SHAPED_FORMATS) == 68
    assert set(SHAPED_FORMATS) <= {name for name, _ in all_pixel_formats(ps)}


@pytest.mark.parametrize("name", sorted(SHAPED_FORMATS))
def test_get_ndarray_shape_dtype_strides_and_pixels(ps, name):
    dtype, channels = SHAPED_FORMATS[name]
    height, width = 3, 5
    element = np.dtype(dtype).itemsize
    source = np.random.default_rng(7).integers(0, 256, height * width * channels * element, dtype=np.uint8)
    image = ps.Image.Create(width, height, 0, 0, getattr(ps, "PixelFormat_" + name), source)
    array = image.GetNDArray()
    expected_shape = (height, width) if channels == 1 else (height, width, channels)
    assert array.dtype == dtype
    assert array.shape == expected_shape
    row = width * channels * element
    assert array.strides == ((row, element) if channels == 1 else (row, channels * element, element))
    np.testing.assert_array_equal(array, source.view(dtype).reshape(expected_shape))
    assert not array.flags.writeable and array.flags.owndata


@pytest.mark.parametrize(
    "name, shape, strides",
    [("Mono8", (480, 640), (640, 1)), ("RGB8", (480, 640, 3), (1920, 3, 1)), ("Mono16", (480, 640), (1280, 2))],
)
def test_get_ndarray_of_a_vga_image(ps, name, shape, strides):
    array = image_of(ps, 640, 480, getattr(ps, "PixelFormat_" + name)).GetNDArray()
    assert (array.shape, array.strides) == (shape, strides)


def test_every_other_format_is_refused_by_get_ndarray(ps):
    refused = [(name, value) for name, value in all_pixel_formats(ps) if name not in SHAPED_FORMATS]
    assert len(refused) == 254 - 68
    for name, value in refused:
        image = ps.Image.Create() if name == "UNKNOWN_PIXELFORMAT" else image_of(ps, 8, 2, value)
        with pytest.raises(ps.OstrelException) as raised:
            image.GetNDArray()
        assert str(raised.value).startswith("Ostrel: " + UNSUPPORTED), name
        # then the format refused and what to use instead
        shown = "Unknown" if name == "UNKNOWN_PIXELFORMAT" else name
        assert f"The image's format is {shown}: read its bytes with GetData() instead." in str(raised.value)
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_NOT_IMPLEMENTED
        assert "SWIG/Image" in ps.OstrelException.fullmessage
        assert "Ostrel_IImage_GetNDArray" in ps.OstrelException.fullmessage


@pytest.mark.parametrize(
    "name, width, height, dtype, elements",
    [
        ("Mono12p", 4, 3, np.uint8, 18),  # every byte of the packed rows
        ("Mono10Packed", 4, 2, np.uint8, 12),
        ("Mono16", 4, 3, np.uint16, 12),  # half as many elements as bytes
        ("Mono8s", 4, 3, np.int8, 12),
        ("Mono32f", 4, 3, np.float32, 12),  # a quarter
        ("RGB8", 4, 3, np.uint8, 36),
        ("Coord3D_ABC32f", 2, 2, np.float32, 12),
        ("JPEGMono8", 4, 4, np.uint8, 16),
    ],
)
def test_get_data_is_flat_for_every_format(ps, name, width, height, dtype, elements):
    image = image_of(ps, width, height, getattr(ps, "PixelFormat_" + name))
    data = image.GetData()
    assert data.dtype == dtype and data.shape == (elements,) and data.ndim == 1
    assert data.nbytes == image.GetImageSize()
    assert not data.flags.writeable and data.flags.owndata


def test_arrays_are_copies_that_outlive_the_image(ps):
    source = np.arange(12, dtype=np.uint8).reshape(3, 4)
    image = ps.Image.Create(4, 3, 0, 0, ps.PixelFormat_Mono8, source)
    shaped, flat = image.GetNDArray(), image.GetData()
    with pytest.raises(ValueError, match="read-only"):
        shaped[0, 0] = 1
    with pytest.raises(ValueError, match="read-only"):
        flat[0] = 1
    source[0, 0] = 99
    assert shaped[0, 0] == 0 and flat[0] == 0
    image.Release()
    del image
    gc.collect()
    np.testing.assert_array_equal(shaped, np.arange(12).reshape(3, 4))
    np.testing.assert_array_equal(flat, np.arange(12))


@pytest.mark.parametrize("read", ["GetNDArray", "GetData"])
def test_a_released_image_has_no_data_to_read(ps, read):
    image = image_of(ps, 4, 4, ps.PixelFormat_Mono8)
    image.Release()
    image.Release()  # a second release changes nothing
    assert image.GetWidth() == 4 and image.GetBufferSize() == 0
    with pytest.raises(ps.OstrelException, match="no data"):
        getattr(image, read)()
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_BUFFER


# --- arrays as pixel data -------------------------------------------------------------------


def test_create_keeps_the_array_exactly_as_long_as_the_image_uses_it(ps):
    source = np.zeros((48, 64), np.uint8)
    before = sys.getrefcount(source)
    image = ps.Image.Create(64, 48, 0, 0, ps.PixelFormat_Mono8, source)
    assert sys.getrefcount(source) == before + 1
    # Another handle (here inside a list) keeps the image and so the array.
    images = ps.ImageList()
    images.Add(image)
    del image
    gc.collect()
    assert sys.getrefcount(source) == before + 1
    images.Clear()
    assert sys.getrefcount(source) == before


@pytest.mark.parametrize(
    "let_go",
    [
        lambda ps, image, other: image.Release(),
        lambda ps, image, other: image.ResetImage(4, 4, 0, 0, ps.PixelFormat_Mono8),
        lambda ps, image, other: image.ResetImage(4, 4, 0, 0, ps.PixelFormat_Mono8, other),
        lambda ps, image, other: image.DeepCopy(ps.Image.Create(2, 2, 0, 0, ps.PixelFormat_Mono8, other)),
    ],
    ids=["Release", "ResetImage", "ResetImage over another array", "DeepCopy into it"],
)
def test_the_image_lets_the_array_go_when_it_stops_using_it(ps, let_go):
    source, other = np.zeros(16, np.uint8), np.zeros(16, np.uint8)
    before = sys.getrefcount(source)
    image = ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_Mono8, source)
    let_go(ps, image, other)
    assert sys.getrefcount(source) == before


def test_image_over_an_array_reads_it_in_place(ps):
    source = np.zeros((2, 3), np.uint16)
    image = ps.Image.Create(3, 2, 0, 0, ps.PixelFormat_Mono16, source)
    source[1, 2] = 4095
    assert image.GetNDArray()[1, 2] == 4095


def test_read_only_arrays_and_array_subclasses_are_accepted(ps):
    class Frame(np.ndarray):
        pass

    source = np.arange(6, dtype=np.uint8)
    source.flags.writeable = False
    for given in (source, source.view(Frame)):
        image = ps.Image.Create(3, 2, 0, 0, ps.PixelFormat_Mono8, given)
        np.testing.assert_array_equal(image.GetNDArray().ravel(), source)
    assert not source.flags.writeable


@pytest.mark.parametrize(
    "make",
    [
        lambda ps, data: ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_Mono8, data),
        lambda ps, data: ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_Mono8, data, ps.OSTREL_TLPAYLOAD_TYPE_IMAGE, 16),
        lambda ps, data: ps.Image.Create().ResetImage(4, 4, 0, 0, ps.PixelFormat_Mono8, data),
        lambda ps, data: ps.Image.Create().__deref__().ResetImage(
            4, 4, 0, 0, ps.PixelFormat_Mono8, data, ps.OSTREL_TLPAYLOAD_TYPE_IMAGE, 16
        ),
    ],
    ids=["Create", "Create with size", "ResetImage on the handle", "ResetImage on IImage with size"],
)
@pytest.mark.parametrize("data", [b"0123456789abcdef", [0] * 16, None, 7], ids=["bytes", "list", "None", "int"])
def test_pixel_data_that_is_no_array_is_refused(ps, make, data):
    with pytest.raises(ps.OstrelException) as raised:
        make(ps, data)
    assert str(raised.value) == "Ostrel: Last argument is not a NumPy array. [-1009]"
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_PARAMETER
    assert ps.OstrelException.message == "Last argument is not a NumPy array."


@pytest.mark.parametrize(
    "call, origin",
    [
        (lambda ps, i: ps.Image.Create(1, 1, 0, 0, 0, b""), "_wrap_Image_Create__SWIG_2"),
        (lambda ps, i: ps.Image.Create(1, 1, 0, 0, 0, b"", 1, 0), "_wrap_Image_Create__SWIG_3"),
        (lambda ps, i: i.ResetImage(1, 1, 0, 0, 0, b""), "_wrap__SWIG_ImgPtr_ResetImage__SWIG_1"),
        (lambda ps, i: i.ResetImage(1, 1, 0, 0, 0, b"", 1, 0), "_wrap__SWIG_ImgPtr_ResetImage__SWIG_2"),
        (lambda ps, i: i.__deref__().ResetImage(1, 1, 0, 0, 0, b""), "_wrap_IImage_ResetImage__SWIG_1"),
        (lambda ps, i: i.__deref__().ResetImage(1, 1, 0, 0, 0, b"", 1, 0), "_wrap_IImage_ResetImage__SWIG_2"),
    ],
)
def test_the_array_check_names_its_wrapper(ps, call, origin):
    with pytest.raises(ps.OstrelException):
        call(ps, ps.Image.Create())
    assert "(SWIG/Image, line " in ps.OstrelException.fullmessage
    assert ", in %s, built " % origin in ps.OstrelException.fullmessage


@pytest.mark.parametrize(
    "make, message",
    [
        # Too small for the image.
        (lambda ps, a: ps.Image.Create(8, 8, 0, 0, ps.PixelFormat_Mono8, a[:63]), "needs 64 bytes"),
        (lambda ps, a: ps.Image.Create(8, 4, 0, 0, ps.PixelFormat_Mono16, a[:63]), "needs 64 bytes"),
        (lambda ps, a: ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_RGB8, a[:47]), "needs 48 bytes"),
        (
            lambda ps, a: ps.Image.Create(8, 8, 0, 0, ps.PixelFormat_Mono8, a, ps.OSTREL_TLPAYLOAD_TYPE_IMAGE, 32),
            "needs 64 bytes",
        ),
        (lambda ps, a: ps.Image.Create().ResetImage(8, 8, 0, 0, ps.PixelFormat_Mono8, a[:10]), "needs 64 bytes"),
        # A size larger than the array would let the SDK read past its end.
        (
            lambda ps, a: ps.Image.Create(2, 2, 0, 0, ps.PixelFormat_Mono8, a[:8], ps.OSTREL_TLPAYLOAD_TYPE_JPEG, 9),
            "holds only 8",
        ),
    ],
)
def test_arrays_smaller_than_the_image_are_refused(ps, make, message):
    source = np.zeros(64, np.uint8)
    before = sys.getrefcount(source)
    with pytest.raises(ps.OstrelException, match=message):
        make(ps, source)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_BUFFER_TOO_SMALL
    gc.collect()
    assert sys.getrefcount(source) == before, "a refused array is not kept"


@pytest.mark.parametrize(
    "view",
    [lambda a: a[:, ::2], lambda a: a[::-1], lambda a: a.T],
    ids=["every other column", "rows reversed", "transposed"],
)
def test_arrays_that_are_not_c_contiguous_are_refused(ps, view):
    source = np.arange(64, dtype=np.uint8).reshape(8, 8)
    with pytest.raises(ps.OstrelException, match="not C-contiguous"):
        ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_Mono8, view(source))


def test_a_compressed_payload_is_as_long_as_its_data(ps):
    jpeg = np.arange(37, dtype=np.uint8)
    image = ps.Image.Create(640, 480, 0, 0, ps.PixelFormat_Mono8, jpeg, ps.OSTREL_TLPAYLOAD_TYPE_JPEG, 37)
    assert image.IsCompressed()
    assert image.GetImageSize() == 37
    np.testing.assert_array_equal(image.GetData(), jpeg)


def test_create_and_reset_refuse_a_value_that_is_no_pixel_format(ps):
    with pytest.raises(ps.OstrelException, match="not one of PixelFormatEnums"):
        ps.Image.Create().ResetImage(2, 2, 0, 0, 12345)
    # Beyond 32 bits no form of the overload set fits.
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'Image_Create'"):
        ps.Image.Create(2, 2, 0, 0, 2**31, np.zeros(4, np.uint8))


def test_create_overloads_list_the_four_forms(ps):
    with pytest.raises(TypeError) as raised:
        ps.Image.Create(640, 480)
    assert str(raised.value) == (
        "Wrong number or type of arguments for overloaded function 'Image_Create'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::Image::Create()\n"
        "    Ostrel::Image::Create(Ostrel::ImagePtr const)\n"
        "    Ostrel::Image::Create(size_t,size_t,size_t,size_t,Ostrel::PixelFormatEnums,void *)\n"
        "    Ostrel::Image::Create(size_t,size_t,size_t,size_t,Ostrel::PixelFormatEnums,void *,"
        "Ostrel::TLPayloadType,size_t)\n"
    )


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda ps, i: ps.Image.Create(None), "in method 'Image_Create', argument 1 of type 'Ostrel::ImagePtr const'"),
        (lambda ps, i: i.DeepCopy(None), "in method '_SWIG_ImgPtr_DeepCopy', argument 2 of type 'Ostrel::ImagePtr const'"),
    ],
    ids=["Create", "DeepCopy"],
)
def test_a_null_source_image_is_refused(ps, call, message):
    with pytest.raises(ValueError) as raised:
        call(ps, ps.Image.Create())
    assert str(raised.value) == "invalid null reference " + message


@pytest.mark.parametrize("call", [lambda ps, e: ps.Image.Create(e), lambda ps, e: ps.Image.Create().DeepCopy(e)])
def test_copying_an_empty_handle_is_refused(ps, call):
    with pytest.raises(ps.OstrelException, match="empty handle"):
        call(ps, ps.ImagePtr())


def test_deep_copy_owns_its_pixels(ps):
    source = np.arange(24, dtype=np.uint8).reshape(2, 4, 3)
    original = ps.Image.Create(4, 2, 1, 2, ps.PixelFormat_RGB8, source)
    for copy in (ps.Image.Create(original), ps.Image.Create()):
        if copy.GetWidth() == 0:
            copy.DeepCopy(original)
        source[0, 0, 0] = 200
        assert copy.GetNDArray()[0, 0, 0] == 0
        assert (copy.GetWidth(), copy.GetXOffset(), copy.GetYOffset(), copy.GetPixelFormat()) == (
            4,
            1,
            2,
            ps.PixelFormat_RGB8,
        )
        source[0, 0, 0] = 0


# --- metadata -----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "getter, expected",
    [
        ("GetWidth", 640),
        ("GetHeight", 480),
        ("GetStride", 1280),
        ("GetBitsPerPixel", 16),
        ("GetNumChannels", 1),
        ("GetXOffset", 16),
        ("GetYOffset", 8),
        ("GetXPadding", 0),
        ("GetYPadding", 0),
        ("GetImageSize", 614400),
        ("GetBufferSize", 614400),
        ("GetValidPayloadSize", 614400),
        ("GetPixelFormatName", "Mono12"),
        ("GetTLPixelFormat", 0x01100005),
        ("GetDataAbsoluteMax", 4095.0),
        ("GetDataAbsoluteMin", 0.0),
        ("GetID", 0),
        ("GetFrameID", 0),
        ("GetTimeStamp", 0),
        ("GetStreamIndex", 0),
        ("GetChunkLayoutId", 0),
        ("GetPrivateData", None),
        ("IsIncomplete", False),
        ("IsInUse", False),
        ("IsCompressed", False),
        ("HasCRC", False),
        ("CheckCRC", False),
        ("HasChunkData", False),
    ],
)
def test_metadata_of_an_image_made_from_an_array(ps, getter, expected):
    image = ps.Image.Create(640, 480, 16, 8, ps.PixelFormat_Mono12, np.zeros((480, 640), np.uint16))
    assert getattr(image, getter)() == expected
    assert type(getattr(image, getter)()) is type(expected)


@pytest.mark.parametrize(
    "getter, constant",
    [
        ("GetPixelFormat", "PixelFormat_Mono12"),
        ("GetPixelFormatIntType", "OSTREL_INT_TYPE_UINT12"),
        ("GetTLPixelFormatNamespace", "OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT"),
        ("GetTLPayloadType", "OSTREL_TLPAYLOAD_TYPE_IMAGE"),
        ("GetPayloadType", "OSTREL_TLPAYLOAD_TYPE_IMAGE"),
        ("GetImagePayloadType", "OSTREL_IMAGE_PAYLOAD_TYPE_IMAGE"),
        ("GetImageStatus", "OSTREL_IMAGE_STATUS_NO_ERROR"),
        ("GetColorProcessing", "OSTREL_COLOR_PROCESSING_ALGORITHM_NONE"),
    ],
)
def test_enumerated_metadata_are_plain_integers(ps, getter, constant):
    image = ps.Image.Create(640, 480, 16, 8, ps.PixelFormat_Mono12, np.zeros((480, 640), np.uint16))
    assert getattr(image, getter)() == getattr(ps, constant)


@pytest.mark.parametrize(
    "name, maximum, minimum",
    [("Mono8s", 127.0, -128.0), ("Mono10p", 1023.0, 0.0), ("Mono16s", 32767.0, -32768.0), ("RGBa14", 16383.0, 0.0)],
)
def test_absolute_ranges_follow_the_pixel_format(ps, name, maximum, minimum):
    image = image_of(ps, 2, 2, getattr(ps, "PixelFormat_" + name))
    assert (image.GetDataAbsoluteMax(), image.GetDataAbsoluteMin()) == (maximum, minimum)


def test_image_status_descriptions(ps):
    statuses = [getattr(ps, n) for n in dir(ps) if n.startswith("OSTREL_IMAGE_STATUS_")]
    texts = [ps.Image.GetImageStatusDescription(s) for s in statuses]
    assert all(isinstance(t, str) and t for t in texts)
    assert len(set(texts)) == len(statuses)
    assert ps.Image.GetImageStatusDescription(ps.OSTREL_IMAGE_STATUS_NO_ERROR) == "The image arrived complete and intact."
    assert ps.Image.GetImageStatusDescription(12345) is None


def test_image_pixel_holds_two_unsigned_coordinates(ps):
    pixel = ps.ImagePixel()
    assert (pixel.u, pixel.v) == (0, 0)
    pixel.u, pixel.v = 4294967295, 7
    assert (pixel.u, pixel.v) == (4294967295, 7)
    with pytest.raises(OverflowError):
        pixel.u = -1


def test_images_have_no_python_constructor(ps):
    for cls in (ps.IImage, ps.Image):
        with pytest.raises(AttributeError, match="No constructor defined"):
            cls()


def test_reading_while_another_thread_releases_and_resets(ps):
    image = ps.Image.Create(256, 64, 0, 0, ps.PixelFormat_Mono8, np.full((64, 256), 9, np.uint8))
    stop = threading.Event()

    def change():
        while not stop.is_set():
            image.Release()
            image.ResetImage(256, 64, 0, 0, ps.PixelFormat_Mono8, np.full((64, 256), 9, np.uint8))
            time.sleep(0.0001)  # a window in which readers meet an image with data

    changer = threading.Thread(target=change)
    changer.start()
    reads = released = 0
    deadline = time.monotonic() + 10
    try:
        # Which state a reader meets is up to the scheduler: read until both were seen often
        # enough, or the deadline passes.
        while (reads < 200 or released < 5) and time.monotonic() < deadline:
            try:
                array = image.GetNDArray()
            except ps.OstrelException as error:
                assert "no data" in str(error)
                released += 1
                continue
            assert array.shape == (64, 256) and int(array.min()) == int(array.max()) == 9
            reads += 1
    finally:
        stop.set()
        changer.join()
    assert reads > 0
