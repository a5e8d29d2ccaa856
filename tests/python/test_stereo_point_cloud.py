"""Point clouds: computed from disparity images, kept, saved to and loaded from PLY files (read
back by a common PLY reader, plyfile), bad files, and PointCloud subclasses in Python."""
import _PyOstrel
import numpy as np
import plyfile
import pytest

from utility_support import B, CU, CV, F, SCALE, make_image, stereo_parameters



@pytest.fixture
def params(ps):
    return stereo_parameters(ps)


@pytest.fixture
def region(ps):
    return ps.PointCloudParameters()


@pytest.fixture
def scene(ps):
    """A disparity image (depths 0.25 m to 2 m, two pixels without disparity) and its RGB8 image."""
    rng = np.random.default_rng(5)
    samples = np.array([[64 * d for d in range(5 + r, 13 + r)] for r in range(6)], dtype=np.uint16)
    samples[0, 0] = samples[2, 5] = 0
    colours = rng.integers(0, 256, (6, 8, 3), dtype=np.uint8)
    return samples, colours, make_image(ps, samples, ps.PixelFormat_Mono16), make_image(ps, colours, ps.PixelFormat_RGB8)


def expected_points(samples, colours=None, step=1, box=None, rows=None, cols=None):
    """(u, v, x, y, z, r, g, b) of every valid pixel in row-major order."""
    rows = rows or range(0, samples.shape[0], step)
    cols = cols or range(0, samples.shape[1], step)
    out = []
    for v in rows:
        for u in cols:
            if samples[v, u] == 0:
                continue
            z = F * B / (samples[v, u] * SCALE)
            x, y = (u - CU) * z / F, (v - CV) * z / F
            if box and not (box[0] <= x <= box[1] and box[2] <= y <= box[3] and box[4] <= z <= box[5]):
                continue
            rgb = tuple(colours[v, u]) if colours is not None else (0, 0, 0)
            out.append((u, v, x, y, z) + rgb)
    return out


def cloud_points(cloud):
    out = []
    for i in range(cloud.GetNumPoints()):
        p = cloud.GetPoint(i)
        out.append((p.pixel.u, p.pixel.v, p.x, p.y, p.z, p.r, p.g, p.b))
    return out


def assert_same_points(actual, expected):
    assert len(actual) == len(expected)
    np.testing.assert_allclose(np.array(actual, float), np.array(expected, float), rtol=1e-6)


