"""Chunk data of the simulated camera, read through IImage.GetChunkData(): values equal to the
features that made the frame, frames without chunks, the inference boxes, and the binding's
rules for ChunkData and the box records."""
import gc

import pytest

CHUNKS = ["Timestamp", "FrameID", "ExposureTime", "Gain", "BlackLevel", "Width", "Height", "OffsetX", "OffsetY",
          "PixelFormat", "CounterValue", "InferenceFrameId", "InferenceResult", "InferenceConfidence",
          "InferenceBoundingBoxResult"]


def node(ps, camera, name):
    return camera.GetNodeMap().GetNode(name)


def enable(ps, camera, names, mode=True):
    ps.CBooleanPtr(node(ps, camera, "ChunkModeActive")).SetValue(mode)
    selector = ps.CEnumerationPtr(node(ps, camera, "ChunkSelector"))
    for name in names:
        selector.SetIntValue(selector.GetEntryByName(name).GetValue())
        ps.CBooleanPtr(node(ps, camera, "ChunkEnable")).SetValue(True)


def disable_all(ps, camera):
    """Chunk mode off, every chunk but the image off and the selector back on Image: the chunk
    settings belong to the camera's settings, which outlive DeInit."""
    if camera.IsStreaming():
        camera.EndAcquisition()
    ps.CBooleanPtr(node(ps, camera, "ChunkModeActive")).SetValue(False)
    selector = ps.CEnumerationPtr(node(ps, camera, "ChunkSelector"))
    for name in CHUNKS:
        selector.SetIntValue(selector.GetEntryByName(name).GetValue())
        ps.CBooleanPtr(node(ps, camera, "ChunkEnable")).SetValue(False)
    selector.SetIntValue(selector.GetEntryByName("Image").GetValue())


@pytest.fixture
def chunk_cam(ps, cam):
    """The first simulated camera with chunk mode on and every chunk enabled."""
    enable(ps, cam, CHUNKS)
    yield cam
    if cam.IsInitialized():
        disable_all(ps, cam)


def grab(camera, count):
    camera.BeginAcquisition()
    try:
        return [camera.GetNextImage(1000) for _ in range(count)]
    finally:
        camera.EndAcquisition()


def test_chunk_values_equal_the_features_that_made_the_frame(ps, chunk_cam):
    cam = chunk_cam
    cam.Width.SetValue(320)
    cam.Height.SetValue(240)
    cam.OffsetX.SetValue(16)
    cam.OffsetY.SetValue(8)
    cam.PixelFormat.SetValue(ps.PixelFormat_Mono12p)
    cam.ExposureTime.SetValue(5000.0)
    cam.Gain.SetValue(3.5)
    cam.BlackLevel.SetValue(1.25)
    ps.CCommandPtr(node(ps, cam, "CounterReset")).Execute()
    mode = ps.CBooleanPtr(node(ps, cam, "ChunkModeActive"))
    mode.SetValue(False)
    image_bytes = ps.CIntegerPtr(node(ps, cam, "PayloadSize")).GetValue()
    assert image_bytes == 320 * 240 * 3 // 2
    mode.SetValue(True)
    payload = ps.CIntegerPtr(node(ps, cam, "PayloadSize")).GetValue()
    assert payload > image_bytes  # the chunks travel behind the image

    images = grab(cam, 3)
    for index, image in enumerate(images):
        assert image.HasChunkData() and image.GetChunkLayoutId() != 0
        assert image.GetValidPayloadSize() == payload
        chunks = image.GetChunkData()
        assert chunks.GetFrameID() == image.GetFrameID() == index
        assert chunks.GetTimestamp() == image.GetTimeStamp()
        assert (chunks.GetWidth(), chunks.GetHeight(), chunks.GetOffsetX(), chunks.GetOffsetY()) == (320, 240, 16, 8)
        assert chunks.GetExposureTime() == cam.ExposureTime.GetValue()
        assert chunks.GetGain() == cam.Gain.GetValue()
        assert chunks.GetBlackLevel() == cam.BlackLevel.GetValue()
        assert chunks.GetCounterValue() == index + 1
        assert chunks.GetInferenceFrameId() == index
        assert chunks.GetInferenceResult() == index % 10
        assert chunks.GetInferenceConfidence() == 1.0 - (index % 5) * 0.125
        image.Release()
    # The camera's own Chunk features show the last frame, as a real camera's do.
    assert ps.CEnumerationPtr(node(ps, cam, "ChunkPixelFormat")).GetIntValue() == ps.CEnumerationPtr(node(ps, cam, "PixelFormat")).GetIntValue()
    assert ps.CIntegerPtr(node(ps, cam, "ChunkFrameID")).GetValue() == 2
    # The camera may have started more frames before the acquisition ended.
    assert ps.CIntegerPtr(node(ps, cam, "CounterValue")).GetValue() >= 3


