"""Pixel conversion: unpacking and packing, demosaicing and colour spaces, checked sample for
sample against NumPy references (convert_reference.py) and, where its definition is ours,
OpenCV."""
import numpy as np
import pytest

import convert_reference as ref

ALGORITHMS = {
    "NEAREST_NEIGHBOR": ref.demosaic_nearest,
    "NEAREST_NEIGHBOR_AVG": lambda m, p: ref.demosaic_nearest(m, p, average_green=True),
    "BILINEAR": ref.demosaic_bilinear,
    "HQ_LINEAR": ref.demosaic_hq_linear,
}
PATTERNS = ["RG", "GR", "GB", "BG"]


def fmt(ps, name):
    return getattr(ps, "PixelFormat_" + name)


def make_image(ps, name, width, height, data):
    """An image over the bytes of data (which it keeps alive)."""
    return ps.Image.Create(width, height, 0, 0, fmt(ps, name), np.ascontiguousarray(data))


def algorithm(ps, name):
    return getattr(ps, "OSTREL_COLOR_PROCESSING_ALGORITHM_" + name)


@pytest.fixture
def processor(ps):
    return ps.ImageProcessor()


@pytest.fixture
def rng():
    return np.random.default_rng(20261216)


# (source format, packer, bits, channels, destination, destination bits). Odd widths leave a
# partial group of samples at the end of every row.
UNPACKED = [
    ("Mono10p", "lsb", 10, 1, "Mono16", 16),
    ("Mono12p", "lsb", 12, 1, "Mono16", 16),
    ("Mono10Packed", "gev", 10, 1, "Mono16", 16),
    ("Mono12Packed", "gev", 12, 1, "Mono16", 16),
    ("BayerRG12p", "lsb", 12, 1, "BayerRG16", 16),
    ("BayerGB10p", "lsb", 10, 1, "BayerGB16", 16),
    ("BayerBG12Packed", "gev", 12, 1, "BayerBG16", 16),
    ("BayerGR10Packed", "gev", 10, 1, "BayerGR16", 16),
    ("Mono1p", "lsb", 1, 1, "Mono8", 8),
    ("Mono2p", "lsb", 2, 1, "Mono8", 8),
    ("Mono4p", "lsb", 4, 1, "Mono8", 8),
    ("Polarized10p", "lsb", 10, 1, "Mono16", 16),
    ("Polarized12p", "lsb", 12, 1, "Mono16", 16),
    ("RGB10p", "lsb", 10, 3, "RGB16", 16),
    ("RGB12p", "lsb", 12, 3, "RGB16", 16),
    ("RGBa10p", "lsb", 10, 4, "RGBa16", 16),
]


@pytest.mark.parametrize("width", [7, 16])
@pytest.mark.parametrize("source, packing, bits, channels, dest, dest_bits", UNPACKED)
def test_unpacking_is_bit_exact(ps, processor, rng, source, packing, bits, channels, dest, dest_bits, width):
    height = 5
    samples = rng.integers(0, 1 << bits, size=(height, width * channels))
    packed = ref.pack_lsb(samples, bits) if packing == "lsb" else ref.pack_gev(samples, bits)
    image = make_image(ps, source, width, height, packed)
    assert image.GetStride() == packed.shape[1]
    result = processor.Convert(image, fmt(ps, dest))
    expected = ref.scale(samples, bits, dest_bits).reshape(height, width, channels).squeeze()
    np.testing.assert_array_equal(result.GetNDArray(), expected)


# (source, destination, bits, packer): packing is the inverse of the unpacking above.
PACKED = [
    ("Mono16", "Mono12p", 12, "lsb"),
    ("Mono16", "Mono10p", 10, "lsb"),
    ("Mono16", "Mono12Packed", 12, "gev"),
    ("Mono16", "Mono10Packed", 10, "gev"),
    ("BayerRG16", "BayerRG12p", 12, "lsb"),
    ("BayerRG16", "BayerRG12Packed", 12, "gev"),
    ("Mono8", "Mono4p", 4, "lsb"),
]


