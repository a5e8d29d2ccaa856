"""Stereo processing: the parameter records, 3-D points, distances and depth images from
disparity images with known geometry, speckle filtering, and the depth thresholds."""
import math
import re

import numpy as np
import pytest

from utility_support import B, CU, CV, F, SCALE, make_image, stereo_parameters



@pytest.fixture
def params(ps):
    return stereo_parameters(ps)


def points_of(samples, offset=0.0):
    """x, y, z of every sample (NaN where there is none) by the pinhole model."""
    d = samples.astype(np.float64) * SCALE + offset
    v, u = np.mgrid[0 : samples.shape[0], 0 : samples.shape[1]]
    with np.errstate(divide="ignore"):
        z = np.where((samples > 0) & (d > 0), F * B / d, np.nan)
    return (u - CU) * z / F, (v - CV) * z / F, z


@pytest.fixture
def disparity(ps):
    # Depths from 0.25 m to 2 m, a few pixels without disparity (0).
    samples = np.array(
        [[64 * dd for dd in range(5 + r, 13 + r)] for r in range(6)], dtype=np.uint16
    )
    samples[0, 0] = samples[2, 5] = 0
    return samples, make_image(ps, samples, ps.PixelFormat_Mono16)


class TestRecords:
    def test_stereo_camera_parameter_defaults(self, ps):
        p = ps.StereoCameraParameters()
        assert (p.coordinateOffset, p.baseline, p.focalLength) == (0.0, 0.23999999463558197, 1300.0)
        assert (p.principalPointU, p.principalPointV, p.disparityScaleFactor) == (1024.0, 768.0, 0.015625)
        assert (p.invalidDataValue, p.invalidDataFlag) == (0.0, True)

    def test_point_cloud_parameter_defaults(self, ps):
        p = ps.PointCloudParameters()
        assert (p.decimationFactor, p.ROIImageLeft, p.ROIImageTop, p.ROIImageRight, p.ROIImageBottom) == (1, 0, 0, 2048, 1536)
        assert (p.ROIWorldCoordinatesXMin, p.ROIWorldCoordinatesXMax, p.ROIWorldCoordinatesYMin) == (-500.0, 500.0, -500.0)
        assert (p.ROIWorldCoordinatesYMax, p.ROIWorldCoordinatesZMin, p.ROIWorldCoordinatesZMax) == (500.0, 0.0, 500.0)

    def test_a_new_point_is_zero_and_its_pixel_is_a_view(self, ps):
        point = ps.Stereo3DPoint()
        assert (point.x, point.y, point.z, point.r, point.g, point.b, point.pixel.u, point.pixel.v) == (0,) * 8
        point.pixel.u = 7
        assert point.pixel.u == 7
        pixel = ps.ImagePixel()
        pixel.v = 9
        point.pixel = pixel
        assert (point.pixel.u, point.pixel.v) == (0, 9)

    @pytest.mark.parametrize(
        "record, field, value, error, text",
        [
            ("Stereo3DPoint", "r", 256, OverflowError, "in method 'Stereo3DPoint_r_set', argument 2 of type 'unsigned char'"),
            ("Stereo3DPoint", "b", -1, OverflowError, "Stereo3DPoint_b_set', argument 2 of type 'unsigned char'"),
            ("Stereo3DPoint", "pixel", 5, TypeError, "Stereo3DPoint_pixel_set', argument 2 of type 'Ostrel::ImagePixel *'"),
            ("Stereo3DPoint", "pixel", None, ValueError, "invalid null reference in method 'Stereo3DPoint_pixel_set'"),
            ("StereoCameraParameters", "invalidDataFlag", 1, TypeError, "StereoCameraParameters_invalidDataFlag_set"),
            ("PointCloudParameters", "decimationFactor", 2**32, OverflowError, "PointCloudParameters_decimationFactor_set"),
            ("PointCloudParameters", "ROIImageLeft", -1, OverflowError, "PointCloudParameters_ROIImageLeft_set"),
        ],
    )
    def test_field_conversions(self, ps, record, field, value, error, text):
        with pytest.raises(error, match=re.escape(text)):
            setattr(getattr(ps, record)(), field, value)


