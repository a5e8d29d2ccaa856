"""Video recording: OstrelVideo writes uncompressed AVI, Motion-JPEG AVI and H.264 in AVI or MP4
files that PyAV (FFmpeg) reads back with the frames, size and frame rate that were recorded."""
import fractions
import gc
import math
import subprocess
import sys
import threading

import av
import numpy as np
import pytest

# Picture quality the lossy codecs must keep on the smooth test pictures, as the peak
# signal-to-noise ratio of the decoded frames against the images appended.
MIN_PSNR_DB = 32.0


def make_image(ps, pixel_format, pixels):
    height, width = pixels.shape[:2]
    return ps.Image.Create(width, height, 0, 0, pixel_format, np.ascontiguousarray(pixels))


# Each accepted format: its constant, the shape and type of its pixels, and its order of colour
# channels (for comparing with what FFmpeg decodes).
FORMATS = {
    "Mono8": ("PixelFormat_Mono8", 1, np.uint8, None),
    "Mono16": ("PixelFormat_Mono16", 1, np.uint16, None),
    "RGB8": ("PixelFormat_RGB8", 3, np.uint8, "rgb24"),
    "BGR8": ("PixelFormat_BGR8", 3, np.uint8, "bgr24"),
    "RGBa8": ("PixelFormat_RGBa8", 4, np.uint8, "rgba"),
    "BGRa8": ("PixelFormat_BGRa8", 4, np.uint8, "bgra"),
}


def random_frames(name, count, width, height, seed=0):
    _, channels, dtype, _ = FORMATS[name]
    shape = (height, width) if channels == 1 else (height, width, channels)
    rng = np.random.default_rng(seed)
    return [rng.integers(0, np.iinfo(dtype).max + 1, shape, dtype=dtype) for _ in range(count)]


def smooth_frames(name, count, width, height):
    """Gradients that move from frame to frame: what a lossy codec must keep well."""
    _, channels, dtype, _ = FORMATS[name]
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    frames = []
    for n in range(count):
        planes = [
            128 + 100 * np.sin((x + 3 * n) / 23.0) * np.cos(y / 31.0),
            128 + 90 * np.cos((x - 2 * n) / 41.0 + y / 17.0),
            40 + 170 * (x + y + n) / (width + height + count),
        ][: max(channels, 1) if channels != 4 else 3]
        if channels == 4:
            planes.append(np.full_like(x, 255.0))
        pixels = np.stack(planes, axis=-1) if channels > 1 else planes[0]
        if dtype == np.uint16:
            pixels = pixels * 257
        frames.append(np.clip(np.rint(pixels), 0, np.iinfo(dtype).max).astype(dtype))
    return frames


def record(ps, path, option, name, frames, close=True):
    """Records frames of pixels in the format name (a key of FORMATS) into path."""
    recorder = ps.OstrelVideo()
    recorder.Open(path if isinstance(path, (str, bytes)) else str(path), option)
    for pixels in frames:
        recorder.Append(make_image(ps, getattr(ps, FORMATS[name][0]), pixels))
    if close:
        recorder.Close()
    return recorder


class Video:
    """What PyAV finds in a file."""

    def __init__(self, path, to_format=None):
        with av.open(str(path)) as container:
            stream = container.streams.video[0]
            self.codec = stream.codec_context.name
            self.rate = stream.average_rate
            self.declared_frames = stream.frames
            self.frames = []
            for frame in container.decode(video=0):
                self.width, self.height = frame.width, frame.height
                pixels = frame.to_ndarray(format=to_format) if to_format else frame.to_ndarray()
                # Grey palette frames come with their palette.
                self.frames.append(pixels[0] if isinstance(pixels, tuple) else pixels)


def psnr(expected, actual):
    error = np.mean((expected.astype(np.float64) - actual.astype(np.float64)) ** 2)
    return math.inf if error == 0 else 10 * math.log10(255.0**2 / error)


def options(ps, kind, **fields):
    option = getattr(ps, kind)()
    for name, value in fields.items():
        setattr(option, name, value)
    return option


# ---------------------------------------------------------------------------------------------
# Option records


