"""Image files: every lossless format round-trips bit-exact through Pillow and OpenCV in both
directions, JPEG and lossy JPEG 2000 stay within a PSNR bound, TIFF works with each
compression, each option changes what is written, the SDK's own file keeps an image list, and
bad files, bad options and failed saves give clear errors and leave nothing half-written."""
import os

import cv2
import numpy as np
import pytest
from PIL import Image as PILImage


def scene(height, width, channels, dtype, seed=7):
    """A smooth picture with some texture: compressors have work, JPEG stays faithful."""
    top = np.iinfo(dtype).max
    y, x = np.mgrid[0:height, 0:width]
    planes = [
        (np.sin(x / 9.0 + c) * 0.3 + np.cos(y / 7.0 - c) * 0.3 + 0.5 + 0.1 * np.sin((x + y) / 3.0)) * top
        for c in range(channels)
    ]
    noise = np.random.default_rng(seed).integers(-2, 3, (height, width, channels))
    pixels = np.clip(np.stack(planes, axis=-1) + noise, 0, top).astype(dtype)
    return pixels[:, :, 0] if channels == 1 else pixels


def make_image(ps, pixels, fmt):
    """An image over its own copy of the pixels, laid out in fmt's sample order."""
    pixels = np.ascontiguousarray(pixels)
    image = ps.Image.Create()
    image.ResetImage(pixels.shape[1], pixels.shape[0], 0, 0, getattr(ps, "PixelFormat_" + fmt))
    # The image's own buffer, filled through an image over the array.
    image.DeepCopy(ps.Image.Create(pixels.shape[1], pixels.shape[0], 0, 0, getattr(ps, "PixelFormat_" + fmt), pixels))
    return image


def red_first(pixels, fmt):
    """What an RGB reader gives for an image whose samples are in fmt's order."""
    return pixels[..., [2, 1, 0] + ([3] if pixels.shape[-1] == 4 else [])] if fmt.startswith("BGR") else pixels


def psnr(a, b, top=255.0):
    error = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return float("inf") if error == 0 else 10 * np.log10(top * top / error)


def read_pillow(path):
    return np.array(PILImage.open(path))


def read_opencv(path):
    pixels = cv2.imread(str(path), cv2.IMREAD_UNCHANGED)
    assert pixels is not None, f"OpenCV cannot read {path}"
    if pixels.ndim == 3:
        pixels = cv2.cvtColor(pixels, cv2.COLOR_BGR2RGB if pixels.shape[2] == 3 else cv2.COLOR_BGRA2RGBA)
    return pixels


def write_pillow(path, pixels):
    mode = {1: "I;16" if pixels.dtype == np.uint16 else "L", 3: "RGB", 4: "RGBA"}[1 if pixels.ndim == 2 else pixels.shape[2]]
    PILImage.fromarray(pixels, mode).save(path)


def write_opencv(path, pixels):
    if pixels.ndim == 3:
        pixels = cv2.cvtColor(pixels, cv2.COLOR_RGB2BGR if pixels.shape[2] == 3 else cv2.COLOR_RGBA2BGRA)
    assert cv2.imwrite(str(path), pixels), f"OpenCV cannot write {path}"


@pytest.fixture
def folder(tmp_path):
    """A folder whose listing shows anything a save left behind."""
    return tmp_path


def listing(folder):
    return sorted(p.name for p in folder.iterdir())