class TestComputing:
    def test_every_valid_pixel_with_its_colour(self, ps, params, region, scene):
        samples, colours, disparity, rectified = scene
        cloud = ps.ImageUtilityStereo.ComputePointCloud(disparity, rectified, region, params)
        assert isinstance(cloud, ps.PointCloud)
        assert_same_points(cloud_points(cloud), expected_points(samples, colours))

    def test_regions_of_the_image_and_the_world(self, ps, params, region, scene):
        samples, colours, disparity, rectified = scene
        region.ROIImageLeft, region.ROIImageTop, region.ROIImageRight, region.ROIImageBottom = 1, 2, 7, 5
        region.decimationFactor = 2
        region.ROIWorldCoordinatesZMax = 0.9
        region.ROIWorldCoordinatesXMin = -0.02
        cloud = ps.ImageUtilityStereo.ComputePointCloud(disparity, rectified, region, params)
        expected = expected_points(samples, colours, rows=range(2, 5, 2), cols=range(1, 7, 2), box=(-0.02, 500, -500, 500, 0, 0.9))
        assert 0 < len(expected) < len(expected_points(samples, rows=range(2, 5, 2), cols=range(1, 7, 2)))
        assert_same_points(cloud_points(cloud), expected)

    @pytest.mark.parametrize("fmt, convert", [("Mono8", lambda c: c[..., 0]), ("BGR8", lambda c: c[..., ::-1]), ("RGBa8", lambda c: np.dstack([c, c[..., :1]]))])
    def test_rectified_formats(self, ps, params, region, scene, fmt, convert):
        samples, colours, disparity, _ = scene
        rectified = make_image(ps, convert(colours), getattr(ps, "PixelFormat_" + fmt))
        cloud = ps.ImageUtilityStereo.ComputePointCloud(disparity, rectified, region, params)
        expected_colours = np.repeat(colours[..., :1], 3, axis=2) if fmt == "Mono8" else colours
        assert_same_points(cloud_points(cloud), expected_points(samples, expected_colours))

    def test_an_empty_rectified_handle_gives_black_points(self, ps, params, region, scene):
        samples, _, disparity, _ = scene
        cloud = ps.ImageUtilityStereo.ComputePointCloud(disparity, ps.ImagePtr(), region, params)
        assert_same_points(cloud_points(cloud), expected_points(samples))

    @pytest.mark.parametrize(
        "rectified, code, text",
        [
            (lambda ps: make_image(ps, np.zeros((6, 7, 3), np.uint8), ps.PixelFormat_RGB8), "OSTREL_ERR_STEREO_RESOLUTION_MISMATCH", "must be of one size"),
            (lambda ps: make_image(ps, np.zeros((6, 8), np.uint16), ps.PixelFormat_Mono16), "OSTREL_ERR_STEREO_INVALID_PIXEL_FORMAT", "not Mono16"),
        ],
    )
    def test_unsuitable_rectified_images(self, ps, params, region, scene, rectified, code, text):
        with pytest.raises(ps.OstrelException, match=text) as info:
            ps.ImageUtilityStereo.ComputePointCloud(scene[2], rectified(ps), region, params)
        assert info.value.errorcode == getattr(ps, code)

    def test_decimation_zero_and_null_records(self, ps, params, region, scene):
        region.decimationFactor = 0
        with pytest.raises(ps.OstrelException, match="decimationFactor must be 1 or more"):
            ps.ImageUtilityStereo.ComputePointCloud(scene[2], scene[3], region, params)
        with pytest.raises(ValueError, match="invalid null reference in method 'ImageUtilityStereo_ComputePointCloud', argument 3 of type 'Ostrel::PointCloudParameters const &'"):
            ps.ImageUtilityStereo.ComputePointCloud(scene[2], scene[3], None, params)

    def test_filling_a_given_cloud_replaces_its_points(self, ps, params, region, scene):
        samples, colours, disparity, rectified = scene
        cloud = ps.PointCloud()
        cloud.AddPoint(ps.Stereo3DPoint())
        assert ps.ImageUtilityStereo.ComputePointCloud(disparity, rectified, region, params, cloud) is None
        assert_same_points(cloud_points(cloud), expected_points(samples, colours))


def point(ps, x, y, z, rgb=(0, 0, 0), uv=(0, 0)):
    p = ps.Stereo3DPoint()
    p.x, p.y, p.z = x, y, z
    p.r, p.g, p.b = rgb
    p.pixel.u, p.pixel.v = uv
    return p


@pytest.fixture
def small_cloud(ps):
    cloud = ps.PointCloud()
    for i in range(5):
        cloud.AddPoint(point(ps, i * 0.5, -i, 1.25 + i, (i, 100 + i, 255 - i), (i, 2 * i)))
    return cloud


class TestPointCloud:
    def test_points_are_copies(self, ps, small_cloud):
        p = small_cloud.GetPoint(2)
        p.x = 99.0
        assert small_cloud.GetPoint(2).x == 1.0
        assert small_cloud.GetNumPoints() == 5

    def test_index_past_the_end(self, ps, small_cloud):
        with pytest.raises(ps.OstrelException, match="Point 5 does not exist: the cloud holds 5 points") as info:
            small_cloud.GetPoint(5)
        assert info.value.errorcode == ps.OSTREL_ERR_INVALID_INDEX

    def test_copies_are_independent(self, ps, small_cloud):
        copy = ps.PointCloud(small_cloud)
        copy.AddPoint(ps.Stereo3DPoint())
        assert (copy.GetNumPoints(), small_cloud.GetNumPoints()) == (6, 5)

    def test_print_points(self, ps, small_cloud, capfd):
        small_cloud.PrintPoints(2)
        small_cloud.PrintPoints(100)
        lines = capfd.readouterr().out.splitlines()
        assert len(lines) == 7
        assert lines[1] == "Point 1: x 0.5, y -1, z 2.25, colour (1, 101, 254), pixel (1, 2)"

    def test_storage_is_protected(self, ps, small_cloud):
        with pytest.raises(RuntimeError, match="^accessing protected member GetPointCloudData$"):
            small_cloud.GetPointCloudData()


