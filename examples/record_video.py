"""Record frames from a camera into a video file: H.264 (MP4 or AVI), Motion-JPEG or uncompressed AVI.

    python examples/record_video.py [--codec h264|mjpeg|raw] [--avi] [--frames N] [--rate FPS]
                                    [--width W] [--height H] [--colour] [--out FILE]

Without hardware: OSTREL_SIM_CAMERAS=1 python examples/record_video.py
"""
import argparse
import os
import sys

import PyOstrel as ps


def video_options(args):
    """The option record of the codec asked for; the video takes the images' own size."""
    if args.codec == "h264":
        option = ps.H264Option()
        option.useMP4 = not args.avi
        option.crf = 23  # picture quality: lower is better and larger
        option.bitrate = 4000000  # but never more than 4 Mbit/s
    elif args.codec == "mjpeg":
        option = ps.MJPGOption()
        option.quality = 85
    else:
        option = ps.AVIOption()
    option.frameRate = args.rate
    return option


def configure(camera, args):
    camera.AcquisitionMode.SetValue(ps.AcquisitionMode_Continuous)
    camera.PixelFormat.SetValue(ps.PixelFormat_RGB8 if args.colour else ps.PixelFormat_Mono8)
    camera.OffsetX.SetValue(0)
    camera.OffsetY.SetValue(0)
    camera.Width.SetValue(min(args.width, camera.Width.GetMax()))
    camera.Height.SetValue(min(args.height, camera.Height.GetMax()))
    # The camera delivers at the rate the video will play at.
    if ps.IsWritable(camera.AcquisitionFrameRateEnable):
        camera.AcquisitionFrameRateEnable.SetValue(True)
        camera.AcquisitionFrameRate.SetValue(args.rate)
    camera.TLStream.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_OldestFirst)


def record(camera, recorder, count):
    """Appends count complete frames; returns how many incomplete ones were skipped."""
    skipped = 0
    recorded = 0
    camera.BeginAcquisition()
    try:
        while recorded < count:
            image = camera.GetNextImage(1000)  # milliseconds
            try:
                if image.IsIncomplete():
                    skipped += 1
                    continue
                recorder.Append(image)  # encodes now: the buffer can go back to the stream
                recorded += 1
            finally:
                image.Release()
    finally:
        camera.EndAcquisition()
    return skipped


def run(system, args):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found. To try a simulated one: OSTREL_SIM_CAMERAS=1 python examples/record_video.py")
        return 1
    camera = cameras[0]
    cameras.Clear()
    out = args.out or "recording." + ("mp4" if args.codec == "h264" and not args.avi else "avi")
    camera.Init()
    try:
        configure(camera, args)
        size = f"{camera.Width.GetValue()}x{camera.Height.GetValue()} {camera.PixelFormat.ToString()}"
        recorder = ps.OstrelVideo()
        recorder.Open(out, video_options(args))
        try:
            skipped = record(camera, recorder, args.frames)
        finally:
            recorder.Close()  # writes the index: the file plays to its last frame
    finally:
        camera.DeInit()
    codec = {"h264": "H.264", "mjpeg": "Motion-JPEG", "raw": "uncompressed"}[args.codec]
    print(f"Recorded {args.frames} frames ({size}) into {out}: {codec}, {args.rate:g} frames/s, "
          f"{os.path.getsize(out)} bytes")
    if skipped:
        print(f"skipped {skipped} incomplete frame(s)")
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--codec", choices=["h264", "mjpeg", "raw"], default="h264")
    parser.add_argument("--avi", action="store_true", help="H.264 in an AVI file instead of MP4")
    parser.add_argument("--frames", type=int, default=60)
    parser.add_argument("--rate", type=float, default=30.0, help="frames per second")
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=480)
    parser.add_argument("--colour", action="store_true", help="record RGB8 instead of Mono8")
    parser.add_argument("--out", help="the video file (default: recording.mp4 or recording.avi)")
    args = parser.parse_args(argv)
    system = ps.System.GetInstance()
    status = run(system, args)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
