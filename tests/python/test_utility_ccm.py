"""Colour correction: the settings record, custom matrices against NumPy products, what the
built-in matrices must do, and the errors."""
import numpy as np
import pytest

from utility_support import make_image

RNG = np.random.default_rng(3)
CUSTOM = np.array([[1.5, -0.3, -0.2], [-0.2, 1.4, -0.2], [-0.1, -0.4, 1.5]])
LUMINANCE = np.array([0.2126, 0.7152, 0.0722])


def srgb(v):
    return np.where(v <= 0.0031308, 12.92 * v, 1.055 * np.power(v, 1 / 2.4) - 0.055)


def keep_hue(c):
    """Moves out-of-range colours towards the grey of their luminance until they fit."""
    c = c.copy()
    y = c @ LUMINANCE
    for idx in np.ndindex(c.shape[:-1]):
        v, lum = c[idx], y[idx]
        if lum <= 0:
            c[idx] = 0
        elif lum >= 1:
            c[idx] = 1
        else:
            t = 1.0
            for channel in v:
                if channel > 1:
                    t = min(t, (1 - lum) / (channel - lum))
                elif channel < 0:
                    t = min(t, lum / (lum - channel))
            c[idx] = lum + t * (v - lum)
    return c


def corrected(rgb, matrix, maximum, encode, hue):
    c = (rgb.astype(np.float64) / maximum) @ matrix.T
    if hue:
        c = keep_hue(c)
    c = np.clip(c, 0, 1)
    if encode:
        c = srgb(c)
    return np.floor(c * maximum + 0.5)


@pytest.fixture
def settings(ps):
    s = ps.CCMSettings()
    s.CustomCCMCode = ps.ImageUtilityCCM.EncryptColorCorrectionMatrix(" ".join(str(v) for v in CUSTOM.ravel()))
    return s


def test_new_settings_hold_the_defaults(ps):
    s = ps.CCMSettings()
    assert (s.Application, s.Type, s.Sensor, s.ColorTemperature, s.ColorSpace) == (1, 0, 2, 5, 1)
    assert not isinstance(s.CustomCCMCode, str) and "std::string" in repr(s.CustomCCMCode)


@pytest.mark.parametrize(
    "fmt, dtype, maximum, channels",
    [("RGB8", np.uint8, 255, 3), ("RGBa8", np.uint8, 255, 4), ("RGB16", np.uint16, 65535, 3), ("RGB12", np.uint16, 4095, 3)],
)
@pytest.mark.parametrize("colour_space, ccm_type", [(0, 0), (1, 0), (0, 1), (1, 1)])
def test_custom_matrix_products(ps, settings, fmt, dtype, maximum, channels, colour_space, ccm_type):
    source = RNG.integers(0, maximum + 1, (5, 7, channels)).astype(dtype)
    settings.ColorSpace, settings.Type = colour_space, ccm_type
    result = ps.ImageUtilityCCM.CreateColorCorrected(make_image(ps, source, getattr(ps, "PixelFormat_" + fmt)), settings)
    assert result.GetPixelFormatName() == fmt
    out = result.GetNDArray()
    expected = corrected(source[..., :3], CUSTOM, maximum, colour_space == 1, ccm_type == 1)
    np.testing.assert_allclose(out[..., :3], expected, atol=1)
    if channels == 4:
        np.testing.assert_array_equal(out[..., 3], source[..., 3])


def test_bgr_images_are_corrected_as_their_rgb_twins(ps, settings):
    rgb = RNG.integers(0, 256, (4, 4, 3), dtype=np.uint8)
    from_rgb = ps.ImageUtilityCCM.CreateColorCorrected(make_image(ps, rgb, ps.PixelFormat_RGB8), settings).GetNDArray()
    from_bgr = ps.ImageUtilityCCM.CreateColorCorrected(make_image(ps, rgb[..., ::-1], ps.PixelFormat_BGR8), settings).GetNDArray()
    np.testing.assert_array_equal(from_bgr[..., ::-1], from_rgb)


def test_float_images_are_taken_as_zero_to_one(ps, settings):
    settings.ColorSpace = ps.OSTREL_CCM_COLOR_SPACE_OFF
    rgb = RNG.random((3, 3, 3), dtype=np.float32)
    result = ps.ImageUtilityCCM.CreateColorCorrected(make_image(ps, rgb, ps.PixelFormat_RGB32f), settings)
    out = result.GetData().reshape(3, 3, 3)
    np.testing.assert_allclose(out, np.clip(rgb @ CUSTOM.T, 0, 1), atol=1e-6)