# (extension, pixel format, channels, sample type, oracles that read and write it bit-exact).
# Pillow keeps no 16-bit colour (it reduces RGB16 to 8 bits) and writes no 16-bit PPM; OpenCV
# reads TIFF with alpha through libtiff's RGBA path, which premultiplies the colours.
LOSSLESS = [
    (".pgm", "Mono8", 1, np.uint8, "pillow opencv"),
    (".pgm", "Mono16", 1, np.uint16, "pillow opencv"),
    (".ppm", "RGB8", 3, np.uint8, "pillow opencv"),
    (".ppm", "BGR8", 3, np.uint8, "pillow opencv"),
    (".ppm", "RGB16", 3, np.uint16, "opencv"),
    (".bmp", "Mono8", 1, np.uint8, "pillow opencv"),
    (".bmp", "RGB8", 3, np.uint8, "pillow opencv"),
    (".bmp", "BGR8", 3, np.uint8, "pillow opencv"),
    (".png", "Mono8", 1, np.uint8, "pillow opencv"),
    (".png", "Mono16", 1, np.uint16, "pillow opencv"),
    (".png", "RGB8", 3, np.uint8, "pillow opencv"),
    (".png", "BGR8", 3, np.uint8, "pillow opencv"),
    (".png", "RGB16", 3, np.uint16, "opencv"),
    (".png", "RGBa8", 4, np.uint8, "pillow opencv"),
    (".tif", "Mono8", 1, np.uint8, "pillow opencv"),
    (".tif", "Mono16", 1, np.uint16, "pillow opencv"),
    (".tif", "RGB8", 3, np.uint8, "pillow opencv"),
    (".tif", "BGR8", 3, np.uint8, "pillow opencv"),
    (".tif", "RGB16", 3, np.uint16, "opencv"),
    (".tif", "BGRa8", 4, np.uint8, "pillow"),
]
ORACLES = {"pillow": (read_pillow, write_pillow), "opencv": (read_opencv, write_opencv)}
LOSSLESS_CASES = [
    pytest.param(ext, fmt, ch, dtype, oracle, id=f"{fmt}{ext}-{oracle}")
    for ext, fmt, ch, dtype, oracles in LOSSLESS
    for oracle in oracles.split()
]


@pytest.mark.parametrize("ext, fmt, channels, dtype, oracle", LOSSLESS_CASES)
def test_lossless_files_we_write_read_the_same_in_the_oracle(ps, folder, ext, fmt, channels, dtype, oracle):
    pixels = scene(37, 53, channels, dtype)
    path = folder / ("ours" + ext)
    image = make_image(ps, pixels, fmt)
    image.Save(str(path))
    np.testing.assert_array_equal(ORACLES[oracle][0](path), red_first(pixels, fmt))
    np.testing.assert_array_equal(image.GetNDArray(), pixels)  # saving changes nothing in the image


# A file has one colour order: the oracles write red-first images only.
@pytest.mark.parametrize("ext, fmt, channels, dtype, oracle", [c for c in LOSSLESS_CASES if not c.values[1].startswith("BGR")])
def test_lossless_files_the_oracle_writes_load_the_same_in_ours(ps, folder, ext, fmt, channels, dtype, oracle):
    pixels = scene(41, 29, channels, dtype, seed=3)
    path = folder / ("theirs" + ext)
    ORACLES[oracle][1](path, pixels)
    loaded = ps.Image.Load(str(path))
    expected_format = {1: "Mono", 3: "RGB", 4: "RGBa"}[channels] + ("16" if dtype == np.uint16 else "8")
    assert loaded.GetPixelFormatName() == expected_format
    np.testing.assert_array_equal(loaded.GetNDArray(), pixels)


@pytest.mark.parametrize(
    "fmt, channels, dtype",
    [("Mono8", 1, np.uint8), ("Mono12", 1, np.uint16), ("Mono16", 1, np.uint16), ("RGB8", 3, np.uint8), ("BGR8", 3, np.uint8)],
)
def test_lossless_jpeg_2000_round_trips_through_the_oracles(ps, folder, fmt, channels, dtype):
    pixels = scene(33, 45, channels, dtype) >> (4 if fmt == "Mono12" else 0)
    option = ps.JPG2Option()
    option.quality = 100
    ours = folder / "ours.jp2"
    make_image(ps, pixels, fmt).Save(str(ours), option)
    # Pillow scales 12-bit samples to 16 bits as it reads them.
    np.testing.assert_array_equal(read_pillow(ours), red_first(pixels, fmt) << (4 if fmt == "Mono12" else 0))
    np.testing.assert_array_equal(read_opencv(ours), red_first(pixels, fmt))
    loaded = ps.Image.Load(str(ours))
    assert loaded.GetPixelFormatName() == fmt.replace("BGR", "RGB")
    np.testing.assert_array_equal(loaded.GetNDArray(), red_first(pixels, fmt))
    if fmt in ("Mono8", "Mono16", "RGB8"):
        theirs = folder / "theirs.jp2"
        PILImage.fromarray(pixels).save(theirs, irreversible=False)
        np.testing.assert_array_equal(ps.Image.Load(str(theirs)).GetNDArray(), pixels)


