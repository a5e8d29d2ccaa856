"""The examples a user copies from run on simulated cameras and say what they did."""
import os
import pathlib
import signal
import subprocess
import sys

import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def run_example(name, *args, cameras="2"):
    # Python's fault handler prints every thread's stack on SIGABRT: what a stalled example
    # was waiting for.
    env = dict(os.environ, OSTREL_SIM_CAMERAS=cameras, PYTHONFAULTHANDLER="1")
    command = [sys.executable, str(EXAMPLES / name), *args]
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env) as process:
        try:
            stdout, stderr = process.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGABRT)
            stdout, stderr = process.communicate()
            pytest.fail(f"{name} did not finish within 120 s; the last it printed:\n{stdout[-1500:]}\nits threads:\n{stderr[-6000:]}")
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


@pytest.mark.parametrize(
    "name, args, expected",
    [
        ("enumerate.py", (), ["3 interface(s), 2 camera(s)", "Ostrel simulated interface (OstrelSimInterface): 2 camera(s)", "serial "]),
        ("acquire.py", ("--frames", "20", "--width", "320", "--height", "240"), ["320x240 Mono8", "20 frames in", "delivered 20, dropped 0, lost 0"]),
        ("trigger.py", ("--frames", "3"), ["no trigger, no frame", "triggered frame 0 ", "triggered frame 2 "]),

        ("update_firmware.py", ("--version", "5.2.0"), ["Wrote firmware 5.2.0 for 'Ostrel Simulated Camera'", "camera 1001 now runs firmware 5.2.0", "result 0 (done)"]),
        ("user_sets.py", (), ["saved in UserSet1: ExposureTime 12000 us, Gain 6.0 dB", "UserSet1 loaded:   ExposureTime 12000", "after a restart:   ExposureTime 12000"]),
    ],
)
def test_example(name, args, expected):
    result = run_example(name, *args)
    assert result.returncode == 0, result.stderr
    for text in expected:
        assert text in result.stdout, result.stdout


def test_acquire_with_a_paced_camera():
    result = run_example("acquire.py", "--frames", "10", "--rate", "50")
    assert result.returncode == 0, result.stderr
    # Paced: not faster than asked (how much slower depends on the machine).
    rate = float(result.stdout.split("frames/s")[0].rsplit("(", 1)[1])
    assert 0 < rate < 75


def test_chunk_data_example_reads_values_and_boxes():
    result = run_example("chunk_data.py", "--frames", "4")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith("chunks enabled: Timestamp, FrameID")
    assert any(line.startswith("frame 3: timestamp") and "class 3 (0.625)" in line for line in lines)
    # Frame n has n mod 4 boxes.
    assert sum(line.startswith("    box") for line in lines) == 0 + 1 + 2 + 3
    assert "box 2 class 5 (0.750) rotated rectangle (48, 24)-(112, 72) turned 30 deg" in result.stdout
    assert "without chunk mode: HasChunkData False" in lines[-1]


@pytest.mark.parametrize("name", ["enumerate.py", "acquire.py"])
def test_without_cameras_the_examples_say_how_to_get_some(name):
    result = run_example(name, cameras="0")
    assert "OSTREL_SIM_CAMERAS" in result.stdout


def test_convert_and_save_writes_one_picture_of_every_algorithm(tmp_path, ps):
    out = tmp_path / "comparison.png"
    result = run_example("convert_and_save.py", "--out", str(out), "--width", "64", "--height", "48")
    assert result.returncode == 0, result.stderr
    assert result.stdout.count(" ms") == 9, result.stdout
    picture = ps.Image.Load(str(out))
    assert (picture.GetWidth(), picture.GetHeight(), picture.GetPixelFormat()) == (3 * 64, 3 * 48, ps.PixelFormat_RGB8)
    raw = ps.Image.Load(str(tmp_path / "comparison-raw.osi"))
    assert raw.GetPixelFormat() == ps.PixelFormat_BayerRG8 and raw.GetWidth() == 64


def test_demo_acquires_converts_saves_and_records(tmp_path, ps):
    result = run_example("demo.py", str(tmp_path))
    assert result.returncode == 0, result.stderr
    for text in ["Camera: Ostrel Simulated Camera", "Received 300 frames (", "300 of 300 match the test pattern", "not present"]:
        assert text in result.stdout, result.stdout
    for name in ("frame.osi", "frame.png", "frame.jpg", "demo.mp4"):
        assert f"wrote {tmp_path / name}" in result.stdout
    frame = ps.Image.Load(str(tmp_path / "frame.png"))
    assert (frame.GetWidth(), frame.GetHeight(), frame.GetPixelFormat()) == (640, 480, ps.PixelFormat_RGB8)
    import av

    with av.open(str(tmp_path / "demo.mp4")) as video:
        assert sum(1 for _ in video.decode(video=0)) == 60