def test_advanced_keeps_the_hue_of_colours_the_matrix_pushes_out_of_range(ps, settings):
    settings.ColorSpace, settings.Type = ps.OSTREL_CCM_COLOR_SPACE_OFF, ps.OSTREL_CCM_TYPE_ADVANCED
    saturated = np.array([[[250, 30, 20]]], dtype=np.uint8)
    out = ps.ImageUtilityCCM.CreateColorCorrected(make_image(ps, saturated, ps.PixelFormat_RGB8), settings).GetNDArray()
    linear = saturated[0, 0] / 255 @ CUSTOM.T
    assert linear.max() > 1 and linear.min() < 0  # the case: out of range at both ends
    # Channels keep their order and their ratios about the luminance.
    result = out[0, 0] / 255
    lum = linear @ LUMINANCE
    ratios = (result - lum) / (linear - lum)
    assert np.ptp(ratios) < 0.02 and 0 < ratios[0] < 1


class TestBuiltInMatrices:
    @pytest.fixture
    def grey(self, ps):
        return make_image(ps, np.full((2, 2, 3), 100, np.uint8), ps.PixelFormat_RGB8)

    def correct(self, ps, image, **fields):
        s = ps.CCMSettings()
        s.ColorSpace = ps.OSTREL_CCM_COLOR_SPACE_OFF
        for name, value in fields.items():
            setattr(s, name, value)
        return ps.ImageUtilityCCM.CreateColorCorrected(image, s).GetNDArray()[0, 0].astype(int)

    @pytest.mark.parametrize("sensor", [0, 10, 26])
    @pytest.mark.parametrize("application", [0, 1])
    def test_without_white_balance_grey_stays_grey(self, ps, grey, sensor, application):
        out = self.correct(ps, grey, Sensor=sensor, Application=application, ColorTemperature=ps.OSTREL_CCM_COLOR_TEMP_GENERAL)
        assert np.ptp(out) <= 1 and abs(out[1] - 100) <= 1

    @pytest.mark.parametrize(
        "temperature, bluer",
        [("INCANDESCENT_2765K", True), ("HALOGEN_3188K", True), ("LED_4649K", True), ("CLOUDY_6500K", None), ("SHADE_8000K", False)],
    )
    def test_warm_light_is_balanced_by_blue_and_cool_light_by_red(self, ps, grey, temperature, bluer):
        r, g, b = self.correct(ps, grey, ColorTemperature=getattr(ps, "OSTREL_CCM_COLOR_TEMP_" + temperature))
        if bluer is None:  # daylight at 6500 K is the reference white itself
            assert max(abs(r - g), abs(b - g)) <= 2
        else:
            assert (b > g > r) if bluer else (r > g > b)

    def test_sensors_with_smaller_pixels_get_stronger_correction(self, ps):
        image = make_image(ps, np.array([[[180, 100, 60]]], np.uint8), ps.PixelFormat_RGB8)
        spread = [np.ptp(self.correct(ps, image, Sensor=s, ColorTemperature=13)) for s in (10, 2, 0)]  # 6.9, 3.45, 1.85 um
        assert spread[0] < spread[1] < spread[2]

    def test_microscopy_saturates_more_than_generic(self, ps):
        image = make_image(ps, np.array([[[180, 100, 60]]], np.uint8), ps.PixelFormat_RGB8)
        generic = self.correct(ps, image, Application=0, ColorTemperature=13)
        microscopy = self.correct(ps, image, Application=1, ColorTemperature=13)
        assert np.ptp(microscopy) > np.ptp(generic)


@pytest.mark.parametrize(
    "function, value, text",
    [
        ("ApplicationToString", 0, "Generic"),
        ("ApplicationToString", 1, "Microscopy"),
        ("TypeToString", 1, "Advanced"),
        ("SensorToString", 0, "IMX226"),
        ("SensorToString", 26, "IMX430"),
        ("ColorTemperatureToString", 5, "LED 4649K"),
        ("ColorTemperatureToString", 13, "General"),
        ("ColorSpaceToString", 1, "sRGB"),
    ],
)
def test_names(ps, function, value, text):
    assert getattr(ps.ImageUtilityCCM, function)(value) == text


@pytest.mark.parametrize("function, value", [("SensorToString", 27), ("ColorTemperatureToString", -1), ("TypeToString", 2)])
def test_values_that_name_nothing_are_refused(ps, function, value):
    with pytest.raises(ps.OstrelException, match=f"{value} is no CCM"):
        getattr(ps.ImageUtilityCCM, function)(value)