class TestPly:
    def test_round_trip(self, ps, small_cloud, tmp_path):
        path = str(tmp_path / "cloud.ply")
        small_cloud.SavePointCloudAsPly(path)
        loaded = ps.PointCloud()
        loaded.AddPoint(ps.Stereo3DPoint())  # replaced by the file's points
        loaded.LoadPointCloudFromPly(path)
        assert cloud_points(loaded) == cloud_points(small_cloud)

    def test_a_common_reader_parses_our_files(self, ps, small_cloud, tmp_path):
        path = tmp_path / "cloud.ply"
        small_cloud.SavePointCloudAsPly(str(path))
        vertices = plyfile.PlyData.read(str(path))["vertex"]
        assert len(vertices) == 5
        np.testing.assert_allclose(vertices["z"], [1.25, 2.25, 3.25, 4.25, 5.25])
        np.testing.assert_array_equal(vertices["green"], [100, 101, 102, 103, 104])
        np.testing.assert_array_equal(vertices["pixel_v"], [0, 2, 4, 6, 8])

    @pytest.mark.parametrize("text, byte_order", [(True, "="), (False, "<"), (False, ">")])
    def test_files_of_every_encoding_load(self, ps, tmp_path, text, byte_order):
        # Written by plyfile: doubles and float colours, a face element before the vertices.
        vertex = np.array(
            [(0.5, 1.0, 2.0, 1.0, 0.5, 0.0, 7), (-1.0, 0.25, 3.0, 0.0, 0.0, 1.0, 8)],
            dtype=[("x", "f8"), ("y", "f8"), ("z", "f8"), ("red", "f4"), ("green", "f4"), ("blue", "f4"), ("extra", "i4")],
        )
        face = plyfile.PlyElement.describe(np.array([(np.array([0, 1, 0], "i4"),)], dtype=[("vertex_indices", "O")]), "face")
        data = plyfile.PlyData([face, plyfile.PlyElement.describe(vertex, "vertex")], text=text, byte_order=byte_order)
        path = str(tmp_path / "other.ply")
        data.write(path)
        cloud = ps.PointCloud()
        cloud.LoadPointCloudFromPly(path)
        assert cloud_points(cloud) == [(0, 0, 0.5, 1.0, 2.0, 255, 128, 0), (0, 0, -1.0, 0.25, 3.0, 0, 0, 255)]

    BAD_FILES = [
        ("empty", b"", "does not begin with the line \"ply\""),
        ("wrong magic", b"plx\nformat ascii 1.0\nend_header\n", "does not begin"),
        ("no end", b"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n", "no \"end_header\""),
        ("no format", b"ply\nelement vertex 0\nproperty float x\nproperty float y\nproperty float z\nend_header\n", "no \"format\" line"),
        ("bad format", b"ply\nformat binary_middle_endian 1.0\nend_header\n", "unknown format"),
        ("no vertices", b"ply\nformat ascii 1.0\nelement face 0\nend_header\n", "no \"vertex\" element"),
        ("no z", b"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n1 2\n", "no property \"z\""),
        ("bad type", b"ply\nformat ascii 1.0\nelement vertex 1\nproperty float128 x\nend_header\n", "unknown type"),
        ("negative count", b"ply\nformat ascii 1.0\nelement vertex -1\nend_header\n", "declares no element with a count"),
        ("not a number", b"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n1 two 3\n", "\"two\" is no number"),
        ("cut ascii", b"ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\nend_header\n1 2 3\n4 5", "declares 2 vertex records, but holds at most 1"),
        ("cut binary", b"ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n" + b"\0" * 11, "holds at most 0"),
        ("huge count", b"ply\nformat binary_little_endian 1.0\nelement vertex 18446744073709551615\nproperty float x\nproperty float y\nproperty float z\nend_header\n" + b"\0" * 24, "declares 18446744073709551615 vertex records"),
        ("huge list", b"ply\nformat binary_little_endian 1.0\nelement face 1\nproperty list uint int vertex_indices\nelement vertex 0\nproperty float x\nproperty float y\nproperty float z\nend_header\n\xff\xff\xff\x7f", "a list declares"),
    ]

    @pytest.mark.parametrize("name, content, text", BAD_FILES, ids=[b[0] for b in BAD_FILES])
    def test_bad_files_are_refused_and_leave_the_cloud_alone(self, ps, small_cloud, tmp_path, name, content, text):
        path = tmp_path / "bad.ply"
        path.write_bytes(content)
        with pytest.raises(ps.OstrelException, match=text) as info:
            small_cloud.LoadPointCloudFromPly(str(path))
        assert info.value.errorcode == ps.OSTREL_ERR_STEREO_INVALID_PLY_FILE
        assert small_cloud.GetNumPoints() == 5

    @pytest.mark.parametrize("method", ["SavePointCloudAsPly", "LoadPointCloudFromPly"])
    def test_files_that_cannot_be_opened(self, ps, small_cloud, tmp_path, method):
        for name in ("", str(tmp_path / "missing" / "cloud.ply")):
            with pytest.raises(ps.OstrelException) as info:
                getattr(small_cloud, method)(name)
            assert info.value.errorcode == ps.OSTREL_ERR_STEREO_INVALID_FILENAME

    def test_file_names_are_str(self, ps, small_cloud):
        with pytest.raises(TypeError, match="PointCloud_SavePointCloudAsPly', argument 2 of type 'std::string const &'"):
            small_cloud.SavePointCloudAsPly(5)