def test_inference_boxes_follow_the_frame_id(ps, chunk_cam):
    for image in grab(chunk_cam, 4):
        n = image.GetFrameID()
        result = image.GetChunkData().GetInferenceBoundingBoxResult()
        assert (result.GetVersion(), result.GetBoxSize(), result.GetBoxCount()) == (1, 20, n % 4)
        for i in range(result.GetBoxCount()):
            box = result.GetBoxAt(i)
            x, y = 16 * (i + 1), 8 * (i + 1)
            assert (box.boxType, box.classId, box.confidence) == (i % 3, (n + i) % 10, 0.5 + 0.125 * i)
            if box.boxType == ps.INFERENCE_BOX_TYPE_CIRCLE:
                assert (box.circle.centerXCoord, box.circle.centerYCoord, box.circle.radius) == (x, y, 20 + i)
            elif box.boxType == ps.INFERENCE_BOX_TYPE_RECTANGLE:
                r = box.rect
                assert (r.topLeftXCoord, r.topLeftYCoord, r.bottomRightXCoord, r.bottomRightYCoord) == (x, y, x + 64, y + 48)
            else:
                r = box.rotatedRect
                assert (r.topLeftXCoord, r.bottomRightYCoord, r.rotationAngle) == (x, y + 48, 15 * i)
        with pytest.raises(ps.OstrelException):
            result.GetBoxAt(result.GetBoxCount())
        image.Release()


def test_a_frame_without_chunk_mode_has_no_chunk_data(ps, cam):
    (image,) = grab(cam, 1)
    assert not image.HasChunkData()
    assert image.GetChunkLayoutId() == 0
    with pytest.raises(ps.OstrelException) as error:
        image.GetChunkData()
    assert error.value.errorcode == ps.OSTREL_ERR_NOT_AVAILABLE
    assert "ChunkModeActive" in str(error.value)
    image.Release()


def test_a_chunk_that_was_not_enabled_is_refused_by_name(ps, cam):
    enable(ps, cam, ["Timestamp"])
    try:
        (image,) = grab(cam, 1)
        chunks = image.GetChunkData()
        assert chunks.GetTimestamp() == image.GetTimeStamp()
        with pytest.raises(ps.OstrelException, match="no Gain chunk.*ChunkEnable"):
            chunks.GetGain()
        image.Release()
    finally:
        disable_all(ps, cam)


@pytest.mark.parametrize("feature", ["ChunkModeActive", "ChunkEnable"])
def test_chunk_settings_are_locked_while_acquiring(ps, chunk_cam, feature):
    chunk_cam.BeginAcquisition()
    assert not ps.IsWritable(node(ps, chunk_cam, feature))
    with pytest.raises(ps.OstrelException):
        ps.CBooleanPtr(node(ps, chunk_cam, feature)).SetValue(False)


def test_the_image_chunk_cannot_be_disabled(ps, chunk_cam):
    selector = ps.CEnumerationPtr(node(ps, chunk_cam, "ChunkSelector"))
    selector.SetIntValue(selector.GetEntryByName("Image").GetValue())
    with pytest.raises(ps.OstrelException, match="always sent"):
        ps.CBooleanPtr(node(ps, chunk_cam, "ChunkEnable")).SetValue(False)


def test_chunk_data_outlives_release_copied_and_borrowed(ps, chunk_cam):
    (image,) = grab(chunk_cam, 1)
    borrowed = image.GetChunkData()
    copy = ps.ChunkData(borrowed)
    frame = borrowed.GetFrameID()
    image.Release()
    del image
    gc.collect()
    # The copy is Python's own; the borrowed one keeps its image object alive and reads the
    # frame's values, never freed memory.
    assert copy.GetFrameID() == frame
    assert borrowed.GetFrameID() == frame
    assert copy.GetInferenceBoundingBoxResult().GetBoxCount() == frame % 4


def test_chunk_data_classes_follow_the_binding_rules(ps):
    with pytest.raises(TypeError):
        ps.ChunkData()
    with pytest.raises(ValueError, match="invalid null reference in method 'new_ChunkData'"):
        ps.ChunkData(None)
    with pytest.raises(ValueError, match="invalid null reference in method 'new_InferenceBoundingBoxResult', argument 1"):
        ps.InferenceBoundingBoxResult(None)
    empty = ps.InferenceBoundingBoxResult()
    assert (empty.GetVersion(), empty.GetBoxCount()) == (0, 0)
    with pytest.raises(OverflowError, match="argument 2 of type 'uint16_t'"):
        empty.GetBoxAt(65536)
    with pytest.raises(ps.OstrelException):
        empty.GetBoxAt(0)