class TestCustomCodes:
    def test_a_code_carries_its_matrix(self, ps):
        code = ps.ImageUtilityCCM.EncryptColorCorrectionMatrix("[[1, 0, 0], [0, 0.5, 0], [0, 0, 2]]")
        assert isinstance(code, str) and code.startswith("ccm1:")
        s = ps.CCMSettings()
        s.CustomCCMCode, s.ColorSpace = code, 0
        image = make_image(ps, np.array([[[10, 20, 30]]], np.uint8), ps.PixelFormat_RGB8)
        np.testing.assert_array_equal(ps.ImageUtilityCCM.CreateColorCorrected(image, s).GetNDArray(), [[[10, 10, 60]]])

    @pytest.mark.parametrize("entries", ["1 2 3", "1 0 0 0 1 0 0 0 1 0", "1 0 0 0 x 0 0 0 1", "1 0 0 0 inf 0 0 0 1", ""])
    def test_entries_that_are_not_nine_numbers(self, ps, entries):
        with pytest.raises(ps.OstrelException, match="nine finite numbers"):
            ps.ImageUtilityCCM.EncryptColorCorrectionMatrix(entries)

    def test_a_changed_code_is_refused(self, ps, settings):
        image = make_image(ps, np.zeros((1, 1, 3), np.uint8), ps.PixelFormat_RGB8)
        good = ps.ImageUtilityCCM.EncryptColorCorrectionMatrix("1 0 0 0 1 0 0 0 1")
        for code in (good.replace("1,0", "2,0", 1), good[:-1], "not a code"):
            settings.CustomCCMCode = code
            with pytest.raises(ps.OstrelException, match="is not a code of a matrix, or was changed"):
                ps.ImageUtilityCCM.CreateColorCorrected(image, settings)


class TestErrors:
    @pytest.mark.parametrize("fmt", ["BayerRG8", "Mono8", "YCbCr422_8"])
    def test_formats_other_than_rgb_and_bgr_are_refused_by_name(self, ps, settings, fmt):
        image = ps.Image.Create()
        image.ResetImage(4, 2, 0, 0, getattr(ps, "PixelFormat_" + fmt))
        with pytest.raises(ps.OstrelException, match=f"Colour correction does not support {fmt}"):
            ps.ImageUtilityCCM.CreateColorCorrected(image, settings)

    def test_settings_out_of_range(self, ps):
        image = make_image(ps, np.zeros((1, 1, 3), np.uint8), ps.PixelFormat_RGB8)
        s = ps.CCMSettings()
        s.Sensor = 99
        with pytest.raises(ps.OstrelException, match="99 is no CCMSensor"):
            ps.ImageUtilityCCM.CreateColorCorrected(image, s)

    @pytest.mark.parametrize(
        "call, error, text",
        [
            (lambda ps, img, s: ps.ImageUtilityCCM.CreateColorCorrected(img, None), ValueError,
             "invalid null reference in method 'ImageUtilityCCM_CreateColorCorrected', argument 2 of type 'Ostrel::CCMSettings const &'"),
            (lambda ps, img, s: setattr(s, "Sensor", 2**31), OverflowError, "CCMSettings_Sensor_set', argument 2 of type 'Ostrel::CCMSensor'"),
            (lambda ps, img, s: setattr(s, "CustomCCMCode", 5), TypeError, "CCMSettings_CustomCCMCode_set', argument 2 of type 'std::string const &'"),
            (lambda ps, img, s: ps.ImageUtilityCCM.ColorTemperatureToString("x"), TypeError,
             "ImageUtilityCCM_ColorTemperatureToString', argument 1 of type 'Ostrel::CCMColorTemperature const &'"),
        ],
    )
    def test_argument_errors(self, ps, settings, call, error, text):
        image = make_image(ps, np.zeros((1, 1, 3), np.uint8), ps.PixelFormat_RGB8)
        with pytest.raises(error, match=text):
            call(ps, image, settings)

    def test_into_a_destination(self, ps, settings):
        rgb = RNG.integers(0, 256, (2, 3, 3), dtype=np.uint8)
        image = make_image(ps, rgb, ps.PixelFormat_RGB8)
        dest = ps.Image.Create()
        assert ps.ImageUtilityCCM.CreateColorCorrected(image, dest, settings) is None
        np.testing.assert_array_equal(dest.GetNDArray(), ps.ImageUtilityCCM.CreateColorCorrected(image, settings).GetNDArray())
