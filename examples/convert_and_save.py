"""Demosaic one Bayer frame with every colour processing algorithm and save them side by side.

    python examples/convert_and_save.py [--out comparison.png] [--width W] [--height H]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/convert_and_save.py
The comparison picture is a grid of the algorithms' results (RGB8), each labelled in the
printed table by its place in the grid; the raw frame is saved beside it in the SDK's own file.
"""
import argparse
import os
import sys
import time

import numpy as np

import PyOstrel as ps

ALGORITHMS = [
    ("nearest neighbour", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR),
    ("nearest neighbour average", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR_AVG),
    ("bilinear", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR),
    ("edge sensing", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_EDGE_SENSING),
    ("HQ linear", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR),
    ("IPP", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_IPP),
    ("directional filter", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_DIRECTIONAL_FILTER),
    ("rigorous", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_RIGOROUS),
    ("weighted directional filter", ps.OSTREL_COLOR_PROCESSING_ALGORITHM_WEIGHTED_DIRECTIONAL_FILTER),
]
COLUMNS = 3


def grab_bayer_frame(camera, width, height):
    """One BayerRG8 frame of the camera's scene, as an image that outlives its buffer."""
    camera.PixelFormat.SetValue(ps.PixelFormat_BayerRG8)
    camera.OffsetX.SetValue(0)
    camera.OffsetY.SetValue(0)
    camera.Width.SetValue(min(width, camera.Width.GetMax()))
    camera.Height.SetValue(min(height, camera.Height.GetMax()))
    if ps.IsWritable(camera.TestPattern):
        # The counting pattern: its diagonal ramps and the sharp edges where they wrap show how
        # each algorithm treats gradients and edges.
        camera.TestPattern.SetValue(ps.TestPattern_Increment)
    camera.BeginAcquisition()
    try:
        with camera.GetNextImage(2000) as image:
            frame = ps.Image.Create(image)  # a copy that keeps its pixels after Release()
    finally:
        camera.EndAcquisition()
    return frame


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="comparison.png", help="the comparison picture (any format Save knows)")
    parser.add_argument("--width", type=int, default=320)
    parser.add_argument("--height", type=int, default=240)
    args = parser.parse_args()

    system = ps.System.GetInstance()
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No camera found (OSTREL_SIM_CAMERAS=1 gives a simulated one).")
        cameras.Clear()
        system.ReleaseInstance()
        return 1
    camera = cameras[0]
    cameras.Clear()
    with camera:
        frame = grab_bayer_frame(camera, args.width, args.height)
    del camera

    processor = ps.ImageProcessor()
    tiles = []
    print(f"Demosaicing a {frame.GetWidth()}x{frame.GetHeight()} {frame.GetPixelFormatName()} frame:")
    for place, (name, algorithm) in enumerate(ALGORITHMS):
        processor.SetColorProcessing(algorithm)
        start = time.perf_counter()
        rgb = processor.Convert(frame, ps.PixelFormat_RGB8)
        took = time.perf_counter() - start
        tiles.append(rgb.GetNDArray())
        row, column = divmod(place, COLUMNS)
        print(f"  row {row}, column {column}: {name:<28} {took * 1000:7.1f} ms")

    rows = [np.hstack(tiles[i : i + COLUMNS]) for i in range(0, len(tiles), COLUMNS)]
    grid = np.ascontiguousarray(np.vstack(rows))
    picture = ps.Image.Create(grid.shape[1], grid.shape[0], 0, 0, ps.PixelFormat_RGB8, grid)
    picture.Save(args.out)
    raw = os.path.splitext(args.out)[0] + "-raw.osi"
    frame.Save(raw)
    print(f"Saved the comparison ({grid.shape[1]}x{grid.shape[0]} RGB8) to {args.out} and the raw frame to {raw}")
    del frame, picture, rgb
    system.ReleaseInstance()
    return 0


if __name__ == "__main__":
    sys.exit(main())
