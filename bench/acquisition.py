"""Acquisition into NumPy: each figure a ratio against a peer measured in this same run.

(a) GetNDArray of a 2048 x 1536 Mono8 image against numpy.copy of the same bytes: both make
    one new array holding a private copy of the pixels, so the ratio (copies per second, ours /
    NumPy's; goal >= 0.9) shows what the binding adds to the copy itself.

Each figure is a function returning its printed lines; the two sides' timed runs alternate
after a warm-up, so that a change in the machine's load hits both alike, and each ratio is the
median of the paired runs' ratios.
"""
import statistics
import time

import numpy as np

import PyOstrel as ps

RUNS = 9
TARGET_RUN_SECONDS = 0.2


def calibrated(fn):
    """Warms fn up and returns a call count that takes about TARGET_RUN_SECONDS."""
    count = 4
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


def compare_rates(ours, peer):
    """Median calls per second of each side and the median ratio of paired runs."""
    our_count, peer_count = calibrated(ours), calibrated(peer)
    our_rates, peer_rates, ratios = [], [], []
    for _ in range(RUNS):
        our_rates.append(our_count / timed(ours, our_count))
        peer_rates.append(peer_count / timed(peer, peer_count))
        ratios.append(our_rates[-1] / peer_rates[-1])
    return statistics.median(our_rates), statistics.median(peer_rates), statistics.median(ratios)


def figure_ndarray(width=2048, height=1536):
    """(a) GetNDArray of a Mono8 image against numpy.copy of the same bytes."""
    pixels = np.random.default_rng(1).integers(0, 256, (height, width), dtype=np.uint8)
    image = ps.Image.Create(width, height, 0, 0, ps.PixelFormat_Mono8, pixels)
    if not np.array_equal(image.GetNDArray(), pixels):
        raise SystemExit("acquisition bench: GetNDArray does not return the image's pixels")
    ours, numpy_rate, ratio = compare_rates(image.GetNDArray, lambda: np.copy(pixels))
    megabytes = pixels.nbytes / 1e6
    return [
        f"(a) GetNDArray {width}x{height} Mono8: {ours:,.0f}/s ({ours * megabytes / 1000:.1f} GB/s), "
        f"numpy.copy {numpy_rate:,.0f}/s, ratio {ratio:.2f}x (goal >= 0.9)"
    ]


FIGURES = [figure_ndarray]


def main():
    for figure in FIGURES:
        for line in figure():
            print(line)


if __name__ == "__main__":
    main()