@pytest.mark.parametrize(
    "kind, expected",
    [
        ("AVIOption", {"frameRate": 15.0, "width": 0, "height": 0}),
        ("MJPGOption", {"frameRate": 15.0, "quality": 75, "width": 0, "height": 0}),
        ("H264Option", {"frameRate": 15.0, "width": 0, "height": 0, "bitrate": 1000000, "useMP4": False, "crf": 23}),
    ],
)
def test_new_option_records_hold_the_defaults(ps, kind, expected):
    option = getattr(ps, kind)()
    assert {name: getattr(option, name) for name in expected} == expected
    assert {name: type(getattr(option, name)) for name in expected} == {name: type(v) for name, v in expected.items()}


@pytest.mark.parametrize(
    "kind, field, value, error, message",
    [
        ("H264Option", "useMP4", 1, TypeError, "in method 'H264Option_useMP4_set', argument 2 of type 'bool'"),
        ("MJPGOption", "quality", -1, OverflowError, "in method 'MJPGOption_quality_set', argument 2 of type 'unsigned int'"),
        ("H264Option", "bitrate", 2**32, OverflowError, "in method 'H264Option_bitrate_set', argument 2 of type 'unsigned int'"),
        ("AVIOption", "width", 2.0, TypeError, "in method 'AVIOption_width_set', argument 2 of type 'unsigned int'"),
        ("AVIOption", "frameRate", "15", TypeError, "in method 'AVIOption_frameRate_set', argument 2 of type 'float'"),
        ("MJPGOption", "frameRate", 1e39, OverflowError, "in method 'MJPGOption_frameRate_set', argument 2 of type 'float'"),
        ("AVIOption", "reserved", None, ValueError, "invalid null reference in variable 'reserved' of type 'unsigned int [192]'"),
        ("H264Option", "reserved", None, ValueError, "invalid null reference in variable 'reserved' of type 'unsigned int [256]'"),
    ],
)
def test_option_fields_refuse_values_of_the_wrong_type_or_range(ps, kind, field, value, error, message):
    option = getattr(ps, kind)()
    with pytest.raises(error) as info:
        setattr(option, field, value)
    assert str(info.value) == message


@pytest.mark.parametrize("source", ["AVIOption", "MJPGOption", "H264Option"])
@pytest.mark.parametrize("target", ["AVIOption", "MJPGOption", "H264Option"])
def test_a_reserved_array_is_set_from_any_records(ps, source, target):
    # The copy takes as many elements as the target holds, from a source that may hold fewer:
    # it must stay inside the source record (the sanitizer build sees a read past it).
    record, other = getattr(ps, target)(), getattr(ps, source)()
    record.reserved = other.reserved
    del other
    gc.collect()
    assert record.frameRate == 15.0


def test_option_fields_keep_what_is_written(ps):
    option = options(ps, "H264Option", frameRate=29.97, width=640, height=480, bitrate=0, useMP4=True, crf=51)
    assert (option.frameRate, option.width, option.height, option.bitrate, option.useMP4, option.crf) == (
        pytest.approx(29.97), 640, 480, 0, True, 51)


# ---------------------------------------------------------------------------------------------
# Opening


def test_open_picks_the_form_by_the_option_record(ps, tmp_path):
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "a.avi"), ps.MJPGOption())
    recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((8, 8), np.uint8)))
    recorder.Close()
    assert Video(tmp_path / "a.avi").codec == "mjpeg"


def test_open_with_no_option_record_lists_the_three_forms(ps, tmp_path):
    with pytest.raises(TypeError) as info:
        ps.OstrelVideo().Open(str(tmp_path / "a.avi"), 5)
    assert str(info.value) == (
        "Wrong number or type of arguments for overloaded function 'OstrelVideo_Open'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::Video::OstrelVideo::Open(char const *,Ostrel::Video::AVIOption &)\n"
        "    Ostrel::Video::OstrelVideo::Open(char const *,Ostrel::Video::MJPGOption &)\n"
        "    Ostrel::Video::OstrelVideo::Open(char const *,Ostrel::Video::H264Option &)\n")


def test_open_with_none_is_a_null_reference(ps, tmp_path):
    with pytest.raises(ValueError, match=r"^invalid null reference in method 'OstrelVideo_Open', argument 3 of type"):
        ps.OstrelVideo().Open(str(tmp_path / "a.avi"), None)


