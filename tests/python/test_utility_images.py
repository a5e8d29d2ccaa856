"""Scaling, normalising and heat maps of images, against NumPy computations of the same."""
import numpy as np
import pytest

from utility_support import make_image, pixels

RNG = np.random.default_rng(7)


@pytest.fixture
def mono8(ps):
    return make_image(ps, RNG.integers(0, 256, (6, 10), dtype=np.uint8), ps.PixelFormat_Mono8)


def nearest_neighbour(array, factor):
    """Each result pixel takes the source pixel under its centre."""
    height, width = array.shape[:2]
    out_h, out_w = (max(1, int(np.floor(side * factor + 0.5))) for side in (height, width))
    rows = np.minimum(((np.arange(out_h) + 0.5) * height / out_h).astype(int), height - 1)
    cols = np.minimum(((np.arange(out_w) + 0.5) * width / out_w).astype(int), width - 1)
    return array[rows][:, cols]


class TestScaling:
    @pytest.mark.parametrize("factor", [2.0, 0.5, 1.0, 1.5, 0.3, 0.01])
    @pytest.mark.parametrize(
        "fmt, dtype, channels", [("Mono8", np.uint8, 1), ("Mono16", np.uint16, 1), ("RGB8", np.uint8, 3), ("BGRa8", np.uint8, 4)]
    )
    def test_nearest_neighbour(self, ps, factor, fmt, dtype, channels):
        shape = (7, 9) + ((channels,) if channels > 1 else ())
        source = RNG.integers(0, np.iinfo(dtype).max, shape, dtype=dtype)
        scaled = ps.ImageUtility.CreateScaled(
            make_image(ps, source, getattr(ps, "PixelFormat_" + fmt)), ps.OSTREL_IMAGE_SCALING_ALGORITHM_NEAREST_NEIGHBOR, factor
        )
        assert scaled.GetPixelFormatName() == fmt
        np.testing.assert_array_equal(scaled.GetNDArray(), nearest_neighbour(source, factor))

    def test_float_images_scale_too(self, ps):
        source = RNG.random((4, 6), dtype=np.float32)
        scaled = ps.ImageUtility.CreateScaled(make_image(ps, source, ps.PixelFormat_Mono32f), 0, 2.0)
        np.testing.assert_array_equal(pixels(scaled, np.float32), nearest_neighbour(source, 2.0))

    def test_into_a_destination_which_may_be_the_source(self, ps, mono8):
        expected = nearest_neighbour(mono8.GetNDArray(), 1.5)
        dest = ps.Image.Create()
        assert ps.ImageUtility.CreateScaled(mono8, dest, 0, 1.5) is None
        np.testing.assert_array_equal(dest.GetNDArray(), expected)
        ps.ImageUtility.CreateScaled(mono8, mono8, 0, 1.5)
        np.testing.assert_array_equal(mono8.GetNDArray(), expected)

    @pytest.mark.parametrize(
        "args, text",
        [
            ((1, 2.0), "Scaling algorithm 1 is unknown"),
            ((0, 0.0), "greater than 0"),
            ((0, -1.0), "greater than 0"),
            ((0, float("nan")), "greater than 0"),
            ((0, 1e9), "too large"),
        ],
    )
    def test_bad_arguments(self, ps, mono8, args, text):
        with pytest.raises(ps.OstrelException, match=text):
            ps.ImageUtility.CreateScaled(mono8, *args)

    @pytest.mark.parametrize("fmt", ["BayerRG8", "Polarized8", "Mono12p", "YCbCr422_8"])
    def test_mosaic_packed_and_subsampled_formats_are_refused_by_name(self, ps, fmt):
        image = ps.Image.Create()
        image.ResetImage(8, 4, 0, 0, getattr(ps, "PixelFormat_" + fmt))
        with pytest.raises(ps.OstrelException, match=f"Scaling does not support {fmt}") as info:
            ps.ImageUtility.CreateScaled(image, 0, 2.0)
        assert info.value.errorcode == ps.OSTREL_ERR_IM_NOT_SUPPORTED


