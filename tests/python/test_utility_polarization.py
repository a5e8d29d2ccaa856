"""Polarisation images from the 2 x 2 polariser blocks of Polarized8 and Polarized16 (90
degrees top left, 45 top right, 135 bottom left, 0 bottom right), against NumPy."""
import numpy as np
import pytest

from utility_support import make_image, pixels

RNG = np.random.default_rng(11)


def angles(raw):
    """I0, I45, I90, I135 of every whole block, as float64."""
    raw = raw[: raw.shape[0] // 2 * 2, : raw.shape[1] // 2 * 2].astype(np.float64)
    return raw[1::2, 1::2], raw[0::2, 1::2], raw[0::2, 0::2], raw[1::2, 0::2]


def stokes(raw):
    i0, i45, i90, i135 = angles(raw)
    return (i0 + i45 + i90 + i135) / 2, i0 - i90, i45 - i135


def dolp(raw):
    s0, s1, s2 = stokes(raw)
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(s0 > 0, np.minimum(np.hypot(s1, s2) / s0, 1), 0)


def aolp(raw):
    _, s1, s2 = stokes(raw)
    degrees = np.degrees(0.5 * np.arctan2(s2, s1))
    return np.where(degrees < 0, degrees + 180, degrees) % 180


def glare(raw):
    s0, s1, s2 = stokes(raw)
    return (s0 - np.hypot(s1, s2)) / 2


@pytest.fixture(params=[("Polarized8", np.uint8, "Mono8"), ("Polarized16", np.uint16, "Mono16")], ids=["8", "16"])
def polarized(ps, request):
    fmt, dtype, quadrant_format = request.param
    # An odd width and height: the last column and row belong to no whole block.
    raw = RNG.integers(0, np.iinfo(dtype).max, (9, 13), dtype=dtype)
    return raw, make_image(ps, raw, getattr(ps, "PixelFormat_" + fmt)), quadrant_format


class TestQuadrants:
    @pytest.mark.parametrize("quadrant, index", [("I0", 0), ("I45", 1), ("I90", 2), ("I135", 3)])
    def test_each_angle(self, ps, polarized, quadrant, index):
        raw, image, quadrant_format = polarized
        result = ps.ImageUtilityPolarization.ExtractPolarQuadrant(image, getattr(ps, "OSTREL_POLARIZATION_QUADRANT_" + quadrant))
        assert (result.GetWidth(), result.GetHeight(), result.GetPixelFormatName()) == (6, 4, quadrant_format)
        np.testing.assert_array_equal(result.GetNDArray(), angles(raw)[index][:4, :6])

    def test_into_a_destination(self, ps, polarized):
        raw, image, _ = polarized
        dest = ps.Image.Create()
        assert ps.ImageUtilityPolarization.ExtractPolarQuadrant(image, dest, ps.OSTREL_POLARIZATION_QUADRANT_I45) is None
        np.testing.assert_array_equal(dest.GetNDArray(), angles(raw)[1][:4, :6])

    def test_colour_sensors_give_bayer_quadrants(self, ps):
        raw = RNG.integers(0, 256, (8, 8), dtype=np.uint8)
        image = make_image(ps, raw, ps.PixelFormat_BayerRGPolarized8)
        result = ps.ImageUtilityPolarization.ExtractPolarQuadrant(image, ps.OSTREL_POLARIZATION_QUADRANT_I0)
        assert result.GetPixelFormatName() == "BayerRG8"
        np.testing.assert_array_equal(result.GetNDArray(), raw[1::2, 1::2])
        glare_reduced = ps.ImageUtilityPolarization.CreateGlareReduced(image)
        assert glare_reduced.GetPixelFormatName() == "BayerRG8"

    def test_unknown_quadrant(self, ps, polarized):
        with pytest.raises(ps.OstrelException, match="Quadrant 4 is unknown"):
            ps.ImageUtilityPolarization.ExtractPolarQuadrant(polarized[1], 4)


@pytest.mark.parametrize(
    "method, reference, tolerance",
    [
        ("CreateStokesS0", lambda raw: stokes(raw)[0], 0),
        ("CreateStokesS1", lambda raw: stokes(raw)[1], 0),
        ("CreateStokesS2", lambda raw: stokes(raw)[2], 0),
        ("CreateDolp", dolp, 1e-6),
        ("CreateAolp", aolp, 1e-4),
    ],
)
def test_float_images(ps, polarized, method, reference, tolerance):
    raw, image, _ = polarized
    result = getattr(ps.ImageUtilityPolarization, method)(image)
    assert (result.GetWidth(), result.GetHeight(), result.GetPixelFormatName()) == (6, 4, "Mono32f")
    expected = reference(raw)[:4, :6]
    np.testing.assert_allclose(pixels(result, np.float32), expected, rtol=tolerance, atol=tolerance * 180)


def test_glare_reduced_is_the_least_intensity_of_any_angle(ps, polarized):
    raw, image, quadrant_format = polarized
    result = ps.ImageUtilityPolarization.CreateGlareReduced(image)
    assert result.GetPixelFormatName() == quadrant_format
    expected = np.clip(np.floor(glare(raw)[:4, :6] + 0.5), 0, None)
    np.testing.assert_array_equal(result.GetNDArray(), expected)


@pytest.mark.parametrize(
    "block, expected_dolp, expected_aolp",
    [
        # (I90, I45 / I135, I0) as laid out on the sensor
        ([[0, 50], [50, 100]], 1.0, 0.0),  # fully polarised at 0 degrees
        ([[100, 50], [50, 0]], 1.0, 90.0),
        ([[50, 100], [0, 50]], 1.0, 45.0),
        ([[50, 0], [100, 50]], 1.0, 135.0),
        ([[60, 60], [60, 60]], 0.0, 0.0),  # unpolarised
        ([[0, 0], [0, 0]], 0.0, 0.0),  # dark: no division by zero
    ],
)
def test_known_polarisation_states(ps, block, expected_dolp, expected_aolp):
    image = make_image(ps, np.array(block, dtype=np.uint8), ps.PixelFormat_Polarized8)
    assert pixels(ps.ImageUtilityPolarization.CreateDolp(image), np.float32)[0, 0] == pytest.approx(expected_dolp)
    assert pixels(ps.ImageUtilityPolarization.CreateAolp(image), np.float32)[0, 0] == pytest.approx(expected_aolp, abs=1e-4)


class TestForms:
    def test_the_second_argument_picks_the_form(self, ps, polarized):
        raw, image, _ = polarized
        expected = aolp(raw)[:4, :6]
        np.testing.assert_allclose(pixels(ps.ImageUtilityPolarization.CreateAolp(image, 3), np.float32), expected, atol=1e-3)
        dest = ps.Image.Create()
        assert ps.ImageUtilityPolarization.CreateAolp(image, dest) is None
        np.testing.assert_allclose(pixels(dest, np.float32), expected, atol=1e-3)
        assert ps.ImageUtilityPolarization.CreateStokesS0(image, dest, 1) is None
        np.testing.assert_array_equal(pixels(dest, np.float32), stokes(raw)[0][:4, :6])

    @pytest.mark.parametrize("second, error, text", [(None, ValueError, "invalid null reference"), ("x", TypeError, "Wrong number or type")])
    def test_a_bad_second_argument(self, ps, polarized, second, error, text):
        with pytest.raises(error, match=text):
            ps.ImageUtilityPolarization.CreateDolp(polarized[1], second)

    def test_unknown_algorithm(self, ps, polarized):
        with pytest.raises(ps.OstrelException, match="Colour-processing algorithm 10 is unknown"):
            ps.ImageUtilityPolarization.CreateDolp(polarized[1], 10)


@pytest.mark.parametrize("fmt", ["Mono8", "BayerRG8", "Polarized12p", "RGB8"])
def test_formats_of_no_polarised_sensor_are_refused_by_name(ps, fmt):
    image = ps.Image.Create()
    image.ResetImage(8, 4, 0, 0, getattr(ps, "PixelFormat_" + fmt))
    with pytest.raises(ps.OstrelException, match=f"does not support {fmt}: it needs an image of a polarised sensor"):
        ps.ImageUtilityPolarization.CreateStokesS1(image)


@pytest.mark.parametrize("fmt, dtype, rgb", [("BayerRGPolarized8", np.uint8, "RGB8"), ("BayerRGPolarized16", np.uint16, "RGB16")])
@pytest.mark.parametrize(
    "method, reference",
    [("CreateStokesS0", lambda i: (i[0] + i[1] + i[2] + i[3]) / 2), ("CreateStokesS1", lambda i: i[0] - i[2]), ("CreateDolp", None)],
)
def test_colour_sensors_give_rgb_images_from_the_demosaiced_quadrants(ps, fmt, dtype, rgb, method, reference):
    # The reference demosaics each angle's Bayer quadrant with the SDK's bilinear conversion
    # (checked against OpenCV and NumPy by the conversion tests) and computes per channel.
    raw = RNG.integers(0, np.iinfo(dtype).max, (16, 12), dtype=dtype)
    image = make_image(ps, raw, getattr(ps, "PixelFormat_" + fmt))
    result = getattr(ps.ImageUtilityPolarization, method)(image, ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
    assert (result.GetWidth(), result.GetHeight(), result.GetPixelFormatName()) == (6, 8, "RGB32f")
    processor = ps.ImageProcessor()
    processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
    quadrants = [
        processor.Convert(ps.ImageUtilityPolarization.ExtractPolarQuadrant(image, q), getattr(ps, "PixelFormat_" + rgb)).GetNDArray().astype(np.float64)
        for q in range(4)
    ]
    if reference is None:
        s0 = (quadrants[0] + quadrants[1] + quadrants[2] + quadrants[3]) / 2
        with np.errstate(divide="ignore", invalid="ignore"):
            expected = np.where(s0 > 0, np.minimum(np.hypot(quadrants[0] - quadrants[2], quadrants[1] - quadrants[3]) / s0, 1), 0)
    else:
        expected = reference(quadrants)
    np.testing.assert_allclose(pixels(result, np.float32, 3), expected, rtol=1e-6, atol=1e-6)


def test_an_image_smaller_than_a_block(ps):
    image = make_image(ps, np.zeros((1, 4), np.uint8), ps.PixelFormat_Polarized8)
    with pytest.raises(ps.OstrelException, match="at least 2 x 2 pixels"):
        ps.ImageUtilityPolarization.CreateDolp(image)