@pytest.mark.parametrize(
    "kind, fields, name, phrase",
    [
        ("AVIOption", {"frameRate": 0.0}, "a.avi", "AVIOption.frameRate is 0: it goes from 0.001 to 100000"),
        ("MJPGOption", {"frameRate": -5.0}, "a.avi", "MJPGOption.frameRate is -5:"),
        ("H264Option", {"frameRate": 1e-6}, "a.avi", "H264Option.frameRate is 1e-06:"),
        ("H264Option", {"frameRate": float("nan")}, "a.avi", "H264Option.frameRate is nan:"),
        ("AVIOption", {"frameRate": float("inf")}, "a.avi", "AVIOption.frameRate is inf:"),
        ("AVIOption", {"frameRate": 100000.5}, "a.avi", "AVIOption.frameRate is 100000.5:"),
        ("MJPGOption", {"quality": 0}, "a.avi", "MJPGOption.quality is 0: JPEG quality goes from 1"),
        ("MJPGOption", {"quality": 101}, "a.avi", "MJPGOption.quality is 101"),
        ("H264Option", {"crf": 52}, "a.avi", "H264Option.crf is 52: the constant rate factor goes from 0"),
        ("AVIOption", {"width": 640}, "a.avi", "AVIOption sets width but not height"),
        ("H264Option", {"height": 480}, "a.avi", "H264Option sets height but not width"),
        ("H264Option", {"width": 641, "height": 480}, "a.avi", "needs an even width and height, and 641x480 is not"),
        ("MJPGOption", {"width": 20000, "height": 10}, "a.avi", "width and height go from 1 to 16384"),
        ("AVIOption", {}, "a.MP4", "ends in .mp4, but the options ask for an AVI file"),
        ("H264Option", {"useMP4": True}, "a.avi", "ends in .avi, but the options ask for an MP4 file"),
        ("AVIOption", {}, "", "needs a name"),
    ],
)
def test_bad_options_fail_at_open_and_leave_no_file(ps, tmp_path, kind, fields, name, phrase):
    recorder = ps.OstrelVideo()
    with pytest.raises(ps.OstrelException) as info:
        recorder.Open(str(tmp_path / name) if name else "", options(ps, kind, **fields))
    assert phrase in str(info.value)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_PARAMETER
    assert list(tmp_path.iterdir()) == []
    # The recorder is still closed and opens with good options.
    recorder.Open(str(tmp_path / "good.avi"), ps.AVIOption())
    recorder.Close()


@pytest.mark.parametrize("where", ["missing folder", "a folder"])
def test_a_path_that_cannot_be_written_fails_at_open(ps, tmp_path, where):
    path = tmp_path / "missing" / "a.avi"
    if where == "a folder":
        path = tmp_path / "a.avi"
        path.mkdir()
    with pytest.raises(ps.OstrelException, match="Could not create the video file") as info:
        ps.OstrelVideo().Open(str(path), ps.AVIOption())
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_IO
    assert str(path) in str(info.value)
    assert not path.is_file()


@pytest.mark.parametrize("as_bytes", [False, True])
def test_a_file_name_is_utf8_text_or_bytes(ps, tmp_path, as_bytes):
    path = str(tmp_path / "rätt.avi")
    record(ps, path.encode() if as_bytes else path, ps.AVIOption(), "Mono8", random_frames("Mono8", 2, 8, 8))
    assert [p.name for p in tmp_path.iterdir()] == ["rätt.avi"]


@pytest.mark.parametrize("name, error", [("a\0b.avi", ValueError), (b"a\0b.avi", ValueError), (5, TypeError)])
def test_a_file_name_that_names_no_file_is_refused(ps, tmp_path, monkeypatch, name, error):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error, match="in method 'OstrelVideo_Open', argument 2 of type 'char const \\*'|"
                                     "Wrong number or type of arguments"):
        ps.OstrelVideo().Open(name, ps.AVIOption())
    assert list(tmp_path.iterdir()) == []


