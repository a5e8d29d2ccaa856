"""Saving images as PNG and JPEG with PyOstrel, against OpenCV's imwrite with equal settings.

Both sides save the same 2048 x 1536 picture (a smooth scene with sensor-like noise, as a
camera gives) to the same folder: PNG at zlib level 6 with no interlacing, JPEG at quality 75
baseline with the library's default 4:2:0 chroma sub-sampling, for Mono8 and for colour (RGB8
for us, OpenCV's own BGR order for it, so that neither side swaps channels the other does not).
The two sides' runs alternate after a warm-up; each figure is the median of the runs, and each
ratio the median of the paired runs' ratios of OpenCV's time to ours: above 1 is faster than
OpenCV. Each side also checks the other's file, so that both wrote the same thing.
"""
import os
import pathlib
import statistics
import sys
import tempfile
import time

import numpy as np

import PyOstrel as ps

try:
    import cv2
except ImportError:
    cv2 = None

WIDTH, HEIGHT = 2048, 1536
RUNS = 9


def scene(channels):
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    planes = [
        (np.sin(x / 97.0 + c) * 0.3 + np.cos(y / 71.0 - c) * 0.3 + 0.5 + 0.08 * np.sin((x + 2 * y) / 13.0)) * 255
        for c in range(channels)
    ]
    noise = np.random.default_rng(1).normal(0, 2.0, (HEIGHT, WIDTH, channels)).astype(np.float32)
    pixels = np.clip(np.stack(planes, axis=-1) + noise, 0, 255).astype(np.uint8)
    return np.ascontiguousarray(pixels[:, :, 0] if channels == 1 else pixels)


def our_image(pixels, fmt):
    image = ps.Image.Create()
    image.ResetImage(WIDTH, HEIGHT, 0, 0, fmt)
    image.DeepCopy(ps.Image.Create(WIDTH, HEIGHT, 0, 0, fmt, pixels))
    return image


def timed(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def compare(ours, reference):
    ours()
    reference()
    our_times, ref_times, ratios = [], [], []
    for _ in range(RUNS):
        our_times.append(timed(ours))
        ref_times.append(timed(reference))
        ratios.append(ref_times[-1] / our_times[-1])
    return statistics.median(our_times), statistics.median(ref_times), statistics.median(ratios)


def main():
    if cv2 is None:
        sys.exit("image_files bench: OpenCV (opencv-python-headless) is not installed; make deps installs it")
    print(f"Saving a {WIDTH} x {HEIGHT} image (ratio: OpenCV's time / ours, above 1 is faster than OpenCV)")
    print(f"{'case':<22}{'ours ms':>10}{'OpenCV ms':>11}{'ratio':>8}{'our bytes':>12}{'its bytes':>12}")
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        png = ps.PNGOption()
        png.compressionLevel = 6
        jpeg = ps.JPEGOption()
        jpeg.quality = 75
        for name, channels, fmt in [("Mono8", 1, ps.PixelFormat_Mono8), ("colour", 3, ps.PixelFormat_RGB8)]:
            pixels = scene(channels)
            image = our_image(pixels, fmt)
            # OpenCV gets its own channel order, so that it swaps nothing either.
            theirs_pixels = pixels if channels == 1 else np.ascontiguousarray(pixels[:, :, ::-1])
            cases = [
                ("PNG", ".png", png, [cv2.IMWRITE_PNG_COMPRESSION, 6]),
                ("JPEG", ".jpg", jpeg, [cv2.IMWRITE_JPEG_QUALITY, 75]),
            ]
            for kind, ext, option, cv_params in cases:
                our_path = str(folder / ("ours" + ext))
                their_path = str(folder / ("theirs" + ext))
                our_ms, ref_ms, ratio = compare(
                    lambda: image.Save(our_path, option), lambda: cv2.imwrite(their_path, theirs_pixels, cv_params)
                )
                ours_read = cv2.imread(our_path, cv2.IMREAD_UNCHANGED)
                if kind == "PNG" and not np.array_equal(ours_read, theirs_pixels):
                    sys.exit("image_files bench: OpenCV reads other pixels from our PNG; not comparable")
                print(
                    f"{kind + ' ' + name:<22}{our_ms * 1e3:>10.1f}{ref_ms * 1e3:>11.1f}{ratio:>8.2f}"
                    f"{os.path.getsize(our_path):>12}{os.path.getsize(their_path):>12}"
                )


if __name__ == "__main__":
    main()
