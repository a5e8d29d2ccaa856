"""The ImageProcessor as a program uses it: settings, the forms of Convert and ApplyGamma,
subclassing from Python, and the errors a bad argument gets."""
import os

import numpy as np
import pytest


def mono8(ps, values):
    values = np.ascontiguousarray(values, dtype=np.uint8)
    height, width = values.shape
    return ps.Image.Create(width, height, 0, 0, ps.PixelFormat_Mono8, values)


@pytest.fixture
def processor(ps):
    return ps.ImageProcessor()


@pytest.fixture
def grey(ps):
    return mono8(ps, np.arange(48).reshape(6, 8) * 5)


def test_a_new_processor_demosaics_with_hq_linear_on_every_core(ps, processor):
    assert processor.GetColorProcessing() == ps.OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR
    assert processor.GetNumDecompressionThreads() == (os.cpu_count() or 1)


def test_settings_are_kept_and_copied(ps, processor):
    processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_EDGE_SENSING)
    processor.SetNumDecompressionThreads(3)
    copy = ps.ImageProcessor(processor)
    assert copy.GetColorProcessing() == ps.OSTREL_COLOR_PROCESSING_ALGORITHM_EDGE_SENSING
    assert copy.GetNumDecompressionThreads() == 3
    processor.SetNumDecompressionThreads(0)  # 0: the machine's cores again
    assert processor.GetNumDecompressionThreads() == (os.cpu_count() or 1)
    assert copy.GetNumDecompressionThreads() == 3


def test_the_returning_form_leaves_the_source_alone(ps, processor, grey):
    before = grey.GetNDArray()
    rgb = processor.Convert(grey, ps.PixelFormat_RGB8)
    assert rgb.GetPixelFormat() == ps.PixelFormat_RGB8
    assert grey.GetPixelFormat() == ps.PixelFormat_Mono8
    np.testing.assert_array_equal(grey.GetNDArray(), before)
    grey.Release()
    np.testing.assert_array_equal(rgb.GetNDArray()[..., 1], before)


def test_the_destination_forms_fill_the_handle(ps, processor, grey):
    dest = ps.ImagePtr()
    assert processor.Convert(grey, dest, ps.PixelFormat_BGR8) is None
    assert dest.GetPixelFormat() == ps.PixelFormat_BGR8
    gamma = ps.ImagePtr()
    assert processor.ApplyGamma(grey, gamma, 2.2) is None
    assert gamma.GetPixelFormat() == ps.PixelFormat_Mono8


def test_a_reused_destination_takes_each_result_and_keeps_its_image_when_refused(ps, processor, grey):
    dest = ps.ImagePtr()
    for fmt in (ps.PixelFormat_BGR8, ps.PixelFormat_RGB8, ps.PixelFormat_RGB8):
        processor.Convert(grey, dest, fmt)
        assert dest.GetPixelFormat() == fmt
        np.testing.assert_array_equal(dest.GetNDArray()[..., 1], grey.GetNDArray())
    kept = dest.GetNDArray()
    with pytest.raises(ps.OstrelException):
        processor.Convert(grey, dest, ps.PixelFormat_JPEGMono8)  # no conversion makes compressed data
    np.testing.assert_array_equal(dest.GetNDArray(), kept)
    # The source as its own destination.
    same = processor.Convert(grey, ps.PixelFormat_Mono8)
    processor.Convert(same, same, ps.PixelFormat_RGB8)
    np.testing.assert_array_equal(same.GetNDArray()[..., 0], grey.GetNDArray())


def test_an_image_list_converts_its_image_part(ps, processor, grey):
    images = ps.ImageList()
    images.Add(grey)
    result = processor.Convert(images, ps.PixelFormat_Mono16)
    np.testing.assert_array_equal(result.GetNDArray(), grey.GetNDArray().astype(np.uint16) << 8)
    dest = ps.ImagePtr()
    processor.Convert(images, dest, ps.PixelFormat_RGB8)
    assert dest.GetPixelFormat() == ps.PixelFormat_RGB8
    with pytest.raises(ps.OstrelException, match="empty"):
        processor.Convert(ps.ImageList(), ps.PixelFormat_Mono8)


def test_metadata_follows_the_image(ps, processor):
    data = np.zeros((4, 8), np.uint8)
    image = ps.Image.Create(8, 4, 16, 2, ps.PixelFormat_Mono8, data)
    result = processor.Convert(image, ps.PixelFormat_RGB8)
    assert (result.GetWidth(), result.GetHeight(), result.GetXOffset(), result.GetYOffset()) == (8, 4, 16, 2)
    assert result.GetColorProcessing() == ps.OSTREL_COLOR_PROCESSING_ALGORITHM_NONE