def test_a_name_is_a_file_name_not_an_ffmpeg_protocol(ps, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    record(ps, "pipe:1", ps.AVIOption(), "Mono8", random_frames("Mono8", 2, 8, 8))
    assert len(Video(tmp_path / "pipe:1").frames) == 2


# ---------------------------------------------------------------------------------------------
# What the files hold


@pytest.mark.parametrize("name", ["Mono8", "RGB8", "BGR8", "RGBa8", "BGRa8"])
def test_uncompressed_frames_are_bit_exact(ps, tmp_path, name):
    # An odd width: bitmap rows in the file are padded to four bytes, the images' are not.
    frames = random_frames(name, 4, 37, 11)
    record(ps, tmp_path / "raw.avi", ps.AVIOption(), name, frames)
    colours = FORMATS[name][3]
    video = Video(tmp_path / "raw.avi", to_format=colours)
    assert video.codec == "rawvideo"
    assert len(video.frames) == 4
    for expected, actual in zip(frames, video.frames):
        np.testing.assert_array_equal(actual, expected)


def test_uncompressed_mono16_keeps_the_high_byte(ps, tmp_path):
    frames = random_frames("Mono16", 2, 16, 8)
    record(ps, tmp_path / "raw16.avi", ps.AVIOption(), "Mono16", frames)
    video = Video(tmp_path / "raw16.avi")
    for expected, actual in zip(frames, video.frames):
        assert np.abs(actual.astype(int) - (expected >> 8).astype(int)).max() <= 1


@pytest.mark.parametrize(
    "kind, fields, name, suffix, codec",
    [
        ("MJPGOption", {}, "RGB8", ".avi", "mjpeg"),
        ("MJPGOption", {}, "Mono8", ".avi", "mjpeg"),
        ("MJPGOption", {}, "BGRa8", ".avi", "mjpeg"),
        ("MJPGOption", {}, "Mono16", ".avi", "mjpeg"),
        ("H264Option", {}, "BGR8", ".avi", "h264"),
        ("H264Option", {"useMP4": True}, "RGB8", ".mp4", "h264"),
        ("H264Option", {"useMP4": True}, "Mono8", ".mp4", "h264"),
        ("H264Option", {"useMP4": True, "bitrate": 0}, "RGBa8", ".mp4", "h264"),
    ],
)
def test_compressed_frames_stay_close_to_the_images(ps, tmp_path, kind, fields, name, suffix, codec):
    frames = smooth_frames(name, 12, 160, 120)
    path = tmp_path / ("video" + suffix)
    record(ps, path, options(ps, kind, **fields), name, frames)
    colours = FORMATS[name][3]
    video = Video(path, to_format="rgb24" if colours else "gray")
    assert (video.codec, len(video.frames), video.width, video.height) == (codec, 12, 160, 120)
    for expected, actual in zip(frames, video.frames):
        if colours:
            expected = expected[..., :3] if colours.startswith("rgb") else expected[..., 2::-1]
        elif expected.dtype == np.uint16:
            expected = expected >> 8
        assert psnr(expected, actual) >= MIN_PSNR_DB


@pytest.mark.parametrize(
    "kind, fields",
    [("AVIOption", {}), ("MJPGOption", {}), ("H264Option", {}), ("H264Option", {"useMP4": True})],
)
@pytest.mark.parametrize(
    "frame_rate, expected",
    [
        (15.0, fractions.Fraction(15)),
        (29.97, fractions.Fraction(2997, 100)),
        (7.5, fractions.Fraction(15, 2)),
        (120.0, fractions.Fraction(120)),
        (0.001, fractions.Fraction(1, 1000)),
    ],
)
def test_the_file_plays_at_the_frame_rate_asked_for(ps, tmp_path, kind, fields, frame_rate, expected):
    path = tmp_path / ("v.mp4" if fields.get("useMP4") else "v.avi")
    record(ps, path, options(ps, kind, frameRate=frame_rate, **fields), "Mono8",
           smooth_frames("Mono8", 5, 64, 48))
    video = Video(path)
    assert video.rate == expected
    assert (video.declared_frames, len(video.frames)) == (5, 5)


def test_jpeg_quality_trades_size_for_picture(ps, tmp_path):
    frames = smooth_frames("RGB8", 3, 320, 240)
    found = {}
    for quality in (20, 95):
        path = tmp_path / f"q{quality}.avi"
        record(ps, path, options(ps, "MJPGOption", quality=quality), "RGB8", frames)
        video = Video(path, to_format="rgb24")
        found[quality] = (path.stat().st_size, min(psnr(e, a) for e, a in zip(frames, video.frames)))
    assert found[95][0] > 2 * found[20][0]
    assert found[95][1] > found[20][1] + 3


def test_crf_trades_size_for_picture_and_the_bitrate_caps_it(ps, tmp_path):
    frames = random_frames("Mono8", 30, 160, 120, seed=4)  # noise: as many bits as allowed
    sizes = {}
    for name, fields in {"crf 10": {"crf": 10, "bitrate": 0}, "crf 40": {"crf": 40, "bitrate": 0},
                         "crf 10 at 100 kbit/s": {"crf": 10, "bitrate": 100000}}.items():
        path = tmp_path / "v.mp4"
        record(ps, path, options(ps, "H264Option", useMP4=True, frameRate=30.0, **fields), "Mono8", frames)
        sizes[name] = path.stat().st_size
    assert sizes["crf 10"] > 3 * sizes["crf 40"]
    # One second of video at 100 kbit/s, give or take the rate buffer and the container.
    assert sizes["crf 10 at 100 kbit/s"] < 100000 / 8 * 3 + 4096


# ---------------------------------------------------------------------------------------------
# Sizes and colours of the images


def test_the_first_image_sets_the_size_and_others_are_refused(ps, tmp_path):
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.MJPGOption())
    recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((48, 64), np.uint8)))
    with pytest.raises(ps.OstrelException, match="The image is 32x48 pixels, but the video is 64x48") as info:
        recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((48, 32), np.uint8)))
    assert "set the option record's width and height" in str(info.value)
    # A refused image ends nothing: the recording goes on.
    recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((48, 64), np.uint8)))
    recorder.Close()
    video = Video(tmp_path / "v.avi")
    assert (len(video.frames), video.width, video.height) == (2, 64, 48)