def test_lossy_jpeg_2000_meets_its_size_and_stays_close(ps, folder):
    pixels = scene(256, 256, 3, np.uint8)
    path = folder / "lossy.j2k"
    make_image(ps, pixels, "RGB8").Save(str(path), ps.JPG2Option())  # quality 16: 16 % of the bytes
    assert open(path, "rb").read(4) == b"\xff\x4f\xff\x51"  # .j2k: a bare codestream
    assert os.path.getsize(path) <= 0.17 * pixels.nbytes
    assert psnr(read_pillow(path), pixels) > 30
    assert psnr(ps.Image.Load(str(path)).GetNDArray(), pixels) > 30


def test_jpeg_at_the_default_quality_stays_close_both_ways(ps, folder):
    pixels = scene(240, 320, 3, np.uint8)
    ours = folder / "ours.jpg"
    make_image(ps, pixels, "BGR8").Save(str(ours))
    assert psnr(read_pillow(ours), red_first(pixels, "BGR8")) > 30
    theirs = folder / "theirs.jpg"
    PILImage.fromarray(pixels).save(theirs, quality=75)
    loaded = ps.Image.Load(str(theirs))
    assert loaded.GetPixelFormatName() == "RGB8"
    # Both decode with libjpeg-turbo's accurate integer transform.
    assert psnr(loaded.GetNDArray(), read_pillow(theirs)) > 45


@pytest.mark.parametrize("fmt, channels", [("Mono8", 1), ("RGB8", 3), ("BGR8", 3)])
def test_jpeg_cut_in_bands_decodes_as_one_encode(ps, folder, fmt, channels):
    # Large enough to be encoded in bands joined by restart markers; the odd size leaves a
    # partial MCU at the right and bottom edges.
    pixels = scene(613, 517, channels, np.uint8)
    ours = folder / "ours.jpg"
    make_image(ps, pixels, fmt).Save(str(ours))
    theirs = folder / "theirs.jpg"
    PILImage.fromarray(red_first(pixels, fmt)).save(theirs, quality=75)
    np.testing.assert_array_equal(read_pillow(ours), read_pillow(theirs))
    np.testing.assert_array_equal(read_opencv(ours), read_opencv(theirs))
    np.testing.assert_array_equal(ps.Image.Load(str(ours)).GetNDArray(), read_pillow(theirs))


def test_jpeg_options_reach_the_encoder(ps, folder):
    image = make_image(ps, scene(120, 160, 1, np.uint8), "Mono8")
    sizes = {}
    for quality, progressive in [(30, False), (95, False), (95, True)]:
        option = ps.JPEGOption()
        option.quality, option.progressive = quality, progressive
        path = folder / f"q{quality}{progressive}.jpg"
        image.Save(str(path), option)
        assert bool(PILImage.open(path).info.get("progressive")) == progressive
        sizes[quality, progressive] = os.path.getsize(path)
    assert sizes[30, False] < sizes[95, False]


TIFF_COMPRESSIONS = [
    ("NONE", "raw"),
    ("PACKBITS", "packbits"),
    ("DEFLATE", "tiff_deflate"),
    ("ADOBE_DEFLATE", "tiff_adobe_deflate"),
    ("LZW", "tiff_lzw"),
]