class TestPoints:
    @pytest.mark.parametrize("sample, u, v", [(3200, 4, 3), (640, 0, 0), (64, 9, 1), (1000, 100, 200)])
    def test_point_from_a_sample(self, ps, params, sample, u, v):
        point = ps.Stereo3DPoint()
        point.pixel.u, point.pixel.v = u, v
        assert ps.ImageUtilityStereo.Compute3DPointFromPixel(sample, params, point) is True
        z = F * B / (sample * SCALE)
        assert (point.x, point.y, point.z) == pytest.approx(((u - CU) * z / F, (v - CV) * z / F, z), rel=1e-6)

    def test_the_coordinate_offset_is_added_to_the_disparity(self, ps, params):
        params.coordinateOffset = 10.0
        point = ps.Stereo3DPoint()
        assert ps.ImageUtilityStereo.Compute3DPointFromPixel(640, params, point)
        assert point.z == pytest.approx(F * B / (640 * SCALE + 10.0))

    @pytest.mark.parametrize(
        "sample, change",
        [
            (0, None),  # no disparity
            (500, ("invalidDataValue", 500.0)),  # the marked invalid value
            (64, ("coordinateOffset", -5.0)),  # disparity not above 0
            (1, None),  # 640 m away: beyond maxDepthThresholdInMeter
        ],
    )
    def test_samples_without_a_point_leave_the_point_alone(self, ps, params, sample, change):
        if change:
            setattr(params, *change)
        point = ps.Stereo3DPoint()
        point.x = 42.0
        assert ps.ImageUtilityStereo.Compute3DPointFromPixel(sample, params, point) is False
        assert point.x == 42.0

    def test_the_invalid_value_counts_only_with_its_flag(self, ps, params):
        params.invalidDataValue, params.invalidDataFlag = 500.0, False
        assert ps.ImageUtilityStereo.Compute3DPointFromPixel(500, params, ps.Stereo3DPoint())

    @pytest.mark.parametrize("field, value", [("focalLength", 0.0), ("baseline", -1.0), ("disparityScaleFactor", float("nan"))])
    def test_geometry_that_gives_no_points_is_refused(self, ps, params, field, value):
        setattr(params, field, value)
        with pytest.raises(ps.OstrelException, match="must be numbers above 0"):
            ps.ImageUtilityStereo.Compute3DPointFromPixel(64, params, ps.Stereo3DPoint())

    @pytest.mark.parametrize("value, error", [(65536, OverflowError), (-1, OverflowError), (1.5, TypeError)])
    def test_the_sample_is_16_bits(self, ps, params, value, error):
        with pytest.raises(error, match="ImageUtilityStereo_Compute3DPointFromPixel', argument 1 of type 'uint16_t'"):
            ps.ImageUtilityStereo.Compute3DPointFromPixel(value, params, ps.Stereo3DPoint())


def pixel(ps, u, v):
    p = ps.ImagePixel()
    p.u, p.v = u, v
    return p


class TestDistances:
    def test_distance_to_a_point(self, ps, params, disparity):
        samples, image = disparity
        x, y, z = points_of(samples)
        distance = ps.ImageUtilityStereo.ComputeDistanceToPoint(image, params, pixel(ps, 6, 4))
        assert isinstance(distance, float)
        assert distance == pytest.approx(math.sqrt(x[4, 6] ** 2 + y[4, 6] ** 2 + z[4, 6] ** 2), rel=1e-6)

    def test_distance_between_points(self, ps, params, disparity):
        samples, image = disparity
        x, y, z = points_of(samples)
        distance = ps.ImageUtilityStereo.ComputeDistanceBetweenPoints(image, params, pixel(ps, 1, 1), pixel(ps, 7, 5))
        expected = math.dist((x[1, 1], y[1, 1], z[1, 1]), (x[5, 7], y[5, 7], z[5, 7]))
        assert distance == pytest.approx(expected, rel=1e-6)

    def test_a_pixel_without_disparity_gives_none(self, ps, params, disparity):
        image = disparity[1]
        assert ps.ImageUtilityStereo.ComputeDistanceToPoint(image, params, pixel(ps, 0, 0)) is None
        assert ps.ImageUtilityStereo.ComputeDistanceBetweenPoints(image, params, pixel(ps, 1, 1), pixel(ps, 5, 2)) is None

    def test_a_pixel_outside_the_image_is_an_error(self, ps, params, disparity):
        with pytest.raises(ps.OstrelException, match=r"imagePixel \(8, 0\) lies outside the 8 x 6 disparity image"):
            ps.ImageUtilityStereo.ComputeDistanceToPoint(disparity[1], params, pixel(ps, 8, 0))

    def test_the_reference_forms_write_through_pointer_objects_only(self, ps, params, disparity):
        with pytest.raises(TypeError, match="_python_unfriendly_ComputeDistanceToPoint', argument 4 of type 'float &'"):
            ps.ImageUtilityStereo._python_unfriendly_ComputeDistanceToPoint(disparity[1], params, pixel(ps, 1, 1), 0.0)