@pytest.mark.parametrize("source, dest, bits, packing", PACKED)
def test_packing_matches_the_reference_layout(ps, processor, rng, source, dest, bits, packing):
    width, height = 9, 4
    src_bits = 16 if "16" in source else 8
    dtype = np.uint16 if src_bits == 16 else np.uint8
    samples = rng.integers(0, 1 << src_bits, size=(height, width)).astype(dtype)
    image = make_image(ps, source, width, height, samples)
    result = processor.Convert(image, fmt(ps, dest))
    kept = samples.astype(np.int64) >> (src_bits - bits)
    expected = ref.pack_lsb(kept, bits) if packing == "lsb" else ref.pack_gev(kept, bits)
    np.testing.assert_array_equal(result.GetData(), expected.ravel())


@pytest.mark.parametrize("size", [(11, 7), (32, 24)])
@pytest.mark.parametrize("pattern", PATTERNS)
@pytest.mark.parametrize("name", list(ALGORITHMS))
def test_demosaicing_matches_the_numpy_reference(ps, processor, rng, name, pattern, size):
    width, height = size
    processor.SetColorProcessing(algorithm(ps, name))
    for bits, dest in ((8, "RGB8"), (16, "RGB16")):
        dtype = np.uint8 if bits == 8 else np.uint16
        mosaic = rng.integers(0, 1 << bits, size=(height, width)).astype(dtype)
        image = make_image(ps, f"Bayer{pattern}{bits}", width, height, mosaic)
        result = processor.Convert(image, fmt(ps, dest))
        expected = np.clip(ALGORITHMS[name](mosaic, pattern), 0, (1 << bits) - 1)
        np.testing.assert_array_equal(result.GetNDArray(), expected, err_msg=f"{bits} bits")
        assert result.GetColorProcessing() == algorithm(ps, name)


@pytest.mark.parametrize("pattern", PATTERNS)
def test_bilinear_agrees_with_opencv_inside_the_border(ps, processor, rng, pattern):
    """OpenCV's Bayer-to-BGR conversion is bilinear interpolation too; it treats the outermost
    pixels its own way, so the comparison leaves them out."""
    cv2 = pytest.importorskip("cv2")
    # OpenCV names a pattern by the second row's first two sites.
    codes = {"RG": cv2.COLOR_BayerBG2BGR, "GR": cv2.COLOR_BayerGB2BGR, "GB": cv2.COLOR_BayerGR2BGR, "BG": cv2.COLOR_BayerRG2BGR}
    mosaic = rng.integers(0, 256, size=(48, 64)).astype(np.uint8)
    processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
    ours = processor.Convert(make_image(ps, f"Bayer{pattern}8", 64, 48, mosaic), ps.PixelFormat_BGR8).GetNDArray()
    theirs = cv2.cvtColor(mosaic, codes[pattern])
    np.testing.assert_array_equal(ours[1:-1, 1:-1], theirs[1:-1, 1:-1])


def test_every_algorithm_gives_the_same_image_on_one_thread_and_on_several(ps, processor, rng):
    mosaic = rng.integers(0, 4096, size=(150, 96)).astype(np.uint16)
    image = make_image(ps, "BayerGR12", 96, 150, mosaic)
    for value in range(1, 10):
        processor.SetColorProcessing(value)
        processor.SetNumDecompressionThreads(1)
        one = processor.Convert(image, ps.PixelFormat_BGRa8).GetNDArray()
        processor.SetNumDecompressionThreads(5)
        several = processor.Convert(image, ps.PixelFormat_BGRa8).GetNDArray()
        np.testing.assert_array_equal(one, several, err_msg=f"algorithm {value}")
        assert (one[..., 3] == 255).all()