@pytest.mark.parametrize("method, pillow_name", TIFF_COMPRESSIONS)
def test_tiff_with_each_lossless_compression(ps, folder, method, pillow_name):
    pixels = scene(45, 61, 3, np.uint8)
    option = ps.TIFFOption()
    option.compression = getattr(ps, "OSTREL_TIFF_COMPRESS_METHOD_" + method)
    ours = folder / "ours.tif"
    image = make_image(ps, pixels, "RGB8")
    image.Save(str(ours), option)
    np.testing.assert_array_equal(image.GetNDArray(), pixels)  # the predictor works on a copy
    with PILImage.open(ours) as read:
        assert read.info["compression"] == pillow_name
        np.testing.assert_array_equal(np.array(read), pixels)
    theirs = folder / "theirs.tif"
    PILImage.fromarray(pixels).save(theirs, compression=pillow_name)
    np.testing.assert_array_equal(ps.Image.Load(str(theirs)).GetNDArray(), pixels)


@pytest.mark.parametrize("method, pillow_name", [("CCITTFAX3", "group3"), ("CCITTFAX4", "group4")])
def test_tiff_fax_compression_keeps_black_and_white(ps, folder, method, pillow_name):
    pixels = np.where(scene(50, 70, 1, np.uint8) > 128, 255, 0).astype(np.uint8)
    option = ps.TIFFOption()
    option.compression = getattr(ps, "OSTREL_TIFF_COMPRESS_METHOD_" + method)
    ours = folder / "ours.tif"
    make_image(ps, pixels, "Mono8").Save(str(ours), option)
    with PILImage.open(ours) as read:
        assert read.info["compression"] == pillow_name
        np.testing.assert_array_equal(np.array(read.convert("L")), pixels)
    theirs = folder / "theirs.tif"
    PILImage.fromarray(pixels).convert("1").save(theirs, compression=pillow_name)
    loaded = ps.Image.Load(str(theirs))
    assert loaded.GetPixelFormatName() == "Mono8"
    np.testing.assert_array_equal(loaded.GetNDArray(), pixels)
    # Grey levels would have to be thresholded away: refused, and nothing written.
    with pytest.raises(ps.OstrelException, match="black-and-white"):
        make_image(ps, scene(8, 8, 1, np.uint8), "Mono8").Save(str(folder / "grey.tif"), option)
    assert "grey.tif" not in listing(folder)


def test_tiff_jpeg_compression_is_lossy_but_close(ps, folder):
    pixels = scene(64, 96, 3, np.uint8)
    option = ps.TIFFOption()
    option.compression = ps.OSTREL_TIFF_COMPRESS_METHOD_JPEG
    path = folder / "jpeg.tif"
    make_image(ps, pixels, "RGB8").Save(str(path), option)
    with PILImage.open(path) as read:
        assert read.info["compression"] == "jpeg"
        assert psnr(np.array(read.convert("RGB")), pixels) > 30
    assert psnr(ps.Image.Load(str(path)).GetNDArray(), pixels) > 30
    with pytest.raises(ps.OstrelException, match="8-bit"):
        make_image(ps, scene(8, 8, 1, np.uint16), "Mono16").Save(str(folder / "deep.tif"), option)


def test_png_options(ps, folder):
    pixels = scene(64, 64, 1, np.uint8)
    image = make_image(ps, pixels, "Mono8")
    sizes = {}
    for level, interlaced in [(0, False), (9, False), (9, True)]:
        option = ps.PNGOption()
        option.compressionLevel, option.interlaced = level, interlaced
        path = folder / f"l{level}{interlaced}.png"
        image.Save(str(path), option)
        with PILImage.open(path) as read:
            assert read.info.get("interlace", 0) == int(interlaced)
            np.testing.assert_array_equal(np.array(read), pixels)
        np.testing.assert_array_equal(ps.Image.Load(str(path)).GetNDArray(), pixels)
        sizes[level, interlaced] = os.path.getsize(path)
    assert sizes[9, False] < sizes[0, False]


def test_twelve_bit_png_is_scaled_for_viewers_and_exact_for_us(ps, folder):
    samples = np.arange(4096, dtype=np.uint16).reshape(64, 64)
    path = folder / "deep.png"
    make_image(ps, samples, "Mono12").Save(str(path))
    # A viewer sees the full range; the sBIT chunk lets us give back the 12-bit samples.
    np.testing.assert_array_equal(read_opencv(path), (samples << 4) | (samples >> 8))
    loaded = ps.Image.Load(str(path))
    assert loaded.GetPixelFormatName() == "Mono12"
    np.testing.assert_array_equal(loaded.GetNDArray(), samples)


