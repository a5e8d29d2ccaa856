"""A first look at PyOstrel: acquire from a simulated camera into NumPy, convert, save, record.

Run with `make demo`. Without OSTREL_SIM_CAMERAS set, the demo asks the SDK for one simulated
camera; with a real camera attached, set OSTREL_SIM_CAMERAS=0 to use that one instead. The
pictures and the video go to the folder given as the first argument (default: demo-output).
"""
import os
import sys
import time

import numpy as np

# The system reads this when it is created, so before the first System.GetInstance().
os.environ.setdefault("OSTREL_SIM_CAMERAS", "1")

import PyOstrel as ps  # noqa: E402

FRAMES = 300
WIDTH, HEIGHT = 640, 480
RATE = 150.0  # frames per second, so that the progress can be watched
VIDEO_FRAMES = 60  # two seconds at the video's 30 frames/s


def progress(done, total, started):
    width = 40
    filled = width * done // total
    rate = done / max(time.perf_counter() - started, 1e-9)
    sys.stdout.write(f"\r  [{'#' * filled}{'.' * (width - filled)}] {done}/{total} frames, {rate:5.1f} frames/s")
    sys.stdout.flush()


def configure(camera):
    camera.PixelFormat.SetValue(ps.PixelFormat_Mono8)
    camera.Width.SetValue(WIDTH)
    camera.Height.SetValue(HEIGHT)
    if ps.IsWritable(camera.TestPattern):
        # The simulated camera's documented pattern, so the demo can check every pixel.
        camera.TestPattern.SetValue(ps.TestPattern_Increment)
    camera.AcquisitionFrameRateEnable.SetValue(True)
    camera.AcquisitionFrameRate.SetValue(RATE)


def pattern_slab():
    """The test pattern of every frame at once: frame n is rows n mod 256 onward of this slab,
    since its pixel (x, y) is (x + y + n) mod 256. Comparing a frame with its slice costs a
    fraction of the frame period; computing the pattern anew for each frame would not."""
    rows, columns = np.mgrid[0 : HEIGHT + 256, 0:WIDTH]
    return ((rows + columns) % 256).astype(np.uint8)


def acquire(camera):
    """Grabs FRAMES frames; returns how many matched the test pattern, the frame rate and what
    the stream counted."""
    slab = pattern_slab()
    simulated = camera.TestPattern.GetAccessMode() != ps.NI
    matching = 0
    camera.BeginAcquisition()
    started = time.perf_counter()
    try:
        for done in range(1, FRAMES + 1):
            with camera.GetNextImage(2000) as image:  # released at the end of the block
                pixels = image.GetNDArray()  # a read-only copy of the frame, valid after Release()
                n = image.GetFrameID()
            if simulated and np.array_equal(pixels, slab[n % 256 : n % 256 + HEIGHT]):
                matching += 1
            if done % 10 == 0 or done == FRAMES:
                progress(done, FRAMES, started)
        rate = FRAMES / (time.perf_counter() - started)
        stream = camera.TLStream
        counted = (
            stream.StreamDeliveredFrameCount.GetValue(),
            stream.StreamLostFrameCount.GetValue(),
            stream.StreamDroppedFrameCount.GetValue(),
        )
    finally:
        camera.EndAcquisition()
    print()
    return matching, rate, counted


def explain_losses(lost, dropped):
    """Why frames went missing, in the stream's own terms."""
    if lost:
        print(f"  {lost} frames were lost: the camera found no free buffer for them, because the program took "
              f"frames more slowly than the camera made them (raise StreamBufferCountManual, or take frames faster).")
    if dropped:
        print(f"  {dropped} frames were dropped by the host: the buffer handling mode replaced queued frames "
              f"with newer ones before the program took them.")


def colour_part(camera, folder):
    """Grabs Bayer frames, demosaics them, saves pictures and records a short video; returns what was written."""
    camera.PixelFormat.SetValue(ps.PixelFormat_BayerRG8)
    if ps.IsWritable(camera.TestPattern):
        camera.TestPattern.SetValue(ps.TestPattern_Off)  # the simulated scene
    camera.AcquisitionFrameRate.SetValue(30.0)
    processor = ps.ImageProcessor()
    processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR)
    video_path = os.path.join(folder, "demo.mp4")
    option = ps.H264Option()
    option.frameRate = 30.0
    option.useMP4 = True
    recorder = ps.OstrelVideo()
    recorder.Open(video_path, option)
    written = []
    camera.BeginAcquisition()
    try:
        for done in range(1, VIDEO_FRAMES + 1):
            with camera.GetNextImage(2000) as image:
                rgb = processor.Convert(image, ps.PixelFormat_RGB8)  # a new image: the buffer goes back at once
                if done == 1:
                    raw_path = os.path.join(folder, "frame.osi")
                    image.Save(raw_path)  # the raw Bayer frame with its whole description
                    written.append(raw_path)
            recorder.Append(rgb)
            if done == 1:
                for name in ("frame.png", "frame.jpg"):
                    rgb.Save(os.path.join(folder, name))
                    written.append(os.path.join(folder, name))
            if done % 10 == 0:
                sys.stdout.write(f"\r  recorded {done}/{VIDEO_FRAMES} frames")
                sys.stdout.flush()
    finally:
        camera.EndAcquisition()
        recorder.Close()
    print()
    written.append(video_path)
    return written


def run(system, folder):
    cameras = system.GetCameras()
    if len(cameras) == 0:
        print("No cameras found (OSTREL_SIM_CAMERAS=1 gives a simulated one).")
        return 1
    camera = cameras[0]
    cameras.Clear()
    camera.Init()
    try:
        print(f"Camera: {camera.DeviceModelName.GetValue()} by {camera.DeviceVendorName.GetValue()}, "
              f"serial {camera.GetUniqueID()}, sensor {camera.SensorWidth.GetValue()}x{camera.SensorHeight.GetValue()}")
        configure(camera)
        print(f"Acquiring {FRAMES} frames of {WIDTH}x{HEIGHT} Mono8 at {RATE:.0f} frames/s:")
        matching, rate, (delivered, lost, dropped) = acquire(camera)
        print(f"Received {delivered} frames ({lost} lost) at {rate:.1f} frames/s; "
              f"{matching} of {FRAMES} match the test pattern (x + y + frame ID) mod 256 pixel for pixel.")
        explain_losses(lost, dropped)
        print(f"Device temperature {camera.DeviceTemperature.GetValue():.1f} °C; "
              f"a missing feature is refused clearly: ", end="")
        try:
            camera.Scan3dBaseline.GetValue()
        except ps.OstrelException as e:
            print(e.message)
        print(f"Demosaicing BayerRG8 frames to RGB8 (HQ linear), saving pictures and recording "
              f"{VIDEO_FRAMES} frames of H.264 video:")
        for path in colour_part(camera, folder):
            print(f"  wrote {os.path.abspath(path)} ({os.path.getsize(path):,} bytes)")
    finally:
        camera.DeInit()
    return 0


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "demo-output"
    os.makedirs(folder, exist_ok=True)
    system = ps.System.GetInstance()
    version = system.GetLibraryVersion()
    print(f"PyOstrel on the Ostrel SDK {version.major}.{version.minor}.{version.type}.{version.build}")
    status = run(system, folder)
    system.ReleaseInstance()
    return status


if __name__ == "__main__":
    sys.exit(main())