@pytest.mark.parametrize("gamma, inverse", [(2.2, False), (2.2, True), (0.5, False), (1.0, False)])
def test_apply_gamma_follows_the_power_law(ps, processor, gamma, inverse):
    values = np.arange(256, dtype=np.uint8).reshape(16, 16)
    image = mono8(ps, values)
    result = processor.ApplyGamma(image, gamma, inverse) if inverse else processor.ApplyGamma(image, gamma)
    # The SDK takes gamma as a 32-bit float.
    stored = float(np.float32(gamma))
    exponent = stored if inverse else 1.0 / stored
    expected = np.floor(255.0 * (values / 255.0) ** exponent + 0.5)
    np.testing.assert_array_equal(result.GetNDArray(), expected)
    assert result.GetNDArray()[15, 15] == 255 and result.GetNDArray()[0, 0] == 0


def test_apply_gamma_leaves_alpha_and_chroma_alone(ps, processor):
    rgba = np.full((2, 2, 4), 64, np.uint8)
    rgba[..., 3] = 7
    image = ps.Image.Create(2, 2, 0, 0, ps.PixelFormat_RGBa8, rgba)
    result = processor.ApplyGamma(image, 2.0).GetNDArray()
    assert (result[..., :3] == 128).all() and (result[..., 3] == 7).all()
    ycc = np.array([[[64, 10, 200]]], np.uint8)
    result = processor.ApplyGamma(ps.Image.Create(1, 1, 0, 0, ps.PixelFormat_YCbCr8, ycc), 2.0).GetNDArray()
    np.testing.assert_array_equal(result, [[[128, 10, 200]]])


def test_apply_gamma_works_on_packed_images(ps, processor):
    # Mono12p of two samples, 0x400 and 0xFFF: gamma 2 gives 0x800 and 0xFFF.
    packed = np.array([[0x00, 0xF4, 0xFF]], np.uint8)
    image = ps.Image.Create(2, 1, 0, 0, ps.PixelFormat_Mono12p, packed)
    result = processor.ApplyGamma(image, 2.0)
    assert result.GetPixelFormat() == ps.PixelFormat_Mono12p
    np.testing.assert_array_equal(processor.Convert(result, ps.PixelFormat_Mono16).GetNDArray(), [[0x800 << 4, 0xFFF << 4]])


# ---- subclasses ----


def test_a_python_convert_is_called_for_every_form(ps, grey):
    calls = []

    class Tracing(ps.ImageProcessor):
        def Convert(self, *args):
            calls.append(len(args))
            return ps.ImageProcessor.Convert(self, *args)

    tracing = Tracing()
    dest = ps.ImagePtr()
    # Through the interface: the SDK dispatches to the override.
    ps.IImageProcessor.Convert(tracing, grey, dest, ps.PixelFormat_RGB8)
    assert dest.GetPixelFormat() == ps.PixelFormat_RGB8
    # The SDK's destination form calls the returning one through the class.
    assert calls == [3, 2]
    images = ps.ImageList()
    images.Add(grey)
    calls.clear()
    assert ps.IImageProcessor.Convert(tracing, images, ps.PixelFormat_Mono8).GetPixelFormat() == ps.PixelFormat_Mono8
    assert calls == [2, 2]


def test_an_override_can_replace_the_result(ps, grey):
    class AlwaysBlank(ps.ImageProcessor):
        def Convert(self, *args):
            return ps.Image.Create(2, 2, 0, 0, ps.PixelFormat_Mono8, np.zeros((2, 2), np.uint8))

    result = ps.IImageProcessor.Convert(AlwaysBlank(), grey, ps.PixelFormat_RGB8)
    assert (result.GetWidth(), result.GetPixelFormat()) == (2, ps.PixelFormat_Mono8)


def test_an_override_calling_the_base_gets_the_sdk_value(ps):
    class Upcall(ps.ImageProcessor):
        def GetColorProcessing(self):
            return ps.ImageProcessor.GetColorProcessing(self) + 0

    upcall = Upcall()
    upcall.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
    assert ps.IImageProcessor.GetColorProcessing(upcall) == ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR


@pytest.mark.parametrize(
    "returned, error, text",
    [
        (None, TypeError, "in output value of type 'Ostrel::ImagePtr'"),
        ("image", TypeError, "in output value of type 'Ostrel::ImagePtr'"),
    ],
)
def test_an_override_returning_no_image_is_a_type_mismatch(ps, grey, returned, error, text):
    class Wrong(ps.ImageProcessor):
        def Convert(self, *args):
            return returned

    with pytest.raises(error, match=text):
        ps.IImageProcessor.Convert(Wrong(), grey, ps.PixelFormat_RGB8)


def test_a_list_override_returning_none_is_a_type_mismatch_too(ps):
    """None handed back for an image handle once made the SDK copy from address 0; the rule
    that refuses it serves every class Python may subclass."""

    class Empty(ps.ImageList):
        def GetByIndex(self, index):
            return None

    with pytest.raises(TypeError, match="in output value of type 'Ostrel::ImagePtr'"):
        ps.IImageList.GetByIndex(Empty(), 0)