@pytest.mark.parametrize("option_class, fmt, channels, magic", [("PGMOption", "Mono8", 1, b"P2"), ("PPMOption", "RGB8", 3, b"P3"), ("PGMOption", "Mono16", 1, b"P2")])
def test_netpbm_text_files(ps, folder, option_class, fmt, channels, magic):
    pixels = scene(9, 11, channels, np.uint16 if fmt.endswith("16") else np.uint8)
    option = getattr(ps, option_class)()
    option.binaryFile = False
    path = folder / ("text" + (".pgm" if channels == 1 else ".ppm"))
    make_image(ps, pixels, fmt).Save(str(path), option)
    assert open(path, "rb").read(2) == magic
    np.testing.assert_array_equal(read_opencv(path), pixels)
    np.testing.assert_array_equal(ps.Image.Load(str(path)).GetNDArray(), pixels)


def test_bmp_with_a_palette(ps, folder):
    option = ps.BMPOption()
    option.indexedColor_8bit = True
    few = np.array([[0, 0, 0], [255, 0, 0], [0, 128, 255], [7, 8, 9]], np.uint8)[np.arange(60).reshape(6, 10) % 4]
    path = folder / "few.bmp"
    make_image(ps, few, "RGB8").Save(str(path), option)
    with PILImage.open(path) as read:
        assert read.mode == "P"
        np.testing.assert_array_equal(np.array(read.convert("RGB")), few)
    np.testing.assert_array_equal(ps.Image.Load(str(path)).GetNDArray(), few)
    # More than 256 colours: a fixed palette, close but not exact.
    many = scene(40, 40, 3, np.uint8)
    make_image(ps, many, "RGB8").Save(str(path), option)
    assert PILImage.open(path).mode == "P"
    assert 20 < psnr(ps.Image.Load(str(path)).GetNDArray(), many) < 60


def test_option_records_have_their_defaults(ps):
    assert (ps.PNGOption().interlaced, ps.PNGOption().compressionLevel) == (False, 6)
    assert (ps.JPEGOption().progressive, ps.JPEGOption().quality) == (False, 75)
    assert ps.JPG2Option().quality == 16
    assert ps.TIFFOption().compression == ps.OSTREL_TIFF_COMPRESS_METHOD_LZW == 7
    assert ps.PGMOption().binaryFile is True and ps.PPMOption().binaryFile is True
    assert ps.BMPOption().indexedColor_8bit is False
    with pytest.raises(TypeError):
        ps.PNGOption(1)


@pytest.mark.parametrize(
    "option_class, field, value, error, message",
    [
        ("JPEGOption", "quality", -1, OverflowError, "JPEGOption_quality_set', argument 2 of type 'unsigned int'"),
        ("JPEGOption", "quality", 2**32, OverflowError, "JPEGOption_quality_set', argument 2 of type 'unsigned int'"),
        ("PNGOption", "interlaced", 1, TypeError, "PNGOption_interlaced_set', argument 2 of type 'bool'"),
        ("PNGOption", "reserved", None, ValueError, r"invalid null reference in variable 'reserved' of type 'unsigned int \[16\]'"),
    ],
)
def test_option_fields_check_their_arguments(ps, option_class, field, value, error, message):
    with pytest.raises(error, match=message):
        setattr(getattr(ps, option_class)(), field, value)


def test_reserved_blocks_copy_all_sixteen_values(ps):
    import ctypes

    source, target = ps.TIFFOption(), ps.TIFFOption()
    # Python cannot index the block: its values are set and read through the pointer's address.
    block = (ctypes.c_uint * 16).from_address(int(source.reserved))
    block[:] = range(100, 116)
    target.reserved = source.reserved
    assert list((ctypes.c_uint * 16).from_address(int(target.reserved))) == list(range(100, 116))
    assert target.compression == ps.OSTREL_TIFF_COMPRESS_METHOD_LZW


