"""The simulated camera's pixel formats and scene: every format it sends is the SDK's own (the
same code, size and samples as an image made in that format), its test pattern is exact in
every format, and the scene of TestPattern Off is coloured consistently across formats."""
import numpy
import pytest

# Every format the camera sends, with how its samples are read back: "8" one byte per sample,
# "ndarray" GetNDArray as it is, "packed" through a conversion to 16 bits, "rgb"/"bgr" three
# channels, "ycbcr" Y0 Cb Y1 Cr bytes.
FORMATS = [
    ("Mono8", 8, "8"),
    ("Mono10", 10, "ndarray"),
    ("Mono10p", 10, "packed"),
    ("Mono12", 12, "ndarray"),
    ("Mono12p", 12, "packed"),
    ("Mono16", 16, "ndarray"),
    ("BayerRG8", 8, "8"),
    ("BayerGB8", 8, "8"),
    ("BayerGR8", 8, "8"),
    ("BayerBG8", 8, "8"),
    ("BayerRG12p", 12, "packed"),
    ("BayerRG16", 16, "ndarray"),
    ("RGB8", 8, "rgb"),
    ("BGR8", 8, "bgr"),
    ("YCbCr422_8", 8, "ycbcr"),
    ("Polarized8", 8, "8"),
]
WIDTH, HEIGHT = 64, 8


def fmt(ps, name):
    return getattr(ps, "PixelFormat_" + name)


def grab(ps, cam, name, pattern, frames=1):
    """frames images (released, as copies of their samples and description) of one acquisition."""
    cam.PixelFormat.SetValue(fmt(ps, name))
    cam.TestPattern.SetValue(pattern)
    cam.BeginAcquisition()
    try:
        taken = []
        for _ in range(frames):
            with cam.GetNextImage(2000) as image:
                taken.append({
                    "format": image.GetPixelFormat(),
                    "code": image.GetTLPixelFormat(),
                    "size": image.GetImageSize(),
                    "frame": image.GetFrameID(),
                    "samples": samples(ps, image, name),
                })
        return taken
    finally:
        cam.EndAcquisition()


def samples(ps, image, name):
    kind = dict((n, k) for n, _, k in FORMATS)[name]
    width, height = image.GetWidth(), image.GetHeight()
    if kind == "8":
        return numpy.frombuffer(bytes(image.GetData()), numpy.uint8)[: width * height].reshape(height, width)
    if kind == "ycbcr":
        return numpy.frombuffer(bytes(image.GetData()), numpy.uint8)[: 2 * width * height].reshape(height, width // 2, 4)
    if kind == "packed":
        wide = fmt(ps, "Mono16" if name.startswith("Mono") else "BayerRG16")
        bits = dict((n, b) for n, b, _ in FORMATS)[name]
        return ps.ImageProcessor().Convert(image, wide).GetNDArray() >> (16 - bits)
    return image.GetNDArray()


@pytest.fixture
def region(ps, cam):
    cam.Width.SetValue(WIDTH)
    cam.Height.SetValue(HEIGHT)
    cam.OffsetX.SetValue(8)
    cam.OffsetY.SetValue(2)
    return cam


def test_the_camera_offers_exactly_these_formats(ps, cam):
    entries = [ps.CEnumEntryPtr(e).GetSymbolic() for e in ps.CEnumerationPtr(cam.GetNodeMap().GetNode("PixelFormat")).GetEntries()]
    assert sorted(entries) == sorted(name for name, _, _ in FORMATS)


@pytest.mark.parametrize("name, bits, kind", FORMATS, ids=[f[0] for f in FORMATS])
def test_frames_are_the_sdk_format_and_follow_the_test_pattern(ps, region, name, bits, kind):
    cam = region
    made = ps.Image.Create()
    made.ResetImage(WIDTH, HEIGHT, 0, 0, fmt(ps, name))
    camera_code = ps.CEnumerationPtr(cam.GetNodeMap().GetNode("PixelFormat"))
    cam.PixelFormat.SetValue(fmt(ps, name))
    assert camera_code.GetIntValue() == made.GetTLPixelFormat()
    assert ps.CIntegerPtr(cam.GetNodeMap().GetNode("PayloadSize")).GetValue() == made.GetImageSize()

    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    for frame in grab(ps, cam, name, ps.TestPattern_Increment, frames=2):
        n = frame["frame"]
        assert (frame["format"], frame["code"], frame["size"]) == (fmt(ps, name), made.GetTLPixelFormat(), made.GetImageSize())
        got = frame["samples"]
        if kind in ("rgb", "bgr"):
            expected = numpy.stack([x + 8 + n, y + 2 + n, x + 8 + y + 2 + n], axis=-1) % 256
            if kind == "bgr":
                expected = expected[..., ::-1]
        elif kind == "ycbcr":
            x0 = x[:, 0::2]
            expected = numpy.stack(
                [x0 + 8 + y[:, 0::2] + 2 + n, x0 + 8 + n, x0 + 9 + y[:, 0::2] + 2 + n, y[:, 0::2] + 2 + n], axis=-1) % 256
        else:
            expected = (x + 8 + y + 2 + n) % (1 << bits)
        numpy.testing.assert_array_equal(got, expected)


def luma(rgb):
    return 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]


