"""Grab a frame from a polarised camera and compute what polarisation shows: the four
polariser angles, the Stokes parameters, the degree and angle of linear polarisation, a
glare-reduced image, and a heat map of the degree of polarisation.

    python examples/polarization.py [--width W] [--height H] [--out FOLDER] [--serial S]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/polarization.py
"""
import argparse
import os
import sys

import numpy as np

import PyOstrel as ps

Polar = ps.ImageUtilityPolarization


def floats(image):
    """A Mono32f image as a 2-D float32 array (GetNDArray hands out integer formats only)."""
    return image.GetData().reshape(image.GetHeight(), image.GetWidth())


def grab_polarized(camera, width, height):
    camera.PixelFormat.SetValue(ps.PixelFormat_Polarized8)
    camera.OffsetX.SetValue(0)
    camera.OffsetY.SetValue(0)
    camera.Width.SetValue(min(width, camera.Width.GetMax()))
    camera.Height.SetValue(min(height, camera.Height.GetMax()))
    camera.AcquisitionMode.SetValue(ps.AcquisitionMode_SingleFrame)
    camera.BeginAcquisition()
    try:
        image = camera.GetNextImage(1000)
        # A copy of our own, so that the stream's buffer goes back at once.
        frame = ps.Image.Create(image)
        image.Release()
    finally:
        camera.EndAcquisition()
    return frame


def analyse(frame, out):
    print(f"frame: {frame.GetWidth()}x{frame.GetHeight()} {frame.GetPixelFormatName()}")
    quadrants = {name: Polar.ExtractPolarQuadrant(frame, getattr(ps, "OSTREL_POLARIZATION_QUADRANT_" + name))
                 for name in ("I0", "I45", "I90", "I135")}
    first = quadrants["I0"]
    print(f"quadrants: {first.GetWidth()}x{first.GetHeight()} {first.GetPixelFormatName()}, mean "
          + ", ".join(f"{name} {q.GetNDArray().mean():.1f}" for name, q in quadrants.items()))

    s0, s1, s2 = (floats(f(frame)) for f in (Polar.CreateStokesS0, Polar.CreateStokesS1, Polar.CreateStokesS2))
    print(f"Stokes: S0 mean {s0.mean():.1f}, S1 mean {s1.mean():.2f}, S2 mean {s2.mean():.2f}")

    dolp_image = Polar.CreateDolp(frame)
    dolp, aolp = floats(dolp_image), floats(Polar.CreateAolp(frame))
    counts, _ = np.histogram(aolp, bins=4, range=(0, 180))
    print(f"DoLP: mean {dolp.mean():.3f}, max {dolp.max():.3f}; AoLP (degrees) in quarters of 0-180: {counts.tolist()}")

    glare = Polar.CreateGlareReduced(frame).GetNDArray()
    print(f"glare reduced: mean {glare.mean():.1f} (S0 / 2 is {s0.mean() / 2:.1f})")

    # DoLP runs from 0 to 1: black for unpolarised light, through blue and so on, to white.
    heatmap = ps.ImageUtilityHeatmap.CreateHeatmap(dolp_image, 0.0, 1.0, ps.OSTREL_HEATMAP_COLOR_BLACK,
                                                   ps.OSTREL_HEATMAP_COLOR_WHITE, False, 0)
    print(f"heat map of the DoLP: {heatmap.GetWidth()}x{heatmap.GetHeight()} {heatmap.GetPixelFormatName()}")

    if out:
        os.makedirs(out, exist_ok=True)
        arrays = {"s0": s0, "s1": s1, "s2": s2, "dolp": dolp, "aolp": aolp, "glare_reduced": glare,
                  "dolp_heatmap": heatmap.GetNDArray()}
        for name, array in arrays.items():
            np.save(os.path.join(out, name + ".npy"), array)
        print(f"saved {len(arrays)} arrays in {out}")


def run(system, args):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/polarization.py")
        return 1
    camera = cameras.GetBySerial(args.serial) if args.serial else cameras[0]
    cameras.Clear()
    camera.Init()
    try:
        if not ps.IsAvailable(camera.PixelFormat) or "Polarized8" not in [
            ps.CEnumEntryPtr(e).GetSymbolic() for e in camera.PixelFormat.GetEntries() if ps.IsAvailable(e)
        ]:
            print("This camera has no polarised sensor (no PixelFormat Polarized8).")
            return 1
        analyse(grab_polarized(camera, args.width, args.height), args.out)
    finally:
        camera.DeInit()
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=480)
    parser.add_argument("--out", help="folder to save the results in as .npy arrays")
    parser.add_argument("--serial", help="serial number of the camera (default: the first one)")
    args = parser.parse_args(argv)
    system = ps.System.GetInstance()
    status = run(system, args)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