def test_save_picks_the_form_by_the_second_argument(ps, folder):
    image = make_image(ps, scene(16, 16, 1, np.uint8), "Mono8")
    image.Save(str(folder / "code.png"), ps.OSTREL_IMAGE_FILE_FORMAT_JPEG)  # the code wins over the name
    assert open(folder / "code.png", "rb").read(3) == b"\xff\xd8\xff"
    image.Save(str(folder / "record.png"), ps.JPEGOption())
    assert open(folder / "record.png", "rb").read(3) == b"\xff\xd8\xff"
    image.__deref__().Save(str(folder / "through_the_interface.tif"))
    assert open(folder / "through_the_interface.tif", "rb").read(2) in (b"II", b"MM")
    with pytest.raises(ValueError, match="invalid null reference"):
        image.Save(str(folder / "none.png"), None)


def test_an_option_is_read_when_save_runs(ps, folder):
    option = ps.JPEGOption()
    image = make_image(ps, scene(64, 64, 1, np.uint8), "Mono8")
    option.quality = 5
    image.Save(str(folder / "low.jpg"), option)
    option.quality = 100
    image.Save(str(folder / "high.jpg"), option)
    assert os.path.getsize(folder / "low.jpg") < os.path.getsize(folder / "high.jpg")


def test_the_sdk_file_keeps_any_pixel_format_and_the_description(ps, folder):
    packed = np.arange(3 * 30, dtype=np.uint8)
    image = ps.Image.Create(20, 3, 5, 9, ps.PixelFormat_BayerRG12p, packed)
    image.Save(str(folder / "packed.osi"), ps.SIOption())
    loaded = ps.Image.Load(str(folder / "packed.osi"))
    assert (loaded.GetPixelFormatName(), loaded.GetWidth(), loaded.GetHeight(), loaded.GetXOffset(), loaded.GetYOffset()) == (
        "BayerRG12p", 20, 3, 5, 9)
    np.testing.assert_array_equal(loaded.GetData(), packed)


def test_image_lists_save_and_load_whole(ps, folder):
    images = [
        make_image(ps, scene(10, 12, 1, np.uint8), "Mono8"),
        ps.Image.Create(8, 2, 0, 0, ps.PixelFormat_Mono10p, np.arange(20, dtype=np.uint8)),
        make_image(ps, scene(5, 7, 3, np.uint16), "BGR16"),
    ]
    listed = ps.ImageList()
    for image in images:
        listed.Add(image)
    listed.Save(str(folder / "list.osi"))
    loaded = ps.ImageList.Load(str(folder / "list.osi"))
    assert len(loaded) == 3
    for original, back in zip(images, loaded):
        assert back.GetPixelFormatName() == original.GetPixelFormatName()
        np.testing.assert_array_equal(back.GetData(), original.GetData())
    with pytest.raises(ps.OstrelException, match="ImageList.Load"):
        ps.Image.Load(str(folder / "list.osi"))


@pytest.mark.parametrize(
    "fmt, ext",
    [("BayerRG8", ".png"), ("Mono12p", ".tif"), ("RGB8", ".pgm"), ("Mono8", ".ppm"), ("Mono16", ".jpg"), ("RGBa8", ".bmp"), ("YCbCr422_8", ".jp2")],
)
def test_formats_a_file_cannot_hold_are_refused_with_the_way_out(ps, folder, fmt, ext):
    image = ps.Image.Create()
    image.ResetImage(8, 4, 0, 0, getattr(ps, "PixelFormat_" + fmt))
    existing = folder / ("existing" + ext)
    existing.write_bytes(b"kept as it was")
    with pytest.raises(ps.OstrelException) as raised:
        image.Save(str(existing))
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_IM_NOT_SUPPORTED
    assert fmt in str(raised.value) and "Convert it first" in str(raised.value)
    assert existing.read_bytes() == b"kept as it was"
    assert listing(folder) == [existing.name]