class TestSubclasses:
    def test_overrides_are_called_by_the_sdk(self, ps, params, region, scene):
        samples, colours, disparity, rectified = scene
        calls = []

        class Counting(ps.PointCloud):
            def AddPoint(self, p):
                calls.append(("AddPoint", p.pixel.u, p.pixel.v))
                if p.pixel.u % 2 == 0:  # keeps only even columns
                    ps.PointCloud.AddPoint(self, p)

            def GetPointCloudData(self):
                calls.append(("GetPointCloudData",))
                return ps.PointCloud.GetPointCloudData(self)

        cloud = Counting()
        ps.ImageUtilityStereo.ComputePointCloud(disparity, rectified, region, params, cloud)
        expected = expected_points(samples, colours)
        assert [c for c in calls if c[0] == "AddPoint"] == [("AddPoint", e[0], e[1]) for e in expected]
        assert ("GetPointCloudData",) in calls
        assert_same_points(cloud_points(cloud), [e for e in expected if e[0] % 2 == 0])

    def test_a_raising_override_reaches_the_caller(self, ps, params, region, scene):
        class Refusing(ps.PointCloud):
            def AddPoint(self, p):
                raise ValueError("no room")

        with pytest.raises(RuntimeError, match="SWIG director method error. In method 'AddPoint': ValueError: no room"):
            ps.ImageUtilityStereo.ComputePointCloud(scene[2], scene[3], region, params, Refusing())

    def test_storage_of_the_wrong_kind(self, ps, small_cloud, tmp_path):
        class Broken(ps.PointCloud):
            def GetPointCloudData(self):
                return 5

        with pytest.raises(TypeError, match="SWIG director type mismatch in output value of type 'Ostrel::IPointCloud::PointCloudData \\*'"):
            Broken().GetNumPoints()

    def test_plain_and_copied_clouds(self, ps, small_cloud):
        class Sub(ps.PointCloud):
            pass

        copy = Sub(small_cloud)
        assert copy.GetNumPoints() == 5
        _PyOstrel.disown_PointCloud(copy)
        with pytest.raises(ValueError, match="invalid null reference in method 'new_PointCloud', argument 2 of type 'Ostrel::PointCloud const &'"):
            ps.PointCloud(None)
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'new_PointCloud'"):
            ps.PointCloud(small_cloud, small_cloud)