class TestDepthImages:
    def expected_depth(self, samples, invalid, offset=0.0):
        z = points_of(samples, offset)[2]
        mm = np.round(z * 1000)
        valid = np.isfinite(mm) & (mm <= 20000)
        return np.where(valid, mm, invalid).astype(np.uint16), mm[valid].min(), mm[valid].max()

    def test_depth_in_millimetres_and_its_range(self, ps, params, disparity):
        samples, image = disparity
        expected, low, high = self.expected_depth(samples, 65535)
        depth_range = [0, 0]
        depth = ps.ImageUtilityStereo.CreateDepthImage(image, params, 65535, depth_range)
        assert depth.GetPixelFormatName() == "Mono16"
        np.testing.assert_array_equal(depth.GetNDArray(), expected)
        assert depth_range == [low, high] and all(isinstance(v, float) for v in depth_range)

    def test_into_a_destination_keeping_further_list_items(self, ps, params, disparity):
        samples, image = disparity
        expected, low, high = self.expected_depth(samples, 0)
        dest = ps.Image.Create()
        depth_range = ["a", None, "kept"]
        assert ps.ImageUtilityStereo.CreateDepthImage(image, params, 0, dest, depth_range) is None
        np.testing.assert_array_equal(dest.GetNDArray(), expected)
        assert depth_range == [low, high, "kept"]

    def test_a_list_subclass_is_a_list(self, ps, params, disparity):
        class Range(list):
            pass

        depth_range = Range([0, 0])
        ps.ImageUtilityStereo.CreateDepthImage(disparity[1], params, 0, depth_range)
        assert depth_range[1] > depth_range[0] > 0

    @pytest.mark.parametrize("depth_range", [[0.0], (0.0, 0.0), None, "ab"])
    def test_anything_but_a_list_of_two_is_refused(self, ps, params, disparity, depth_range):
        with pytest.raises(TypeError, match=r"^Expected a list with at least two float elements\.$"):
            ps.ImageUtilityStereo.CreateDepthImage(disparity[1], params, 0, depth_range)

    def test_the_destination_is_written_before_the_list_is_refused(self, ps, params, disparity):
        dest = ps.Image.Create()
        with pytest.raises(TypeError):
            ps.ImageUtilityStereo.CreateDepthImage(disparity[1], params, 0, dest, None)
        assert dest.GetWidth() == 8

    def test_depths_beyond_the_threshold_are_invalid(self, ps, params, disparity, depth_thresholds):
        samples, image = disparity
        ps.cvar.ImageUtilityStereo_maxDepthThresholdInMm = 1000
        depth = ps.ImageUtilityStereo.CreateDepthImage(image, params, 7, [0, 0]).GetNDArray()
        z = points_of(samples)[2]
        np.testing.assert_array_equal(depth == 7, ~(np.round(z * 1000) <= 1000))

    def test_no_valid_pixel_gives_a_zero_range(self, ps, params):
        image = make_image(ps, np.zeros((2, 2), np.uint16), ps.PixelFormat_Coord3D_C16)
        depth_range = [1, 1]
        depth = ps.ImageUtilityStereo.CreateDepthImage(image, params, 9, depth_range)
        assert (depth.GetNDArray() == 9).all() and depth_range == [0.0, 0.0]

    @pytest.mark.parametrize("value, error", [(65536, OverflowError), (-1, OverflowError)])
    def test_invalid_depth_is_16_bits(self, ps, params, disparity, value, error):
        with pytest.raises(error, match="ImageUtilityStereo_CreateDepthImage', argument 3 of type 'uint16_t'"):
            ps.ImageUtilityStereo.CreateDepthImage(disparity[1], params, value, [0, 0])