@pytest.mark.parametrize("size", [(1, 1), (1, 5), (5, 1), (2, 2), (3, 3)])
def test_every_algorithm_handles_images_smaller_than_its_window(ps, processor, size):
    """A 5 x 5 window on a one-pixel image reads only mirrored samples of the image itself:
    a flat grey comes back flat, whatever the algorithm."""
    width, height = size
    image = make_image(ps, "BayerGB8", width, height, np.full((height, width), 77, np.uint8))
    for value in range(1, 10):
        processor.SetColorProcessing(value)
        rgb = processor.Convert(image, ps.PixelFormat_RGB8).GetNDArray()
        assert rgb.shape == (height, width, 3) and (rgb == 77).all(), f"algorithm {value}"


@pytest.mark.parametrize("name", ["EDGE_SENSING", "IPP", "DIRECTIONAL_FILTER", "RIGOROUS", "WEIGHTED_DIRECTIONAL_FILTER"])
def test_adaptive_algorithms_restore_a_sharp_edge_better_than_bilinear(ps, processor, name):
    """The edge-aware methods exist to keep edges: on a vertical black/white edge they must
    leave less false colour than bilinear interpolation does."""
    height, width = 16, 16
    scene = np.zeros((height, width, 3), np.uint8)
    scene[:, 7:] = 200
    image = make_image(ps, "BayerRG8", width, height, ref.mosaic_of(scene, "RG"))

    def false_colour(value):
        processor.SetColorProcessing(value)
        rgb = processor.Convert(image, ps.PixelFormat_RGB8).GetNDArray().astype(int)
        return np.abs(rgb - scene.astype(int)).sum()

    assert false_colour(algorithm(ps, name)) < false_colour(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)


def test_rgb_and_bgr_swap_and_keep_alpha(ps, processor, rng):
    rgba = rng.integers(0, 256, size=(6, 10, 4)).astype(np.uint8)
    image = make_image(ps, "RGBa8", 10, 6, rgba)
    np.testing.assert_array_equal(processor.Convert(image, ps.PixelFormat_BGRa8).GetNDArray(), rgba[..., [2, 1, 0, 3]])
    np.testing.assert_array_equal(processor.Convert(image, ps.PixelFormat_BGR8).GetNDArray(), rgba[..., [2, 1, 0]])
    back = processor.Convert(processor.Convert(image, ps.PixelFormat_BGR8), ps.PixelFormat_RGBa8).GetNDArray()
    np.testing.assert_array_equal(back[..., :3], rgba[..., :3])
    assert (back[..., 3] == 255).all()


@pytest.mark.parametrize("channel, name", [(0, "R8"), (1, "G8"), (2, "B8")])
def test_one_colour_formats_take_their_channel(ps, processor, rng, channel, name):
    rgb = rng.integers(0, 256, size=(3, 5, 3)).astype(np.uint8)
    result = processor.Convert(make_image(ps, "BGR8", 5, 3, rgb[..., ::-1]), fmt(ps, name)).GetNDArray()
    np.testing.assert_array_equal(result, rgb[..., channel])
    # Read back, the channel is a grey image.
    np.testing.assert_array_equal(processor.Convert(make_image(ps, name, 5, 3, result), ps.PixelFormat_Mono8).GetNDArray(), result)


def test_grey_from_colour_is_the_luma_opencv_computes(ps, processor, rng):
    cv2 = pytest.importorskip("cv2")
    rgb = rng.integers(0, 256, size=(20, 30, 3)).astype(np.uint8)
    grey = processor.Convert(make_image(ps, "RGB8", 30, 20, rgb), ps.PixelFormat_Mono8).GetNDArray()
    np.testing.assert_array_equal(grey, ref.luma(rgb))
    np.testing.assert_array_equal(grey, cv2.cvtColor(rgb, cv2.COLOR_RGB2GRAY))


