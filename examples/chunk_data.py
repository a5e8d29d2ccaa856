"""Read the chunk data a camera appends to its frames: turn chunk mode on, enable the chunks
wanted with ChunkSelector and ChunkEnable, and read each image's values with GetChunkData(),
including the boxes of the camera's inference network.

    python examples/chunk_data.py [--frames N]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/chunk_data.py
"""
import argparse
import sys

import PyOstrel as ps

CHUNKS = ["Timestamp", "FrameID", "ExposureTime", "Gain", "Width", "Height", "CounterValue",
          "InferenceResult", "InferenceConfidence", "InferenceBoundingBoxResult"]
SHAPES = {ps.INFERENCE_BOX_TYPE_RECTANGLE: "rectangle", ps.INFERENCE_BOX_TYPE_CIRCLE: "circle",
          ps.INFERENCE_BOX_TYPE_ROTATED_RECTANGLE: "rotated rectangle"}


def enable_chunks(camera, names):
    """Chunk mode on, and each chunk the camera has of names enabled; returns those it has."""
    nodemap = camera.GetNodeMap()
    if not ps.IsWritable(nodemap.GetNode("ChunkModeActive")):
        return []
    ps.CBooleanPtr(nodemap.GetNode("ChunkModeActive")).SetValue(True)
    selector = ps.CEnumerationPtr(nodemap.GetNode("ChunkSelector"))
    enable = ps.CBooleanPtr(nodemap.GetNode("ChunkEnable"))
    enabled = []
    for name in names:
        entry = selector.GetEntryByName(name)
        if entry is None or not ps.IsAvailable(entry):
            continue
        selector.SetIntValue(entry.GetValue())
        enable.SetValue(True)
        enabled.append(name)
    return enabled


def describe(box):
    shape = SHAPES.get(box.boxType, "box")
    if box.boxType == ps.INFERENCE_BOX_TYPE_CIRCLE:
        where = f"centre ({box.circle.centerXCoord}, {box.circle.centerYCoord}) radius {box.circle.radius}"
    elif box.boxType == ps.INFERENCE_BOX_TYPE_ROTATED_RECTANGLE:
        r = box.rotatedRect
        where = f"({r.topLeftXCoord}, {r.topLeftYCoord})-({r.bottomRightXCoord}, {r.bottomRightYCoord}) turned {r.rotationAngle} deg"
    else:
        r = box.rect
        where = f"({r.topLeftXCoord}, {r.topLeftYCoord})-({r.bottomRightXCoord}, {r.bottomRightYCoord})"
    return f"class {box.classId} ({box.confidence:.3f}) {shape} {where}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=3)
    args = parser.parse_args()

    system = ps.System.GetInstance()
    cameras = system.GetCameras()
    if cameras.GetSize() == 0:
        print("No camera found (set OSTREL_SIM_CAMERAS=1 for a simulated one).")
        cameras.Clear()
        system.ReleaseInstance()
        return 1
    camera = cameras.GetByIndex(0)
    cameras.Clear()
    camera.Init()
    try:
        enabled = enable_chunks(camera, CHUNKS)
        if not enabled:
            print("This camera sends no chunk data.")
            return 1
        print("chunks enabled:", ", ".join(enabled))
        camera.BeginAcquisition()
        for _ in range(args.frames):
            with camera.GetNextImage(1000) as image:
                chunks = ps.ChunkData(image.GetChunkData())  # a copy: lives on after the release
            print(f"frame {chunks.GetFrameID()}: timestamp {chunks.GetTimestamp()} ns, "
                  f"{chunks.GetWidth()}x{chunks.GetHeight()}, exposure {chunks.GetExposureTime():.1f} us, "
                  f"gain {chunks.GetGain():.1f} dB, counter {chunks.GetCounterValue()}, "
                  f"class {chunks.GetInferenceResult()} ({chunks.GetInferenceConfidence():.3f})")
            boxes = chunks.GetInferenceBoundingBoxResult()
            for i in range(boxes.GetBoxCount()):
                print("    box", i, describe(boxes.GetBoxAt(i)))
        camera.EndAcquisition()
        # Frames without chunk data say so clearly.
        ps.CBooleanPtr(camera.GetNodeMap().GetNode("ChunkModeActive")).SetValue(False)
        camera.BeginAcquisition()
        with camera.GetNextImage(1000) as image:
            try:
                image.GetChunkData()
            except ps.OstrelException as error:
                print(f"without chunk mode: HasChunkData {image.HasChunkData()}, {error.message}")
        camera.EndAcquisition()
    finally:
        if camera.IsStreaming():
            camera.EndAcquisition()
        camera.DeInit()
        del camera
        system.ReleaseInstance()
    return 0


if __name__ == "__main__":
    sys.exit(main())