@pytest.fixture
def depth_thresholds(ps):
    saved = (ps.cvar.ImageUtilityStereo_maxDepthThresholdInMm, ps.cvar.ImageUtilityStereo_maxDepthThresholdInMeter)
    yield
    ps.cvar.ImageUtilityStereo_maxDepthThresholdInMm, ps.cvar.ImageUtilityStereo_maxDepthThresholdInMeter = saved


def test_the_meter_threshold_limits_points(ps, params, depth_thresholds):
    point = ps.Stereo3DPoint()
    assert ps.ImageUtilityStereo.Compute3DPointFromPixel(64, params, point)  # 10 m
    ps.cvar.ImageUtilityStereo_maxDepthThresholdInMeter = 5
    assert not ps.ImageUtilityStereo.Compute3DPointFromPixel(64, params, point)


def speckle_filter(samples, max_size, max_difference, invalid):
    """Four-connected patches of valid samples, neighbours at most max_difference apart; those
    of at most max_size samples become invalid."""
    out = samples.copy()
    seen = np.zeros(samples.shape, bool)
    height, width = samples.shape
    for start in zip(*np.nonzero(samples != invalid)):
        if seen[start]:
            continue
        patch, todo = [], [start]
        seen[start] = True
        while todo:
            y, x = todo.pop()
            patch.append((y, x))
            for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
                if 0 <= ny < height and 0 <= nx < width and not seen[ny, nx] and samples[ny, nx] != invalid:
                    if abs(int(samples[ny, nx]) - int(samples[y, x])) <= max_difference:
                        seen[ny, nx] = True
                        todo.append((ny, nx))
        if len(patch) <= max_size:
            for p in patch:
                out[p] = invalid
    return out


class TestSpeckles:
    # A surface at 640 (10 px), a speckle of two pixels at 1280, one lone pixel at 2000, a
    # pixel 64 (1 px) off the surface that belongs to it, and invalid (0) pixels.
    HAND_MADE = np.array(
        [
            [640, 640, 640, 640, 640, 640],
            [640, 1280, 1280, 640, 704, 640],
            [640, 640, 640, 640, 640, 0],
            [0, 0, 640, 2000, 640, 0],
        ],
        dtype=np.uint16,
    )

    def test_hand_made_image(self, ps):
        image = make_image(ps, self.HAND_MADE, ps.PixelFormat_Mono16)
        filtered = ps.ImageUtilityStereo.FilterSpeckles(image, 2, 1, SCALE, 0.0).GetNDArray()
        expected = self.HAND_MADE.copy()
        expected[1, 1:3] = 0
        expected[3, 3] = 0
        np.testing.assert_array_equal(filtered, expected)
        np.testing.assert_array_equal(image.GetNDArray(), self.HAND_MADE)  # the source is left alone

    @pytest.mark.parametrize("max_size, threshold, invalid", [(1, 1, 0.0), (3, 0, 0.0), (20, 20, 0.0), (2, 1, 640.0), (0, 1, 0.0)])
    def test_against_the_reference(self, ps, max_size, threshold, invalid):
        rng = np.random.default_rng(max_size * 7 + threshold)
        samples = (rng.integers(8, 12, (12, 16)) * 64 + rng.integers(0, 3, (12, 16)) * 40).astype(np.uint16)
        samples[rng.random((12, 16)) < 0.15] = 0
        image = make_image(ps, samples, ps.PixelFormat_Mono16)
        filtered = ps.ImageUtilityStereo.FilterSpeckles(image, max_size, threshold, SCALE, invalid).GetNDArray()
        np.testing.assert_array_equal(filtered, speckle_filter(samples, max_size, threshold / SCALE, int(invalid)))

    def test_in_place_writes_into_the_array_behind_the_image(self, ps):
        array = self.HAND_MADE.copy()
        image = ps.Image.Create(6, 4, 0, 0, ps.PixelFormat_Mono16, array)
        assert ps.ImageUtilityStereo.FilterSpecklesFromImage(image, 2, 1, SCALE, 0.0) is None
        assert array[1, 1] == 0 and array[3, 3] == 0 and array[0, 0] == 640

    @pytest.mark.parametrize(
        "args, text",
        [((-1, 1, SCALE, 0.0), "must not be negative"), ((2, 1, 0.0, 0.0), "disparityScaleFactor must be a number above 0"),
         ((2, 1, SCALE, 70000.0), "0 to 65535")],
    )
    def test_bad_settings(self, ps, args, text):
        image = make_image(ps, self.HAND_MADE, ps.PixelFormat_Mono16)
        with pytest.raises(ps.OstrelException, match=text) as info:
            ps.ImageUtilityStereo.FilterSpeckles(image, *args)
        assert info.value.errorcode == ps.OSTREL_ERR_STEREO_SPECKLE_FILTER