@pytest.mark.parametrize(
    "source, dest, src_bits, dest_bits",
    [("Mono12", "Mono8", 12, 8), ("Mono8", "Mono16", 8, 16), ("Mono10", "RGB8", 10, 8), ("RGB16", "BGR8", 16, 8), ("RGB8", "RGB12", 8, 12)],
)
def test_bit_depth_keeps_the_most_significant_bits(ps, processor, rng, source, dest, src_bits, dest_bits):
    channels = 3 if source.startswith("RGB") else 1
    dtype = np.uint8 if src_bits == 8 else np.uint16
    samples = rng.integers(0, 1 << src_bits, size=(4, 6, channels)).astype(dtype).squeeze()
    result = processor.Convert(make_image(ps, source, 6, 4, samples), fmt(ps, dest)).GetNDArray()
    expected = ref.scale(samples, src_bits, dest_bits)
    if dest.startswith("BGR"):
        expected = expected[..., ::-1]
    elif dest.startswith("RGB") and channels == 1:
        expected = np.repeat(expected[..., None], 3, axis=-1)
    np.testing.assert_array_equal(result, expected)


# (format, order of Y, Cb, Cr in memory, matrix, bits): the 4:4:4 families.
YCBCR_444 = [
    ("YCbCr8", [0, 1, 2], "full601", 8),
    ("YCbCr8_CbYCr", [1, 0, 2], "full601", 8),
    ("YUV8_UYV", [1, 0, 2], "full601", 8),
    ("YCbCr601_8_CbYCr", [1, 0, 2], "limited601", 8),
    ("YCbCr709_8_CbYCr", [1, 0, 2], "limited709", 8),
    ("YCbCr10_CbYCr", [1, 0, 2], "full601", 10),
    ("YCbCr601_10_CbYCr", [1, 0, 2], "limited601", 10),
    ("YCbCr709_12_CbYCr", [1, 0, 2], "limited709", 12),
]


def _rgb_of_depth(bits):
    return ("RGB8", np.uint8) if bits == 8 else ("RGB16", np.uint16)


@pytest.mark.parametrize("name, order, matrix, bits", YCBCR_444)
def test_ycbcr_to_rgb_follows_the_itu_formulas(ps, processor, rng, name, order, matrix, bits):
    ycc = rng.integers(0, 1 << bits, size=(8, 12, 3))
    stored = np.empty_like(ycc)
    stored[..., order] = ycc
    image = make_image(ps, name, 12, 8, stored.astype(np.uint8 if bits == 8 else np.uint16))
    dest, _ = _rgb_of_depth(bits)
    rgb = processor.Convert(image, fmt(ps, dest)).GetNDArray()
    np.testing.assert_array_equal(rgb, ref.ycbcr_to_rgb(ycc, matrix, bits, 8 if bits == 8 else 16))


@pytest.mark.parametrize("name, order, matrix, bits", YCBCR_444)
def test_rgb_to_ycbcr_follows_the_itu_formulas(ps, processor, rng, name, order, matrix, bits):
    source, dtype = _rgb_of_depth(bits)
    source_bits = 8 if bits == 8 else 16
    rgb = rng.integers(0, 1 << source_bits, size=(8, 12, 3)).astype(dtype)
    result = processor.Convert(make_image(ps, source, 12, 8, rgb), fmt(ps, name)).GetNDArray()
    np.testing.assert_array_equal(result[..., order], ref.rgb_to_ycbcr(rgb, matrix, source_bits, bits))


# 4:2:2 and 4:1:1: the sample order of one group and the pixels it covers.
SUBSAMPLED = [
    ("YCbCr422_8", "Y Cb Y Cr", 2),
    ("YCbCr422_8_CbYCrY", "Cb Y Cr Y", 2),
    ("YUV422_8_UYVY", "Cb Y Cr Y", 2),
    ("YCbCr411_8", "Y Y Cb Y Y Cr", 4),
    ("YCbCr411_8_CbYYCrYY", "Cb Y Y Cr Y Y", 4),
]