def test_a_compressed_payload_is_not_read_as_pixels(ps, folder):
    payload = np.arange(100, dtype=np.uint8)  # far fewer bytes than 64 x 64 pixels
    image = ps.Image.Create(64, 64, 0, 0, ps.PixelFormat_Mono8, payload, ps.OSTREL_TLPAYLOAD_TYPE_JPEG, 100)
    with pytest.raises(ps.OstrelException, match="compressed data"):
        image.Save(str(folder / "payload.png"))
    image.Save(str(folder / "payload.osi"))
    np.testing.assert_array_equal(ps.Image.Load(str(folder / "payload.osi")).GetData(), payload)
    assert listing(folder) == ["payload.osi"]


@pytest.mark.parametrize(
    "option_class, field, value",
    [
        ("PNGOption", "compressionLevel", 10),
        ("JPEGOption", "quality", 0),
        ("JPEGOption", "quality", 101),
        ("JPG2Option", "quality", 0),
        ("JPG2Option", "quality", 101),
        ("TIFFOption", "compression", 0),
        ("TIFFOption", "compression", 9),
    ],
)
def test_option_values_out_of_range_are_refused_before_writing(ps, folder, option_class, field, value):
    option = getattr(ps, option_class)()
    setattr(option, field, value)
    with pytest.raises(ps.OstrelException, match=f"{option_class}.{field} is {value}; use"):
        make_image(ps, scene(8, 8, 1, np.uint8), "Mono8").Save(str(folder / "out.img"), option)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_PARAMETER
    assert listing(folder) == []


def test_saves_that_cannot_start_say_why(ps, folder):
    image = make_image(ps, scene(8, 8, 1, np.uint8), "Mono8")
    (folder / "a_file").write_bytes(b"")
    (folder / "a_folder.png").mkdir()
    cases = [
        (folder / "missing" / "x.png", "the folder does not exist"),
        (folder / "a_file" / "x.png", "not a folder"),
        (folder / "a_folder.png", "it is a folder"),
        (folder / "x.unknown", "from its name"),
        (folder / "no_extension", "from its name"),
    ]
    for path, reason in cases:
        with pytest.raises(ps.OstrelException, match=reason):
            image.Save(str(path))
    assert listing(folder) == ["a_file", "a_folder.png"]
    empty = ps.Image.Create()
    with pytest.raises(ps.OstrelException, match="no pixels"):
        empty.Save(str(folder / "empty.png"))
    with pytest.raises(ps.OstrelException, match="is none of the OSTREL_IMAGE_FILE_FORMAT_"):
        image.Save(str(folder / "x.png"), ps.OSTREL_IMAGE_FILE_FORMAT_FORCE_32BITS)
    with pytest.raises(ps.OstrelException, match="12-bit JPEG"):
        image.Save(str(folder / "x.jpg"), ps.OSTREL_IMAGE_FILE_FORMAT_JPEG12_C)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_NOT_IMPLEMENTED
    assert listing(folder) == ["a_file", "a_folder.png"]


@pytest.fixture
def read_only_folder(folder):
    """A folder nobody may write into: by its mode, or, since root ignores modes, by the
    immutable attribute where the file system has it."""
    import shutil
    import subprocess

    locked = folder / "locked"
    locked.mkdir()
    if os.geteuid() != 0:
        locked.chmod(0o555)
        yield locked
        locked.chmod(0o755)
        return
    chattr = shutil.which("chattr")
    if chattr is None or subprocess.run([chattr, "+i", str(locked)], capture_output=True).returncode != 0:
        pytest.skip("running as root on a file system without the immutable attribute: no folder is read-only")
    try:
        yield locked
    finally:
        subprocess.run([chattr, "-i", str(locked)], check=True)


def test_a_read_only_folder_is_refused(ps, read_only_folder):
    with pytest.raises(ps.OstrelException, match="no permission"):
        make_image(ps, scene(8, 8, 1, np.uint8), "Mono8").Save(str(read_only_folder / "x.png"))
    assert listing(read_only_folder) == []


def test_saving_over_a_file_replaces_it_whole(ps, folder):
    path = folder / "image.png"
    path.write_bytes(b"old" * 100000)
    pixels = scene(16, 16, 1, np.uint8)
    make_image(ps, pixels, "Mono8").Save(str(path))
    np.testing.assert_array_equal(read_pillow(path), pixels)
    assert listing(folder) == ["image.png"]