# Which channel of RGB each sample of a 2x2 Bayer tile takes, row by row.
BAYER = {"BayerRG8": [[0, 1], [1, 2]], "BayerGB8": [[1, 2], [0, 1]], "BayerGR8": [[1, 0], [2, 1]], "BayerBG8": [[2, 1], [1, 0]]}


@pytest.fixture
def scene(ps, cam):
    """The scene in RGB8, binned so that whole blobs fit a small frame."""
    cam.BinningHorizontal.SetValue(4)
    cam.BinningVertical.SetValue(4)
    (frame,) = grab(ps, cam, "RGB8", ps.TestPattern_Off)
    return cam, frame["samples"].astype(numpy.int32)


def test_the_scene_is_coloured(ps, scene):
    _, rgb = scene
    red_green, green_blue = numpy.abs(rgb[..., 0] - rgb[..., 1]), numpy.abs(rgb[..., 1] - rgb[..., 2])
    # A grey scene has none of these differences.
    assert red_green.max() > 30 and green_blue.max() > 30


@pytest.mark.parametrize("name", sorted(BAYER))
def test_each_bayer_sample_takes_its_filters_channel(ps, scene, name):
    cam, rgb = scene
    (frame,) = grab(ps, cam, name, ps.TestPattern_Off)
    height, width = frame["samples"].shape
    y, x = numpy.mgrid[0:height, 0:width]
    channel = numpy.array(BAYER[name])[y % 2, x % 2]
    numpy.testing.assert_array_equal(frame["samples"], numpy.take_along_axis(rgb, channel[..., None], axis=-1)[..., 0])


@pytest.mark.parametrize("name", ["BGR8", "Mono8", "Polarized8", "YCbCr422_8"])
def test_other_formats_show_the_same_scene(ps, scene, name):
    cam, rgb = scene
    (frame,) = grab(ps, cam, name, ps.TestPattern_Off)
    got = frame["samples"].astype(numpy.float64)
    if name == "BGR8":
        numpy.testing.assert_array_equal(got[..., ::-1], rgb)
    elif name in ("Mono8", "Polarized8"):
        numpy.testing.assert_allclose(got, luma(rgb), atol=1.0)
    else:
        # BT.601 full range; each pair of pixels shares the mean of their chroma.
        pairs = rgb.reshape(rgb.shape[0], -1, 2, 3).astype(numpy.float64)
        cb = 128 - 0.168736 * pairs[..., 0] - 0.331264 * pairs[..., 1] + 0.5 * pairs[..., 2]
        cr = 128 + 0.5 * pairs[..., 0] - 0.418688 * pairs[..., 1] - 0.081312 * pairs[..., 2]
        numpy.testing.assert_allclose(got[..., 0], luma(pairs[:, :, 0]), atol=1.0)
        numpy.testing.assert_allclose(got[..., 2], luma(pairs[:, :, 1]), atol=1.0)
        numpy.testing.assert_allclose(got[..., 1], cb.mean(axis=-1), atol=1.5)
        numpy.testing.assert_allclose(got[..., 3], cr.mean(axis=-1), atol=1.5)


def test_a_demosaiced_bayer_frame_keeps_the_colours(ps, scene):
    cam, rgb = scene
    cam.PixelFormat.SetValue(ps.PixelFormat_BayerRG8)
    cam.TestPattern.SetValue(ps.TestPattern_Off)
    cam.BeginAcquisition()
    try:
        with cam.GetNextImage(2000) as image:
            processor = ps.ImageProcessor()
            processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
            shown = processor.Convert(image, ps.PixelFormat_RGB8).GetNDArray().astype(numpy.int32)
    finally:
        cam.EndAcquisition()
    # Away from the border, bilinear interpolation of a smooth scene stays close to it.
    inner = (slice(2, -2), slice(2, -2))
    assert numpy.abs(shown[inner] - rgb[inner]).mean() < 4