def _subsampled_bytes(y, cb, cr, order):
    """Groups of samples in the order given, from full-resolution luma and per-group chroma."""
    height, width = y.shape
    pixels = order.count("Y")
    out = []
    for g in range(width // pixels):
        lumas = iter(range(g * pixels, (g + 1) * pixels))
        for part in order.split():
            out.append(y[:, next(lumas)] if part == "Y" else (cb if part == "Cb" else cr)[:, g])
    return np.stack(out, axis=1).astype(np.uint8)


@pytest.mark.parametrize("name, order, pixels", SUBSAMPLED)
def test_subsampled_ycbcr_repeats_chroma_over_its_group(ps, processor, rng, name, order, pixels):
    height, width = 4, 8
    y = rng.integers(0, 256, size=(height, width))
    cb = rng.integers(0, 256, size=(height, width // pixels))
    cr = rng.integers(0, 256, size=(height, width // pixels))
    image = make_image(ps, name, width, height, _subsampled_bytes(y, cb, cr, order))
    ycc = np.stack([y, np.repeat(cb, pixels, axis=1), np.repeat(cr, pixels, axis=1)], axis=-1)
    np.testing.assert_array_equal(
        processor.Convert(image, ps.PixelFormat_RGB8).GetNDArray(), ref.ycbcr_to_rgb(ycc, "full601", 8, 8)
    )
    # Grey from full-range YCbCr is its luma; and back to the same format gives the bytes back.
    np.testing.assert_array_equal(processor.Convert(image, ps.PixelFormat_Mono8).GetNDArray(), y)
    same = processor.Convert(processor.Convert(image, ps.PixelFormat_YCbCr8), fmt(ps, name))
    np.testing.assert_array_equal(same.GetData(), _subsampled_bytes(y, cb, cr, order).ravel())


def test_rgb_to_subsampled_ycbcr_averages_the_chroma_of_the_group(ps, processor, rng):
    rgb = rng.integers(0, 256, size=(2, 6, 3)).astype(np.uint8)
    ycc = ref.rgb_to_ycbcr(rgb, "full601", 8, 8)
    result = processor.Convert(make_image(ps, "RGB8", 6, 2, rgb), ps.PixelFormat_YCbCr422_8).GetData().reshape(2, 12)
    np.testing.assert_array_equal(result[:, 0::2], ycc[..., 0])
    np.testing.assert_array_equal(result[:, 1::4], (ycc[:, 0::2, 1] + ycc[:, 1::2, 1] + 1) // 2)
    np.testing.assert_array_equal(result[:, 3::4], (ycc[:, 0::2, 2] + ycc[:, 1::2, 2] + 1) // 2)


def test_planar_rgb_holds_one_plane_per_colour(ps, processor, rng):
    rgb = rng.integers(0, 256, size=(5, 7, 3)).astype(np.uint8)
    planar = processor.Convert(make_image(ps, "RGB8", 7, 5, rgb), ps.PixelFormat_RGB8_Planar)
    np.testing.assert_array_equal(planar.GetData(), np.moveaxis(rgb, -1, 0).ravel())
    np.testing.assert_array_equal(processor.Convert(planar, ps.PixelFormat_BGR8).GetNDArray(), rgb[..., ::-1])


# ---- every format the simulated camera sends, to what a program displays ----

def _camera_reference(name, samples, dest):
    """What a conversion of the camera format's samples to dest gives, by the formulas alone
    (bilinear demosaicing for the Bayer formats)."""
    bits = {"Mono10": 10, "Mono10p": 10, "Mono12": 12, "Mono12p": 12, "Mono16": 16, "BayerRG12p": 12, "BayerRG16": 16}.get(name, 8)
    if name.startswith("Bayer"):
        rgb = ref.demosaic_bilinear(samples, name[5:7])
    elif name in ("RGB8", "BGR8"):
        rgb = samples if name == "RGB8" else samples[..., ::-1]
    elif name == "YCbCr422_8":
        y, cb, cr = samples
        if dest == "Mono8":
            return y
        ycc = np.stack([y, np.repeat(cb, 2, axis=1), np.repeat(cr, 2, axis=1)], axis=-1)
        rgb = ref.ycbcr_to_rgb(ycc, "full601", 8, 8)
    else:  # grey, and Polarized8 read as grey
        grey = ref.scale(samples, bits, 8)
        return grey if dest == "Mono8" else np.repeat(grey[..., None], 3, axis=-1)
    if dest == "Mono8":
        return ref.scale(ref.luma(rgb), bits, 8)
    rgb = ref.scale(rgb, bits, 8)
    return rgb if dest == "RGB8" else rgb[..., ::-1]


def _camera_image(ps, name, rng, width, height):
    """An image of a camera format with random samples, and those samples."""
    if name == "YCbCr422_8":
        y = rng.integers(0, 256, size=(height, width))
        cb = rng.integers(0, 256, size=(height, width // 2))
        cr = rng.integers(0, 256, size=(height, width // 2))
        return make_image(ps, name, width, height, _subsampled_bytes(y, cb, cr, "Y Cb Y Cr")), (y, cb, cr)
    if name in ("RGB8", "BGR8"):
        samples = rng.integers(0, 256, size=(height, width, 3))
        return make_image(ps, name, width, height, samples.astype(np.uint8)), samples
    bits = {"Mono10": 10, "Mono10p": 10, "Mono12": 12, "Mono12p": 12, "Mono16": 16, "BayerRG12p": 12, "BayerRG16": 16}.get(name, 8)
    samples = rng.integers(0, 1 << bits, size=(height, width))
    if name.endswith("p"):
        data = ref.pack_lsb(samples, bits)
    else:
        data = samples.astype(np.uint8 if bits == 8 else np.uint16)
    return make_image(ps, name, width, height, data), samples


CAMERA_FORMATS = (
    "Mono8 Mono10 Mono10p Mono12 Mono12p Mono16 BayerRG8 BayerGB8 BayerGR8 BayerBG8 BayerRG12p BayerRG16 RGB8 BGR8 "
    "YCbCr422_8 Polarized8"
).split()


@pytest.mark.parametrize("dest", ["Mono8", "RGB8", "BGR8"])
@pytest.mark.parametrize("name", CAMERA_FORMATS)
def test_every_camera_format_converts_to_what_a_program_displays(ps, processor, rng, name, dest):
    image, samples = _camera_image(ps, name, rng, 16, 10)
    processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
    result = processor.Convert(image, fmt(ps, dest))
    assert (result.GetWidth(), result.GetHeight(), result.GetPixelFormat()) == (16, 10, fmt(ps, dest))
    np.testing.assert_array_equal(result.GetNDArray(), _camera_reference(name, samples, dest))


def test_a_simulated_camera_frame_converts_like_its_test_pattern(ps, processor, cam):
    """The camera's own frame, not one made here: Mono12p with the increment pattern."""
    cam.PixelFormat.SetValue(ps.PixelFormat_Mono12p)
    cam.TestPattern.SetValue(ps.TestPattern_Increment)
    cam.Width.SetValue(64)
    cam.Height.SetValue(32)
    offset_x, offset_y = cam.OffsetX.GetValue(), cam.OffsetY.GetValue()
    cam.BeginAcquisition()
    try:
        image = cam.GetNextImage(2000)
        mono16 = processor.Convert(image, ps.PixelFormat_Mono16)
        frame = image.GetFrameID()
        image.Release()
    finally:
        cam.EndAcquisition()
    y, x = np.mgrid[0:32, 0:64]
    expected = ((x + offset_x + y + offset_y + frame) % 4096) << 4
    np.testing.assert_array_equal(mono16.GetNDArray(), expected)
    assert mono16.GetFrameID() == frame