def test_an_override_that_raises_reaches_the_caller_with_its_text(ps, grey):
    class Failing(ps.ImageProcessor):
        def Convert(self, *args):
            raise ValueError("no colour today")

    with pytest.raises(RuntimeError, match="In method 'Convert': ValueError: no colour today"):
        ps.IImageProcessor.Convert(Failing(), grey, ps.PixelFormat_RGB8)


# ---- bad arguments ----


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda ps, p, img: p.Convert(None, ps.PixelFormat_Mono8), TypeError),
        (lambda ps, p, img: p.Convert(img, None), TypeError),
        (lambda ps, p, img: p.Convert(img, None, ps.PixelFormat_Mono8), (TypeError, ValueError)),
        (lambda ps, p, img: p.ApplyGamma(None, 2.2), TypeError),
        (lambda ps, p, img: p.ApplyGamma(img, 2.2, 1), TypeError),
        (lambda ps, p, img: p.SetNumDecompressionThreads(-1), OverflowError),
        (lambda ps, p, img: ps.ImageProcessor.Convert(None, img, ps.PixelFormat_Mono8), TypeError),
    ],
)
def test_bad_arguments_get_the_argument_errors(ps, processor, grey, call, error):
    with pytest.raises(error):
        call(ps, processor, grey)


def test_an_unsupported_pair_names_both_formats_and_what_is_supported(ps, processor, grey):
    with pytest.raises(ps.OstrelException) as raised:
        processor.Convert(grey, ps.PixelFormat_BayerRG8)
    text = str(raised.value)
    assert "Mono8" in text and "BayerRG8" in text and "Supported are" in text
    assert raised.value.errorcode == ps.OSTREL_ERR_NOT_IMPLEMENTED


@pytest.mark.parametrize("dest", ["JPEGMono8", "Mono32f", "Coord3D_A8", "BiColorRGBG8"])
def test_formats_that_cannot_be_written_are_refused_with_the_reason(ps, processor, grey, dest):
    with pytest.raises(ps.OstrelException, match=f"Cannot convert Mono8 to {dest}: {dest} cannot be written, since"):
        processor.Convert(grey, getattr(ps, "PixelFormat_" + dest))


@pytest.mark.parametrize(
    "make, text",
    [
        (lambda ps: ps.Image.Create(), "no data"),
        (lambda ps: ps.ImagePtr(), "empty image handle"),
        (lambda ps: ps.Image.Create(0, 4, 0, 0, ps.PixelFormat_Mono8, np.zeros(4, np.uint8)), "nothing to convert"),
        (lambda ps: ps.Image.Create(3, 2, 0, 0, ps.PixelFormat_YCbCr422_8, np.zeros(16, np.uint8)), "multiple of 2"),
        (lambda ps: ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_JPEGMono8, np.zeros(16, np.uint8)), "compressed"),
    ],
)
def test_images_without_convertible_pixels_are_refused(ps, processor, make, text):
    with pytest.raises(ps.OstrelException, match=text):
        processor.Convert(make(ps), ps.PixelFormat_Mono8)


def test_a_released_image_is_refused_and_the_handle_stays_usable(ps, processor, grey):
    grey.Release()
    with pytest.raises(ps.OstrelException, match="no data"):
        processor.Convert(grey, ps.PixelFormat_RGB8)


@pytest.mark.parametrize("value", [0, 10, -1, 100])
def test_bayer_without_a_known_algorithm_is_refused(ps, processor, value):
    bayer = ps.Image.Create(4, 4, 0, 0, ps.PixelFormat_BayerRG8, np.zeros(16, np.uint8))
    if value == 0:
        processor.SetColorProcessing(value)
        with pytest.raises(ps.OstrelException, match="needs a colour processing algorithm"):
            processor.Convert(bayer, ps.PixelFormat_RGB8)
        # Grey and colour images need none; a Bayer image keeps its mosaic.
        assert processor.Convert(bayer, ps.PixelFormat_BayerRG16).GetPixelFormat() == ps.PixelFormat_BayerRG16
    else:
        with pytest.raises(ps.OstrelException, match="is not one of"):
            processor.SetColorProcessing(value)


@pytest.mark.parametrize("gamma", [0.0, -1.0, float("inf"), float("nan")])
def test_gamma_must_be_a_positive_number(ps, processor, grey, gamma):
    with pytest.raises(ps.OstrelException, match="Gamma must be"):
        processor.ApplyGamma(grey, gamma)


def test_get_nd_array_of_an_unshaped_format_says_how_to_convert(ps, processor):
    packed = ps.Image.Create(2, 1, 0, 0, ps.PixelFormat_BayerRG12p, np.zeros(3, np.uint8))
    with pytest.raises(ps.OstrelException) as raised:
        packed.GetNDArray()
    text = str(raised.value)
    assert "BayerRG12p" in text and "ImageProcessor().Convert" in text and "RGB8" in text and "GetData()" in text
    processor.Convert(packed, ps.PixelFormat_RGB8).GetNDArray()