@pytest.mark.parametrize("kind", ["AVIOption", "MJPGOption", "H264Option"])
def test_a_size_in_the_options_scales_every_image_to_it(ps, tmp_path, kind):
    frames = smooth_frames("RGB8", 1, 320, 240) + smooth_frames("RGB8", 1, 100, 50)
    record(ps, tmp_path / "v.avi", options(ps, kind, width=160, height=120), "RGB8", frames)
    video = Video(tmp_path / "v.avi", to_format="rgb24")
    assert (len(video.frames), video.width, video.height) == (2, 160, 120)
    halved = frames[0].reshape(120, 2, 160, 2, 3).mean(axis=(1, 3))
    assert psnr(halved, video.frames[0]) >= MIN_PSNR_DB - 4


def test_an_odd_sized_first_image_cannot_start_an_h264_video(ps, tmp_path):
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.H264Option())
    with pytest.raises(ps.OstrelException, match="needs an even width and height, and 63x48 is not"):
        recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((48, 63), np.uint8)))
    recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((48, 64), np.uint8)))
    recorder.Close()
    assert len(Video(tmp_path / "v.avi").frames) == 1


def test_images_of_other_colours_are_converted_to_the_videos(ps, tmp_path):
    grey = np.full((16, 16), 200, np.uint8)
    red = np.zeros((16, 16, 3), np.uint8)
    red[..., 0] = 255
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.AVIOption())
    recorder.Append(make_image(ps, ps.PixelFormat_RGB8, red))
    recorder.Append(make_image(ps, ps.PixelFormat_Mono8, grey))
    recorder.Close()
    frames = Video(tmp_path / "v.avi", to_format="rgb24").frames
    np.testing.assert_array_equal(frames[0], red)
    assert np.abs(frames[1].astype(int) - 200).max() <= 1