@pytest.mark.parametrize(
    "call",
    [
        lambda ps, img, p: ps.ImageUtilityStereo.FilterSpeckles(img, 2, 1, SCALE, 0.0),
        lambda ps, img, p: ps.ImageUtilityStereo.CreateDepthImage(img, p, 0, [0, 0]),
        lambda ps, img, p: ps.ImageUtilityStereo.ComputeDistanceToPoint(img, p, ps.ImagePixel()),
    ],
)
def test_disparity_images_are_16_bit(ps, params, call):
    image = make_image(ps, np.zeros((2, 2), np.uint8), ps.PixelFormat_Mono8)
    with pytest.raises(ps.OstrelException, match="A disparity image is Mono16 or Coord3D_C16, not Mono8") as info:
        call(ps, image, params)
    assert info.value.errorcode == ps.OSTREL_ERR_STEREO_INVALID_PIXEL_FORMAT


def test_null_records_are_refused(ps, disparity):
    with pytest.raises(ValueError, match="invalid null reference in method 'ImageUtilityStereo_ComputeDistanceToPoint', argument 2"):
        ps.ImageUtilityStereo.ComputeDistanceToPoint(disparity[1], None, ps.ImagePixel())


def test_the_simulated_camera_is_no_stereo_camera(ps, cam):
    assert ps.ImageUtilityStereo.IsStereoCamera(cam) is False


def test_whether_a_camera_is_stereo_needs_it_initialised(ps, system):
    cameras = system.GetCameras()
    camera = cameras.GetByIndex(1)
    cameras.Clear()
    with pytest.raises(ps.OstrelException, match="call Init\\(\\) on it first"):
        ps.ImageUtilityStereo.IsStereoCamera(camera)
    with pytest.raises(ps.OstrelException, match="empty camera handle"):
        ps.ImageUtilityStereo.IsStereoCamera(ps.CameraPtr())


@pytest.mark.parametrize(
    "record, flat",
    [
        ("Stereo3DPoint", "Stereo3DPoint_x_get"),
        ("Stereo3DPoint", "Stereo3DPoint_pixel_get"),
        ("StereoCameraParameters", "StereoCameraParameters_baseline_get"),
        ("PointCloudParameters", "PointCloudParameters_ROIImageLeft_get"),
        ("CCMSettings", "CCMSettings_Application_get"),
        ("CCMSettings", "CCMSettings_CustomCCMCode_get"),
        ("PointCloud", "PointCloud_GetNumPoints"),
        ("PointCloud", "IPointCloud_GetNumPoints"),
    ],
)
def test_none_or_a_deleted_object_is_refused(ps, record, flat):
    import _PyOstrel

    deleted = getattr(ps, record)()
    getattr(_PyOstrel, "delete_" + record)(deleted)
    for obj in (None, deleted):
        with pytest.raises(TypeError, match=f"in method '{flat}', argument 1 of type"):
            getattr(_PyOstrel, flat)(obj)
