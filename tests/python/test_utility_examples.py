"""The polarisation and stereo examples run and say what they computed."""
import numpy as np
import plyfile

from test_camera_examples import run_example


def test_polarization_example(tmp_path):
    result = run_example("polarization.py", "--width", "320", "--height", "240", "--out", str(tmp_path), cameras="1")
    assert result.returncode == 0, result.stderr
    for text in ["frame: 320x240 Polarized8", "quadrants: 160x120 Mono8", "DoLP: mean", "heat map of the DoLP: 160x120 RGB8", "saved 7 arrays"]:
        assert text in result.stdout, result.stdout
    dolp = np.load(tmp_path / "dolp.npy")
    assert dolp.shape == (120, 160) and 0 <= dolp.min() and dolp.max() <= 1


def test_stereo_point_cloud_example(tmp_path):
    out = tmp_path / "cloud.ply"
    result = run_example("stereo_point_cloud.py", "--out", str(out), cameras="0")
    assert result.returncode == 0, result.stderr
    assert "distance to the box: 2." in result.stdout, result.stdout
    saved = result.stdout.split("saved ")[1].split(" points")[0]
    assert f"loaded {saved} points back" in result.stdout
    vertices = plyfile.PlyData.read(str(out))["vertex"]
    assert len(vertices) == int(saved) > 0 and vertices["z"].max() <= 3.5
