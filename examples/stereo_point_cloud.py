"""From a disparity image to depth and a point cloud: filter speckles, make a depth image,
measure distances, compute a coloured point cloud, and save it as a PLY file that point-cloud
tools (MeshLab, CloudCompare, Open3D, plyfile) open.

    python examples/stereo_point_cloud.py [--out FILE.ply]

A stereo camera delivers the disparity and rectified images; here they are made up: a scene
of a floor, a wall and a box in front of it, seen by a 640 x 480 pair with a 12 cm baseline,
with a few speckles of mismatched disparity.
"""
import argparse
import os
import sys
import tempfile

import numpy as np

import PyOstrel as ps

Stereo = ps.ImageUtilityStereo
WIDTH, HEIGHT = 640, 480


def camera_parameters():
    params = ps.StereoCameraParameters()
    params.baseline = 0.12  # metres: points and distances come in metres
    params.focalLength = 600.0  # pixels
    params.principalPointU, params.principalPointV = WIDTH / 2, HEIGHT / 2
    params.disparityScaleFactor = 1 / 64  # disparities in 1/64 pixel
    params.invalidDataValue, params.invalidDataFlag = 0.0, True
    return params


def synthetic_scene(params):
    """Disparity samples (uint16) and an RGB8 image of a floor, a wall at 4 m and a box at 2 m."""
    v, u = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float64)
    depth = np.full((HEIGHT, WIDTH), 4.0)  # the wall
    floor = v > HEIGHT / 2 + 20
    # The floor lies 1.2 m below the camera: depth = f * 1.2 / (v - v0).
    depth[floor] = np.minimum(4.0, params.focalLength * 1.2 / (v[floor] - params.principalPointV))
    box = (abs(u - 380) < 60) & (abs(v - 250) < 50)
    depth[box] = 2.0
    samples = np.round(params.focalLength * params.baseline / depth / params.disparityScaleFactor).astype(np.uint16)
    rng = np.random.default_rng(1)
    for y, x in rng.integers((10, 10), (HEIGHT - 10, WIDTH - 10), (25, 2)):
        samples[y : y + 2, x : x + 2] = rng.integers(3000, 9000)  # speckles: mismatched disparities
    samples[:, :16] = 0  # no disparity where the right camera does not see
    colours = np.zeros((HEIGHT, WIDTH, 3), np.uint8)
    colours[...] = (180, 180, 200)
    colours[floor] = (120, 90, 60)
    colours[box] = (200, 40, 40)
    return samples, colours


def pixel(u, v):
    p = ps.ImagePixel()
    p.u, p.v = u, v
    return p


def run(out):
    params = camera_parameters()
    samples, colours = synthetic_scene(params)
    disparity = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_Mono16, samples)
    rectified = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_RGB8, colours)

    # Patches of up to 20 pixels whose disparity differs from their neighbours by more than
    # 2 pixels are mismatches: they become invalid (0).
    filtered = Stereo.FilterSpeckles(disparity, 20, 2, params.disparityScaleFactor, 0.0)
    removed = int(((samples != 0) & (filtered.GetNDArray() == 0)).sum())
    print(f"speckle filter: {removed} pixels made invalid")

    depth_range = [0.0, 0.0]
    depth = Stereo.CreateDepthImage(filtered, params, 0, depth_range)
    print(f"depth image: {depth.GetWidth()}x{depth.GetHeight()} {depth.GetPixelFormatName()}, "
          f"{depth_range[0]:.0f} mm to {depth_range[1]:.0f} mm")

    to_box = Stereo.ComputeDistanceToPoint(filtered, params, pixel(380, 250))
    across = Stereo.ComputeDistanceBetweenPoints(filtered, params, pixel(325, 250), pixel(435, 250))
    print(f"distance to the box: {to_box:.3f} m; across its front: {across:.3f} m")
    print(f"distance to a pixel without disparity: {Stereo.ComputeDistanceToPoint(filtered, params, pixel(5, 5))}")

    region = ps.PointCloudParameters()
    region.ROIImageRight, region.ROIImageBottom = WIDTH, HEIGHT
    region.decimationFactor = 2
    region.ROIWorldCoordinatesZMax = 3.5  # leave the wall out
    cloud = Stereo.ComputePointCloud(filtered, rectified, region, params)
    print(f"point cloud: {cloud.GetNumPoints()} points nearer than 3.5 m")

    cloud.SavePointCloudAsPly(out)
    loaded = ps.PointCloud()
    loaded.LoadPointCloudFromPly(out)
    print(f"saved {cloud.GetNumPoints()} points to {out}; loaded {loaded.GetNumPoints()} points back")
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "ostrel_point_cloud.ply"))
    args = parser.parse_args(argv)
    return run(args.out)


if __name__ == "__main__":
    sys.exit(main())
