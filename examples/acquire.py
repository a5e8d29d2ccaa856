"""Configure a camera, grab frames into NumPy arrays and show what the stream counted.

    python examples/acquire.py [--frames N] [--width W] [--height H] [--rate FPS] [--serial S]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/acquire.py
"""
import argparse
import sys
import time

import PyOstrel as ps


def configure(camera, args):
    camera.AcquisitionMode.SetValue(ps.AcquisitionMode_Continuous)
    camera.PixelFormat.SetValue(ps.PixelFormat_Mono8)
    # Bounds depend on each other: first the offsets to 0, then the size.
    camera.OffsetX.SetValue(0)
    camera.OffsetY.SetValue(0)
    camera.Width.SetValue(min(args.width, camera.Width.GetMax()))
    camera.Height.SetValue(min(args.height, camera.Height.GetMax()))
    if ps.IsWritable(camera.ExposureTime):
        camera.ExposureTime.SetValue(args.exposure)
    if ps.IsWritable(camera.AcquisitionFrameRateEnable):
        camera.AcquisitionFrameRateEnable.SetValue(args.rate > 0)
        if args.rate > 0:
            camera.AcquisitionFrameRate.SetValue(args.rate)
    # Take the frames in the order they came, none dropped by the host.
    camera.TLStream.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_OldestFirst)


def grab(camera, count):
    """Grabs count frames; returns their mean grey values, the seconds it took and what the
    stream counted (before acquisition ends: frames still queued then count as dropped)."""
    means = []
    stream = camera.TLStream
    camera.BeginAcquisition()
    start = time.perf_counter()
    try:
        for _ in range(count):
            image = camera.GetNextImage(1000)  # milliseconds
            try:
                if image.IsIncomplete():
                    print(f"frame {image.GetFrameID()} incomplete: {ps.Image.GetImageStatusDescription(image.GetImageStatus())}")
                    continue
                pixels = image.GetNDArray()  # a copy: valid after Release()
            finally:
                image.Release()  # gives the buffer back to the stream
            means.append(float(pixels.mean()))
        elapsed = time.perf_counter() - start
        counted = (stream.StreamDeliveredFrameCount.GetValue(), stream.StreamDroppedFrameCount.GetValue(),
                   stream.StreamLostFrameCount.GetValue())
    finally:
        camera.EndAcquisition()
    return means, elapsed, counted


def run(system, args):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/acquire.py")
        return 1
    camera = cameras.GetBySerial(args.serial) if args.serial else cameras[0]
    cameras.Clear()
    if not camera.IsValid():
        print(f"No camera with serial number {args.serial}")
        return 1
    camera.Init()
    try:
        configure(camera, args)
        print(f"{camera.DeviceModelName.GetValue()} {camera.GetUniqueID()}: "
              f"{camera.Width.GetValue()}x{camera.Height.GetValue()} {camera.PixelFormat.ToString()}")
        means, elapsed, (delivered, dropped, lost) = grab(camera, args.frames)
        print(f"{len(means)} frames in {elapsed:.2f} s ({len(means) / elapsed:.1f} frames/s), "
              f"mean grey value {sum(means) / max(len(means), 1):.1f}")
        print(f"stream: delivered {delivered}, dropped {dropped}, lost {lost}")
    finally:
        camera.DeInit()
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=50)
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=480)
    parser.add_argument("--exposure", type=float, default=5000.0, help="microseconds")
    parser.add_argument("--rate", type=float, default=0.0, help="frames per second; 0 takes them as fast as they come")
    parser.add_argument("--serial", help="serial number of the camera (default: the first one)")
    args = parser.parse_args(argv)
    system = ps.System.GetInstance()
    status = run(system, args)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