def stretch(array, low, high, to_low, to_high):
    span = high - low
    scale = 0.0 if span == 0 else (to_high - to_low) / span
    return to_low + (array.astype(np.float64) - low) * scale


def as_samples(values, dtype, low, high):
    """Rounded half away from zero and clipped, as stored samples are."""
    values = np.clip(values, low, high)
    return (np.sign(values) * np.floor(np.abs(values) + 0.5)).astype(dtype)


class TestNormalizing:
    # source array, its format, the source range each srcDataRange selects
    @pytest.fixture
    def source(self, ps):
        array = np.array([[10, 20, 30], [40, 50, 60]], dtype=np.uint16)
        return array, make_image(ps, array, ps.PixelFormat_Mono12)

    @pytest.mark.parametrize(
        "data_range, low, high", [(0, 10, 60), (1, 0, 4095), (2, 10, 4095), (3, 0, 60)]
    )
    def test_every_source_range_onto_the_destination_format(self, ps, source, data_range, low, high):
        array, image = source
        result = ps.ImageUtility.CreateNormalized(image, ps.PixelFormat_Mono8, data_range)
        assert result.GetPixelFormatName() == "Mono8"
        expected = as_samples(stretch(array, low, high, 0, 255), np.uint8, 0, 255)
        np.testing.assert_array_equal(result.GetNDArray(), expected)

    def test_min_max_form_keeps_the_format_and_uses_the_image_range(self, ps, source):
        array, image = source
        result = ps.ImageUtility.CreateNormalized(image, 2.0, 10.0)
        assert result.GetPixelFormatName() == "Mono12"
        np.testing.assert_array_equal(result.GetNDArray(), as_samples(stretch(array, 10, 60, 2, 10), np.uint16, 0, 4095))

    def test_min_max_into_another_format_clips_to_its_limits(self, ps, source):
        array, image = source
        result = ps.ImageUtility.CreateNormalized(image, -100.0, 400.0, ps.PixelFormat_Mono8, 1)
        np.testing.assert_array_equal(
            result.GetNDArray(), as_samples(stretch(array, 0, 4095, -100, 400), np.uint8, 0, 255)
        )

    def test_reversed_target_range_inverts(self, ps, source):
        array, image = source
        result = ps.ImageUtility.CreateNormalized(image, 255.0, 0.0, ps.PixelFormat_Mono8)
        np.testing.assert_array_equal(result.GetNDArray(), as_samples(stretch(array, 10, 60, 255, 0), np.uint8, 0, 255))

    def test_float_images_normalise_to_and_from_zero_to_one(self, ps):
        dolp = np.array([[0.0, 0.25], [0.5, 1.0]], dtype=np.float32)
        image = make_image(ps, dolp, ps.PixelFormat_Mono32f)
        mono8 = ps.ImageUtility.CreateNormalized(image, ps.PixelFormat_Mono8, ps.OSTREL_SOURCE_DATA_RANGE_ABSOLUTE_DATA_RANGE)
        np.testing.assert_array_equal(mono8.GetNDArray(), [[0, 64], [128, 255]])
        back = ps.ImageUtility.CreateNormalized(mono8, ps.PixelFormat_Mono32f)
        np.testing.assert_allclose(pixels(back, np.float32), [[0, 64 / 255], [128 / 255, 1]], rtol=1e-6)

    def test_colour_images_normalise_over_all_channels(self, ps):
        rgb = RNG.integers(100, 200, (3, 4, 3), dtype=np.uint8)
        result = ps.ImageUtility.CreateNormalized(make_image(ps, rgb, ps.PixelFormat_RGB8), ps.PixelFormat_RGB16)
        expected = as_samples(stretch(rgb, rgb.min(), rgb.max(), 0, 65535), np.uint16, 0, 65535)
        np.testing.assert_array_equal(result.GetNDArray(), expected)

    def test_a_constant_image_becomes_the_bottom_of_the_target(self, ps):
        image = make_image(ps, np.full((2, 2), 77, np.uint8), ps.PixelFormat_Mono8)
        assert (ps.ImageUtility.CreateNormalized(image, 5.0, 9.0).GetNDArray() == 5).all()

    def test_destination_keeps_a_format_of_the_same_layout(self, ps, source):
        array, image = source
        dest = ps.Image.Create()
        dest.ResetImage(1, 1, 0, 0, ps.PixelFormat_Mono16)
        assert ps.ImageUtility.CreateNormalized(image, dest) is None
        assert dest.GetPixelFormatName() == "Mono16"
        np.testing.assert_array_equal(dest.GetNDArray(), as_samples(stretch(array, 10, 60, 0, 65535), np.uint16, 0, 65535))
        # A destination of another layout (RGB8) takes the source's format.
        dest.ResetImage(1, 1, 0, 0, ps.PixelFormat_RGB8)
        ps.ImageUtility.CreateNormalized(image, dest, 0.0, 100.0, ps.OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE)
        assert dest.GetPixelFormatName() == "Mono12"
        np.testing.assert_array_equal(dest.GetNDArray(), as_samples(stretch(array, 10, 60, 0, 100), np.uint16, 0, 4095))

    def test_overloads_pick_the_form_by_argument_types(self, ps, source):
        _, image = source
        assert ps.ImageUtility.CreateNormalized(image, ps.PixelFormat_Mono16).GetPixelFormatName() == "Mono16"
        assert ps.ImageUtility.CreateNormalized(image, 2.0, 10.0).GetNDArray().max() == 10

    @pytest.mark.parametrize(
        "args, text",
        [
            (("PixelFormat_RGB8",), "cannot make RGB8 from Mono12"),
            (("PixelFormat_Mono12p",), "cannot make Mono12p from Mono12"),
            (("PixelFormat_Mono8", 4), "Source data range 4 is unknown"),
        ],
    )
    def test_bad_arguments(self, ps, source, args, text):
        args = (getattr(ps, args[0]),) + args[1:]
        with pytest.raises(ps.OstrelException, match=text):
            ps.ImageUtility.CreateNormalized(source[1], *args)