@pytest.mark.parametrize(
    "pixel_format, size, target",
    [
        ("PixelFormat_BayerRG8", 16 * 16, "PixelFormat_RGB8"),
        ("PixelFormat_Mono12p", 16 * 16 * 3 // 2, "PixelFormat_Mono8"),
        ("PixelFormat_YCbCr422_8", 16 * 16 * 2, "PixelFormat_RGB8"),
        ("PixelFormat_Polarized8", 16 * 16, "PixelFormat_Mono8"),
    ],
)
def test_other_formats_are_recorded_as_the_image_processor_converts_them(ps, tmp_path, pixel_format, size, target):
    data = np.random.default_rng(5).integers(0, 256, size, dtype=np.uint8)
    image = ps.Image.Create(16, 16, 0, 0, getattr(ps, pixel_format), data)
    expected = ps.ImageProcessor().Convert(image, getattr(ps, target)).GetNDArray()
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.AVIOption())
    recorder.Append(image)
    recorder.Close()
    video = Video(tmp_path / "v.avi", to_format="rgb24" if expected.ndim == 3 else None)
    np.testing.assert_array_equal(video.frames[0], expected)


@pytest.mark.parametrize("image", ["empty handle", "released", "None"])
def test_an_image_without_pixels_is_refused(ps, tmp_path, image):
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.AVIOption())
    if image == "None":
        with pytest.raises(ValueError, match="invalid null reference in method 'OstrelVideo_Append', argument 2 of type 'Ostrel::ImagePtr'"):
            recorder.Append(None)
    else:
        handle = ps.ImagePtr()
        if image == "released":
            handle = make_image(ps, ps.PixelFormat_Mono8, np.zeros((8, 8), np.uint8))
            handle.Release()
        with pytest.raises(ps.OstrelException, match="empty handle|has no pixels"):
            recorder.Append(handle)
    recorder.Close()
    assert list(tmp_path.iterdir()) == []


def test_an_image_may_be_released_and_reused_right_after_append(ps, tmp_path):
    pixels = np.full((8, 8), 7, np.uint8)
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.AVIOption())
    image = make_image(ps, ps.PixelFormat_Mono8, pixels)
    recorder.Append(image)
    pixels[:] = 9  # the image works in place on this array
    recorder.Append(image)
    image.Release()
    recorder.Close()
    assert [int(f[0, 0]) for f in Video(tmp_path / "v.avi").frames] == [7, 9]


# ---------------------------------------------------------------------------------------------
# Life of a recorder


@pytest.fixture
def grey_image(ps):
    return make_image(ps, ps.PixelFormat_Mono8, np.zeros((16, 16), np.uint8))


def test_calls_out_of_order_are_refused_or_harmless(ps, tmp_path, grey_image):
    recorder = ps.OstrelVideo()
    with pytest.raises(ps.OstrelException, match="no file open: call Open before Append"):
        recorder.Append(grey_image)
    recorder.Close()  # nothing open: nothing to do
    recorder.Open(str(tmp_path / "first.avi"), ps.AVIOption())
    with pytest.raises(ps.OstrelException, match="already writing '.*first.avi': Close it"):
        recorder.Open(str(tmp_path / "second.avi"), ps.MJPGOption())
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_RESOURCE_IN_USE
    recorder.Append(grey_image)
    recorder.Close()
    recorder.Close()
    with pytest.raises(ps.OstrelException, match="no file open"):
        recorder.Append(grey_image)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["first.avi"]
    assert len(Video(tmp_path / "first.avi").frames) == 1


def test_a_recorder_opens_again_after_close(ps, tmp_path):
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "a.avi"), ps.AVIOption())
    recorder.Append(make_image(ps, ps.PixelFormat_Mono8, np.zeros((16, 16), np.uint8)))
    recorder.Close()
    # A new recording starts afresh: another codec, another size, another colour.
    recorder.Open(str(tmp_path / "b.mp4"), options(ps, "H264Option", useMP4=True))
    for _ in range(3):
        recorder.Append(make_image(ps, ps.PixelFormat_RGB8, np.zeros((32, 48, 3), np.uint8)))
    recorder.Close()
    a, b = Video(tmp_path / "a.avi"), Video(tmp_path / "b.mp4")
    assert (a.codec, len(a.frames), a.width) == ("rawvideo", 1, 16)
    assert (b.codec, len(b.frames), b.width) == ("h264", 3, 48)