def test_threads_saving_one_name_leave_one_whole_image(ps, folder):
    import threading

    pictures = [scene(300, 200, 3, np.uint8, seed=s) for s in (1, 2)]
    images = [make_image(ps, p, "RGB8") for p in pictures]
    path = str(folder / "shared.png")

    def save_often(image):
        for _ in range(6):
            image.Save(path)

    threads = [threading.Thread(target=save_often, args=(images[i % 2],)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    loaded = ps.Image.Load(path).GetNDArray()
    assert any(np.array_equal(loaded, p) for p in pictures)
    assert listing(folder) == ["shared.png"]


def png_chunk(kind, data):
    import zlib

    return len(data).to_bytes(4, "big") + kind + data + zlib.crc32(kind + data).to_bytes(4, "big")


def valid_file(ext, tmp):
    path = tmp / ("valid" + ext)
    write_opencv(path, scene(64, 64, 3, np.uint8))
    return path.read_bytes()


@pytest.mark.parametrize("ext", [".png", ".jpg", ".tif", ".bmp", ".ppm", ".jp2"])
def test_truncated_files_are_refused(ps, folder, ext):
    whole = valid_file(ext, folder)
    for keep in (0.3, 0.7, 0.95):
        path = folder / ("cut" + ext)
        path.write_bytes(whole[: int(len(whole) * keep)])
        with pytest.raises(ps.OstrelException, match=str(path)):
            ps.Image.Load(str(path))


@pytest.mark.parametrize(
    "name, content, message",
    [
        ("empty.png", b"", "no image file the SDK knows"),
        ("text.png", b"hello, world", "no image file the SDK knows"),
        ("huge.pgm", b"P5\n100000 100000\n255\n" + bytes(1000), "far more than its"),
        ("huge.bmp", b"BM" + bytes(8) + (54).to_bytes(4, "little") + (40).to_bytes(4, "little")
         + (60000).to_bytes(4, "little") + (60000).to_bytes(4, "little") + (1).to_bytes(2, "little")
         + (24).to_bytes(2, "little") + bytes(24), "truncated"),
        ("huge.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", (60000).to_bytes(4, "big") * 2 + bytes([16, 6, 0, 0, 0]))
         + png_chunk(b"IDAT", bytes(100)) + png_chunk(b"IEND", b""), "far more than its"),
        ("bad_sample.pgm", b"P2\n2 1\n10\n3 11\n", "larger than the header's largest value"),
        ("data.raw", bytes(100), "raw file does not say its size"),
        ("bits.pbm", b"P4\n8 1\n\xff", "PBM"),
    ],
)
def test_bad_files_are_refused_clearly(ps, folder, name, content, message):
    (folder / name).write_bytes(content)
    with pytest.raises(ps.OstrelException, match=message):
        ps.Image.Load(str(folder / name))


def test_loads_that_cannot_start_say_why(ps, folder):
    with pytest.raises(ps.OstrelException, match="does not exist"):
        ps.Image.Load(str(folder / "missing.png"))
    with pytest.raises(ps.OstrelException, match="it is a folder"):
        ps.Image.Load(str(folder))
    with pytest.raises(ps.OstrelException, match="does not exist"):
        ps.ImageList.Load(str(folder / "missing.osi"))
    make_image(ps, scene(8, 8, 1, np.uint8), "Mono8").Save(str(folder / "a.png"))
    with pytest.raises(ps.OstrelException, match="does not start with the JPEG|neither|not a"):
        ps.Image.Load(str(folder / "a.png"), ps.OSTREL_IMAGE_FILE_FORMAT_JPEG2000)


def test_the_content_decides_the_format_when_loading(ps, folder):
    pixels = scene(8, 8, 1, np.uint8)
    make_image(ps, pixels, "Mono8").Save(str(folder / "really_a_png.jpg"), ps.PNGOption())
    np.testing.assert_array_equal(ps.Image.Load(str(folder / "really_a_png.jpg")).GetNDArray(), pixels)
