"""Pixel conversion: each figure a ratio against a peer measured in this same run.

(a) BayerRG8 -> BGR8 at 2048 x 1536 with bilinear demosaicing, against OpenCV's cvtColor with
    COLOR_BayerBG2BGR (OpenCV's name for the same pattern; also bilinear), OpenCV with its own
    threads (goal >= 1x).
(b) Mono12p -> Mono16 at 2048 x 1536 against numpy.copy of an array of the output's size
    (6 MB): unpacking can be no faster than writing its output once (goal >= 0.5x).
(c) How a conversion scales from one thread to two (SetNumDecompressionThreads), for the
    bilinear conversion of (a) and the HQ linear one.

Both sides of a ratio run alternately after a warm-up, so that a change in the machine's load
hits both alike; each ratio is the median of the paired runs' ratios. The figures say what
limits them: memory bandwidth for (b), the cores for (c), on a machine shared with others.
"""
import os
import statistics
import time

import numpy as np

import PyOstrel as ps

RUNS = 9
TARGET_RUN_SECONDS = 0.25
WIDTH, HEIGHT = 2048, 1536


def calibrated(fn):
    count = 1
    while True:
        start = time.perf_counter()
        for _ in range(count):
            fn()
        elapsed = time.perf_counter() - start
        if elapsed >= TARGET_RUN_SECONDS / 4:
            return max(count, int(count * TARGET_RUN_SECONDS / elapsed))
        count *= 4


def timed(fn, count):
    start = time.perf_counter()
    for _ in range(count):
        fn()
    return time.perf_counter() - start


def compare(ours, peer):
    """Median milliseconds per call of each side, and the median ratio (peer time / our time)."""
    our_count, peer_count = calibrated(ours), calibrated(peer)
    our_ms, peer_ms, ratios = [], [], []
    for _ in range(RUNS):
        a = timed(ours, our_count) / our_count
        b = timed(peer, peer_count) / peer_count
        our_ms.append(a * 1e3)
        peer_ms.append(b * 1e3)
        ratios.append(b / a)
    return statistics.median(our_ms), statistics.median(peer_ms), statistics.median(ratios)


def bayer_to_bgr():
    import cv2

    rng = np.random.default_rng(1)
    mosaic = rng.integers(0, 256, size=(HEIGHT, WIDTH), dtype=np.uint8)
    image = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_BayerRG8, mosaic)
    processor = ps.ImageProcessor()
    processor.SetColorProcessing(ps.OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR)
    ours, theirs, ratio = compare(
        lambda: processor.Convert(image, ps.PixelFormat_BGR8), lambda: cv2.cvtColor(mosaic, cv2.COLOR_BayerBG2BGR)
    )
    return [
        f"(a) BayerRG8 -> BGR8 {WIDTH}x{HEIGHT}, bilinear: {ours:.2f} ms, OpenCV cvtColor {theirs:.2f} ms "
        f"({cv2.getNumThreads()} threads): {ratio:.2f}x OpenCV's speed (goal >= 1x)",
        "    limited by the kernel: one pass from the source rows with Highway vectors of 16-bit lanes (sums of four "
        "samples need them) and interleaved stores; on a machine shared with other work both sides lose time alike",
    ]


def mono12p_to_mono16():
    rng = np.random.default_rng(2)
    packed = rng.integers(0, 256, size=(HEIGHT, WIDTH * 3 // 2), dtype=np.uint8)
    image = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_Mono12p, packed)
    processor = ps.ImageProcessor()
    # Real data: a copy of freshly zeroed memory reads pages that are not there yet and flatters the peer.
    output_sized = rng.integers(0, 1 << 16, size=(HEIGHT, WIDTH), dtype=np.uint16)
    ours, theirs, ratio = compare(lambda: processor.Convert(image, ps.PixelFormat_Mono16), lambda: np.copy(output_sized))
    return [
        f"(b) Mono12p -> Mono16 {WIDTH}x{HEIGHT}: {ours:.2f} ms, numpy.copy of 6 MB {theirs:.2f} ms: "
        f"{ratio:.2f}x the copy's speed (goal >= 0.5x)",
        "    limited by the unpacking (Highway byte shuffles, eight samples a step, then the shift to 16 bits) and "
        "by writing a new 6 MB image each call, as the copy writes a new array",
    ]


def thread_scaling():
    rng = np.random.default_rng(3)
    mosaic = rng.integers(0, 256, size=(HEIGHT, WIDTH), dtype=np.uint8)
    image = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_BayerRG8, mosaic)
    lines = []
    for name in ("BILINEAR", "HQ_LINEAR"):
        one, two = ps.ImageProcessor(), ps.ImageProcessor()
        for p in (one, two):
            p.SetColorProcessing(getattr(ps, "OSTREL_COLOR_PROCESSING_ALGORITHM_" + name))
        one.SetNumDecompressionThreads(1)
        two.SetNumDecompressionThreads(2)
        ms_two, ms_one, ratio = compare(
            lambda: two.Convert(image, ps.PixelFormat_BGR8), lambda: one.Convert(image, ps.PixelFormat_BGR8)
        )
        lines.append(
            f"(c) {name} BayerRG8 -> BGR8: 1 thread {ms_one:.2f} ms, 2 threads {ms_two:.2f} ms: {ratio:.2f}x "
            f"(at most 2x on {os.cpu_count()} cores shared with other work)"
        )
    return lines


def main():
    for figure in (bayer_to_bgr, mono12p_to_mono16, thread_scaling):
        try:
            lines = figure()
        except ImportError as missing:
            lines = [f"{figure.__name__}: skipped, {missing.name} is not installed (make bench installs it)"]
        for line in lines:
            print(line, flush=True)


if __name__ == "__main__":
    main()
