"""Per-channel statistics of images: ranges, extremes, means and histograms equal to what
NumPy counts on the same pixels."""
import numpy as np
import pytest

import convert_reference as ref

CHANNELS = ["GREY", "RED", "GREEN", "BLUE", "HUE", "SATURATION", "LIGHTNESS"]


def channel(ps, name):
    return getattr(ps, "OSTREL_STATISTICS_CHANNEL_" + name)


def create(ps, name, data, width, height):
    return ps.Image.Create(width, height, 0, 0, getattr(ps, "PixelFormat_" + name), np.ascontiguousarray(data))


@pytest.fixture
def rng():
    return np.random.default_rng(7)


def assert_matches(stats, values, bins):
    """The record describes exactly these values, counted into bins bins."""
    values = np.asarray(values).ravel()
    assert stats.num_pixel_values == bins == len(stats.histogram)
    assert (stats.range_min, stats.range_max) == (0, bins - 1)
    np.testing.assert_array_equal(stats.histogram, np.bincount(values, minlength=bins))
    assert stats.histogram.sum() == values.size
    assert (stats.pixel_value_min, stats.pixel_value_max) == (values.min(), values.max())
    assert stats.pixel_value_mean == pytest.approx(values.mean(), rel=1e-6)


@pytest.mark.parametrize(
    "name, bits, pack",
    [("Mono8", 8, None), ("Mono12", 12, None), ("Mono16", 16, None), ("Mono12p", 12, "lsb"), ("Polarized8", 8, None)],
)
def test_grey_statistics_of_grey_images(ps, rng, name, bits, pack):
    samples = rng.integers(0, 1 << bits, size=(9, 14))
    data = ref.pack_lsb(samples, bits) if pack else samples.astype(np.uint8 if bits == 8 else np.uint16)
    image = create(ps, name, data, 14, 9)
    assert_matches(image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_GREY), samples, 1 << bits)
    # A grey image has the same red, green and blue, and no colour.
    assert_matches(image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_GREEN), samples, 1 << bits)
    hue = image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_HUE)
    assert hue.num_pixel_values == 360 and hue.histogram[0] == samples.size


def test_colour_statistics_of_an_rgb_image(ps, rng):
    rgb = rng.integers(0, 256, size=(10, 12, 3)).astype(np.uint8)
    image = create(ps, "BGR8", rgb[..., ::-1], 12, 10)
    for index, name in enumerate(["RED", "GREEN", "BLUE"]):
        assert_matches(image.CalculateChannelStatistics(channel(ps, name)), rgb[..., index], 256)
    assert_matches(image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_GREY), ref.luma(rgb), 256)
    lightness = (rgb.max(axis=-1).astype(int) + rgb.min(axis=-1)) // 2
    assert_matches(image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_LIGHTNESS), lightness, 256)


@pytest.mark.parametrize(
    "rgb, hue, saturation",
    [
        ((255, 0, 0), 0, 255),
        ((255, 255, 0), 60, 255),
        ((0, 255, 0), 120, 255),
        ((0, 255, 255), 180, 255),
        ((0, 0, 255), 240, 255),
        ((255, 0, 255), 300, 255),
        ((128, 64, 64), 0, 85),  # chroma 64 over 255 - |192 - 255|
        ((90, 90, 90), 0, 0),
    ],
)
def test_hue_and_saturation_of_known_colours(ps, rgb, hue, saturation):
    image = create(ps, "RGB8", np.array([[rgb]], np.uint8), 1, 1)
    assert image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_HUE).pixel_value_max == hue
    assert image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_SATURATION).pixel_value_max == saturation


@pytest.mark.parametrize("pattern", ["RG", "GR", "GB", "BG"])
def test_bayer_colours_count_their_own_sites(ps, rng, pattern):
    mosaic = rng.integers(0, 256, size=(8, 10)).astype(np.uint8)
    image = create(ps, f"Bayer{pattern}8", mosaic, 10, 8)
    sites = ref.bayer_sites(8, 10, pattern)
    for index, name in enumerate(["RED", "GREEN", "BLUE"]):
        assert_matches(image.CalculateChannelStatistics(channel(ps, name)), mosaic[sites == index], 256)
    assert_matches(image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_GREY), mosaic, 256)
    # One hue per 2 x 2 cell.
    assert image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_HUE).histogram.sum() == 4 * 5


def test_the_histogram_is_a_private_writeable_array_that_outlives_the_image(ps):
    image = create(ps, "Mono8", np.full((4, 4), 9, np.uint8), 4, 4)
    stats = ps.ChannelStatistics(image.__deref__(), ps.OSTREL_STATISTICS_CHANNEL_GREY)
    first = stats.histogram
    assert stats.histogram is first
    assert first.dtype == np.int32 and first.flags.writeable and first.flags.c_contiguous
    image.Release()
    del image
    assert first[9] == 16
    first[9] = 0
    assert stats.histogram[9] == 0


def test_the_histogram_field_stores_any_object(ps):
    image = create(ps, "Mono8", np.zeros((2, 2), np.uint8), 2, 2)
    stats = image.CalculateChannelStatistics(ps.OSTREL_STATISTICS_CHANNEL_GREY)
    stats.histogram = [1, 2, 3]
    assert stats.histogram == [1, 2, 3]
    stats.histogram = None
    assert stats.histogram is None


@pytest.mark.parametrize(
    "make, channel_value, error",
    [
        (lambda ps: create(ps, "Mono8", np.zeros((2, 2), np.uint8), 2, 2), 7, "is not one of"),
        (lambda ps: create(ps, "Mono8", np.zeros((2, 2), np.uint8), 2, 2), -1, "is not one of"),
        (lambda ps: create(ps, "Mono32f", np.zeros((2, 2), np.float32), 2, 2), 0, "floating point"),
        (lambda ps: ps.Image.Create(), 0, "cannot be computed|no data"),
    ],
)
def test_bad_channels_and_images_are_refused(ps, make, channel_value, error):
    with pytest.raises(ps.OstrelException, match=error):
        make(ps).CalculateChannelStatistics(channel_value)


def test_none_is_refused_as_the_image(ps):
    with pytest.raises(ValueError, match="invalid null reference in method 'new_ChannelStatistics', argument 1"):
        ps.ChannelStatistics(None, 0)
