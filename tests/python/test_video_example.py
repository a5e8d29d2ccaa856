"""examples/record_video.py records from a simulated camera into a video file that plays."""
import av
import pytest

from test_camera_examples import run_example


@pytest.mark.parametrize(
    "args, codec, said",
    [
        ((), "h264", "320x240 Mono8) into {out}: H.264, 50 frames/s"),
        (("--avi", "--colour"), "h264", "320x240 RGB8) into {out}: H.264, 50 frames/s"),
        (("--codec", "mjpeg", "--colour"), "mjpeg", "320x240 RGB8) into {out}: Motion-JPEG, 50 frames/s"),
        (("--codec", "raw"), "rawvideo", "320x240 Mono8) into {out}: uncompressed, 50 frames/s"),
    ],
)
def test_record_video_example(tmp_path, args, codec, said):
    out = tmp_path / ("v.avi" if codec != "h264" or "--avi" in args else "v.mp4")
    result = run_example("record_video.py", *args, "--frames", "20", "--rate", "50", "--width", "320",
                         "--height", "240", "--out", str(out), cameras="1")
    assert result.returncode == 0, result.stderr
    assert "Recorded 20 frames (" + said.format(out=out) in result.stdout
    with av.open(str(out)) as container:
        stream = container.streams.video[0]
        frames = [frame.to_ndarray(format="gray") for frame in container.decode(video=0)]
        assert (stream.codec_context.name, stream.average_rate, len(frames)) == (codec, 50, 20)
    assert frames[0].shape == (240, 320)
    assert frames[-1].std() > 0  # the camera's picture, not an empty frame