def test_set_chunks_refuses_none(ps, chunk_cam):
    (image,) = grab(chunk_cam, 1)
    copy = ps.ChunkData(image.GetChunkData())
    image.Release()
    with pytest.raises(ValueError, match="invalid null reference in method 'IChunkData_SetChunks'|invalid null reference in method 'ChunkData_SetChunks'"):
        copy.SetChunks(None)
    # Read again from the camera's node map, which still shows the frame's chunks.
    copy.SetChunks(chunk_cam.GetNodeMap())
    assert copy.GetFrameID() == 0


def test_new_boxes_are_zero(ps):
    box = ps.InferenceBoundingBox()
    assert (box.boxType, box.classId, box.confidence) == (0, 0, 0.0)
    shapes = [box.rect.topLeftXCoord, box.rect.bottomRightYCoord, box.circle.radius, box.rotatedRect.rotationAngle]
    assert shapes == [0, 0, 0, 0]


def test_shape_views_change_the_box_and_outlive_it(ps):
    box = ps.InferenceBoundingBox()
    view = box.rect
    view.topLeftXCoord = -7
    assert box.rect.topLeftXCoord == -7
    circle = ps.InferenceBoxCircle()
    circle.centerXCoord, circle.centerYCoord, circle.radius = 1, 2, 3
    box.circle = circle
    circle.radius = 9  # the box holds a copy
    assert (box.circle.centerXCoord, box.circle.centerYCoord, box.circle.radius) == (1, 2, 3)
    with pytest.raises((TypeError, ValueError)):
        box.rotatedRect = None
    del box
    gc.collect()
    assert view.topLeftXCoord == -7


BOX_FIELDS = [
    ("InferenceBoxRect", "topLeftXCoord", 40000, OverflowError, "int16_t"),
    ("InferenceBoxRect", "bottomRightYCoord", -32769, OverflowError, "int16_t"),
    ("InferenceBoxCircle", "radius", 2**15, OverflowError, "int16_t"),
    ("InferenceBoxRotatedRect", "rotationAngle", 1.5, TypeError, "int16_t"),
    ("InferenceBoundingBox", "classId", 40000, OverflowError, "int16_t"),
    ("InferenceBoundingBox", "confidence", 1e300, OverflowError, "float"),
    ("InferenceBoundingBox", "boxType", 2**31, OverflowError, "InferenceBoxType"),
]


@pytest.mark.parametrize("record, field, value, error, ctype", BOX_FIELDS)
def test_box_fields_refuse_values_outside_their_type(ps, record, field, value, error, ctype):
    with pytest.raises(error, match=f"in method '{record}_{field}_set', argument 2 of type '.*{ctype}'"):
        setattr(getattr(ps, record)(), field, value)


def test_the_sdk_file_keeps_chunk_values(ps, chunk_cam, tmp_path):
    (image,) = grab(chunk_cam, 1)
    path = tmp_path / "frame.osi"
    image.Save(str(path))
    saved = ps.ChunkData(image.GetChunkData())
    image.Release()
    loaded = ps.Image.Load(str(path))
    assert loaded.HasChunkData()
    chunks = loaded.GetChunkData()
    assert (chunks.GetFrameID(), chunks.GetTimestamp(), chunks.GetGain()) == (saved.GetFrameID(), saved.GetTimestamp(), saved.GetGain())
    assert chunks.GetInferenceBoundingBoxResult().GetBoxCount() == saved.GetInferenceBoundingBoxResult().GetBoxCount()
    with pytest.raises(ps.OstrelException, match="no SerialDataLength chunk"):
        chunks.GetSerialDataLength()


def test_a_damaged_chunk_value_in_the_file_is_refused(ps, chunk_cam, tmp_path):
    (image,) = grab(chunk_cam, 1)
    path = tmp_path / "frame.osi"
    image.Save(str(path))
    image.Release()
    data = bytearray(path.read_bytes())
    data[-3] ^= 0x40  # inside the chunk values, which end the file
    path.write_bytes(bytes(data))
    with pytest.raises(ps.OstrelException, match="chunk values of image 0"):
        ps.Image.Load(str(path))


def test_a_file_without_chunk_values_says_so(ps, cam, tmp_path):
    (image,) = grab(cam, 1)
    path = tmp_path / "frame.osi"
    image.Save(str(path))
    image.Release()
    # Images without chunk values keep the first version of the file, which older SDKs read.
    assert path.read_bytes()[8] == 1
    loaded = ps.Image.Load(str(path))
    assert not loaded.HasChunkData()
    with pytest.raises(ps.OstrelException, match="no chunk data"):
        loaded.GetChunkData()