STOPS = np.array(
    [[0, 0, 0], [0, 0, 255], [0, 255, 255], [0, 255, 0], [255, 255, 0], [255, 0, 0], [255, 255, 255]], float
)


def heatmap(values, low, high, low_colour, high_colour, invalid=None):
    """The colour of each value: the stops from low_colour to high_colour spread evenly over
    the range, interpolated linearly, invalid values black."""
    first, last = low_colour - 1, high_colour - 1
    direction = 1 if last >= first else -1
    stops = STOPS[first : last + direction : direction] if last != first else STOPS[[first, first]]
    t = np.clip((values.astype(np.float64) - low) / (high - low), 0, 1)
    positions = np.linspace(0, 1, len(stops))
    rgb = np.stack([np.interp(t, positions, stops[:, c]) for c in range(3)], axis=-1)
    rgb = np.floor(rgb + 0.5).astype(np.uint8)
    if invalid is not None:
        rgb[values == invalid] = 0
    return rgb


class TestHeatmap:
    @pytest.fixture(autouse=True)
    def restore_kept_settings(self, ps):
        yield
        ps.ImageUtilityHeatmap.SetHeatmapRange(0, 0)
        ps.ImageUtilityHeatmap.SetHeatmapColorGradient(ps.OSTREL_HEATMAP_COLOR_BLUE, ps.OSTREL_HEATMAP_COLOR_RED)

    @pytest.mark.parametrize(
        "low_colour, high_colour", [(2, 6), (1, 7), (6, 2), (4, 5), (3, 3)]
    )
    def test_gradients_run_through_the_stops_between(self, ps, low_colour, high_colour):
        values = np.arange(0, 256, dtype=np.uint8).reshape(16, 16)
        result = ps.ImageUtilityHeatmap.CreateHeatmap(
            make_image(ps, values, ps.PixelFormat_Mono8), 0.0, 255.0, low_colour, high_colour, False, 0
        )
        assert result.GetPixelFormatName() == "RGB8"
        np.testing.assert_array_equal(result.GetNDArray(), heatmap(values, 0, 255, low_colour, high_colour))

    def test_blue_to_red_passes_cyan_green_and_yellow_at_the_quarters(self, ps):
        values = np.array([[0, 250, 500, 750, 1000]], dtype=np.uint16)
        result = ps.ImageUtilityHeatmap.CreateHeatmap(make_image(ps, values, ps.PixelFormat_Mono16), 0.0, 1000.0, 2, 6, False, 0)
        np.testing.assert_array_equal(result.GetNDArray()[0], STOPS[1:6])

    def test_values_outside_the_range_take_the_nearer_end_and_invalid_ones_are_black(self, ps):
        values = np.array([[-5.0, 0.5, 7.0, 0.25]], dtype=np.float32)
        result = ps.ImageUtilityHeatmap.CreateHeatmap(make_image(ps, values, ps.PixelFormat_Mono32f), 0.0, 1.0, 1, 7, False, 0)
        np.testing.assert_array_equal(result.GetNDArray(), heatmap(values, 0, 1, 1, 7))
        depth = np.array([[0, 100, 200]], dtype=np.uint16)
        masked = ps.ImageUtilityHeatmap.CreateHeatmap(make_image(ps, depth, ps.PixelFormat_Coord3D_C16), 100.0, 200.0, 2, 6, True, 0)
        np.testing.assert_array_equal(masked.GetNDArray()[0], [[0, 0, 0], STOPS[1], STOPS[5]])

    def test_kept_settings_start_empty_and_are_used_until_changed(self, ps):
        values = np.arange(0, 4096, 64, dtype=np.uint16).reshape(8, 8)
        image = make_image(ps, values, ps.PixelFormat_Mono12)
        # An empty range spans the format's full range.
        ps.ImageUtilityHeatmap.SetHeatmapRange(0, 0)
        np.testing.assert_array_equal(ps.ImageUtilityHeatmap.CreateHeatmap(image).GetNDArray(), heatmap(values, 0, 4095, 2, 6))
        ps.ImageUtilityHeatmap.SetHeatmapRange(1000, 3000)
        ps.ImageUtilityHeatmap.SetHeatmapColorGradient(ps.OSTREL_HEATMAP_COLOR_BLACK, ps.OSTREL_HEATMAP_COLOR_WHITE)
        dest = ps.Image.Create()
        assert ps.ImageUtilityHeatmap.CreateHeatmap(image, dest) is None
        np.testing.assert_array_equal(dest.GetNDArray(), heatmap(values, 1000, 3000, 1, 7))

    def test_kept_range_is_passed_on_unchanged_even_reversed(self, ps):
        values = np.array([[0, 10, 20]], dtype=np.uint8)
        ps.ImageUtilityHeatmap.SetHeatmapRange(20, 0)
        result = ps.ImageUtilityHeatmap.CreateHeatmap(make_image(ps, values, ps.PixelFormat_Mono8))
        np.testing.assert_array_equal(result.GetNDArray()[0], heatmap(values, 20, 0, 2, 6)[0])
        np.testing.assert_array_equal(result.GetNDArray()[0, [0, 2]], STOPS[[5, 1]])

    @pytest.mark.parametrize(
        "call, error, text",
        [
            (lambda h: h.SetHeatmapRange(-1, 10), OverflowError, "SetHeatmapRange', argument 1 of type 'unsigned int'"),
            (lambda h: h.SetHeatmapRange(1, 2**32), OverflowError, "argument 2 of type 'unsigned int'"),
            (lambda h: h.GetHeatmapRange(0, 0), TypeError, "GetHeatmapRange', argument 1 of type 'unsigned int &'"),
            (lambda h: h.GetHeatmapRange(None, None), ValueError, "invalid null reference in method 'ImageUtilityHeatmap_GetHeatmapRange'"),
            (lambda h: h.GetHeatmapColorGradient(1, 2), TypeError, "argument 1 of type 'Ostrel::HeatmapColor &'"),
            (lambda h: h.CreateHeatmap(None), ValueError, "invalid null reference in method 'ImageUtilityHeatmap_CreateHeatmap', argument 1"),
        ],
    )
    def test_argument_errors(self, ps, call, error, text):
        with pytest.raises(error, match=text):
            call(ps.ImageUtilityHeatmap)

    def test_do_check_invalid_must_be_a_bool(self, ps):
        image = make_image(ps, np.zeros((2, 2), np.uint8), ps.PixelFormat_Mono8)
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'ImageUtilityHeatmap_CreateHeatmap'"):
            ps.ImageUtilityHeatmap.CreateHeatmap(image, 0.0, 1.0, 2, 6, 1, 0)

    @pytest.mark.parametrize("colours", [(0, 6), (2, 8)])
    def test_colours_outside_the_stops_are_refused(self, ps, colours):
        image = make_image(ps, np.zeros((2, 2), np.uint8), ps.PixelFormat_Mono8)
        with pytest.raises(ps.OstrelException, match="is no heat-map colour"):
            ps.ImageUtilityHeatmap.CreateHeatmap(image, 0.0, 1.0, *colours, False, 0)
        with pytest.raises(ps.OstrelException, match="is no heat-map colour"):
            ps.ImageUtilityHeatmap.SetHeatmapColorGradient(*colours)

    @pytest.mark.parametrize("fmt", ["RGB8", "BayerRG8", "Mono10p"])
    def test_formats_that_are_no_single_channel_are_refused_by_name(self, ps, fmt):
        image = ps.Image.Create()
        image.ResetImage(8, 2, 0, 0, getattr(ps, "PixelFormat_" + fmt))
        with pytest.raises(ps.OstrelException, match=f"A heat map cannot be made of {fmt}"):
            ps.ImageUtilityHeatmap.CreateHeatmap(image, 0.0, 1.0, 2, 6, False, 0)