def test_closing_before_the_first_image_leaves_no_file(ps, tmp_path):
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.mp4"), options(ps, "H264Option", useMP4=True))
    recorder.Close()
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize(
    "kind, fields, suffix",
    [("AVIOption", {}, ".avi"), ("MJPGOption", {}, ".avi"), ("H264Option", {}, ".avi"), ("H264Option", {"useMP4": True}, ".mp4")],
)
def test_a_recorder_dropped_without_close_leaves_a_whole_file(ps, tmp_path, kind, fields, suffix):
    # H.264 holds frames back for its look-ahead: three frames are all still in the encoder.
    path = tmp_path / ("v" + suffix)
    recorder = record(ps, path, options(ps, kind, **fields), "Mono8", smooth_frames("Mono8", 3, 64, 48), close=False)
    del recorder
    gc.collect()
    video = Video(path)
    assert (video.declared_frames, len(video.frames)) == (3, 3)


def test_a_program_that_ends_without_close_leaves_a_whole_file(tmp_path):
    path = tmp_path / "v.mp4"
    script = (
        "import numpy as np, PyOstrel as ps\n"
        "option = ps.H264Option(); option.useMP4 = True\n"
        "recorder = ps.OstrelVideo()\n"
        f"recorder.Open({str(path)!r}, option)\n"
        "for n in range(5):\n"
        "    recorder.Append(ps.Image.Create(64, 48, 0, 0, ps.PixelFormat_Mono8, np.full((48, 64), n * 40, np.uint8)))\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""  # FFmpeg's chatter stays quiet
    assert len(Video(path).frames) == 5


def test_other_threads_run_while_a_frame_is_encoded(ps, tmp_path):
    frame = smooth_frames("RGB8", 1, 1920, 1080)[0]
    image = make_image(ps, ps.PixelFormat_RGB8, frame)
    recorder = ps.OstrelVideo()
    recorder.Open(str(tmp_path / "v.avi"), ps.MJPGOption())
    ticks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(1)

    # Threads switch only when the running one lets the lock go or after this long, so the
    # counter moves during Append only if Append lets the lock go.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.5)
    counter = threading.Thread(target=count)
    try:
        counter.start()
        before = len(ticks)
        for _ in range(2):
            recorder.Append(image)
        during = len(ticks) - before
    finally:
        stop.set()
        sys.setswitchinterval(interval)
        counter.join()
    recorder.Close()
    assert during > 0


# ---------------------------------------------------------------------------------------------
# Files split by size


@pytest.mark.parametrize(
    "kind, fields, name, width, height, count",
    [
        ("AVIOption", {}, "Mono8", 320, 240, 40),  # 76800 bytes a frame: 13 in a mebibyte
        ("MJPGOption", {"quality": 100}, "RGB8", 320, 240, 40),
        ("H264Option", {"useMP4": True, "crf": 0, "bitrate": 0}, "Mono8", 320, 240, 40),
    ],
)
def test_a_maximum_file_size_splits_the_recording_into_whole_files(ps, tmp_path, kind, fields, name, width, height, count):
    frames = random_frames(name, count, width, height, seed=9)
    # Each frame says which it is in its first row, so that order and completeness show.
    for n, pixels in enumerate(frames):
        pixels[:16] = n * 6
    suffix = ".mp4" if fields.get("useMP4") else ".avi"
    recorder = ps.OstrelVideo()
    recorder.SetMaximumFileSize(1)
    recorder.Open(str(tmp_path / ("run" + suffix)), options(ps, kind, **fields))
    for pixels in frames:
        recorder.Append(make_image(ps, getattr(ps, FORMATS[name][0]), pixels))
    recorder.Close()

    files = sorted(tmp_path.iterdir(), key=lambda p: (p.name != "run" + suffix, p.name))
    assert len(files) >= 3
    assert [p.name for p in files] == ["run" + suffix] + [f"run-{i:04d}{suffix}" for i in range(1, len(files))]
    marks = []
    for path in files:
        video = Video(path, to_format="gray" if FORMATS[name][3] is None else "rgb24")
        assert len(video.frames) >= 1
        if kind != "H264Option":  # H.264 may pass the size by the frames its encoder held
            assert path.stat().st_size <= 1048576
        marks += [int(np.rint(f[:16].mean() / 6)) for f in video.frames]
    assert marks == list(range(count))


def test_the_maximum_file_size_is_an_unsigned_int(ps):
    with pytest.raises(OverflowError, match="in method 'OstrelVideo_SetMaximumFileSize', argument 2 of type 'unsigned int'"):
        ps.OstrelVideo().SetMaximumFileSize(-1)