@pytest.mark.parametrize(
    "call",
    [
        lambda ps, img: ps.ImageUtility.CreateScaled(img, 0, 2.0),
        lambda ps, img: ps.ImageUtility.CreateNormalized(img, ps.PixelFormat_Mono8),
        lambda ps, img: ps.ImageUtilityHeatmap.CreateHeatmap(img),
        lambda ps, img: ps.ImageUtilityPolarization.CreateDolp(img),
    ],
)
def test_empty_released_and_none_images_give_clear_errors(ps, call):
    with pytest.raises(ps.OstrelException, match="srcImage is an empty image handle"):
        call(ps, ps.ImagePtr())
    released = make_image(ps, np.zeros((4, 4), np.uint8), ps.PixelFormat_Mono8)
    released.Release()
    with pytest.raises(ps.OstrelException, match="srcImage has no data"):
        call(ps, released)
    with pytest.raises(ValueError, match="invalid null reference in method '.*', argument 1 of type 'Ostrel::ImagePtr const &'"):
        call(ps, None)


def test_an_empty_destination_handle_is_refused(ps, mono8):
    with pytest.raises(ps.OstrelException, match="destImage is an empty image handle"):
        ps.ImageUtility.CreateScaled(mono8, ps.ImagePtr(), 0, 2.0)


def test_utility_classes_can_be_instantiated_and_hold_nothing(ps, mono8):
    for cls in (ps.ImageUtility, ps.ImageUtilityHeatmap, ps.ImageUtilityPolarization, ps.ImageUtilityCCM):
        assert cls() is not None
    assert ps.ImageUtility().CreateScaled(mono8, 0, 2.0).GetWidth() == 20
