"""Image utilities against NumPy doing the same work on the same 2048 x 1536 frame, in this run.

Figures are the best of several runs; a ratio above 1 means the SDK is faster. The SDK's
functions include making the result image, and single-threaded loops (no SIMD) are what
limits them; NumPy's vectorised loops are the peer at full speed.
"""
import time

import numpy as np

import PyOstrel as ps

WIDTH, HEIGHT, RUNS = 2048, 1536, 7


def best(function):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def numpy_dolp(raw):
    raw = raw.astype(np.float32)
    i90, i45, i135, i0 = raw[0::2, 0::2], raw[0::2, 1::2], raw[1::2, 0::2], raw[1::2, 1::2]
    s0 = (i0 + i45 + i90 + i135) / 2
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(s0 > 0, np.minimum(np.hypot(i0 - i90, i45 - i135) / s0, 1), 0)


def numpy_scale2(array):
    rows = np.minimum(((np.arange(HEIGHT * 2) + 0.5) / 2).astype(int), HEIGHT - 1)
    cols = np.minimum(((np.arange(WIDTH * 2) + 0.5) / 2).astype(int), WIDTH - 1)
    return array[rows][:, cols]


def numpy_depth(samples, f, b, scale):
    with np.errstate(divide="ignore"):
        z = np.where(samples > 0, f * b / (samples * scale) * 1000, 0)
    return np.round(z).astype(np.uint16)


def report(name, ours, peer):
    print(f"{name:38s} SDK {ours * 1000:7.1f} ms   NumPy {peer * 1000:7.1f} ms   ratio {peer / ours:5.2f}x")


def main():
    rng = np.random.default_rng(0)
    mono = rng.integers(0, 256, (HEIGHT, WIDTH), dtype=np.uint8)
    image = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_Mono8, mono)
    polar = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_Polarized8, mono)
    report("nearest-neighbour scaling x2 (Mono8)", best(lambda: ps.ImageUtility.CreateScaled(image, 0, 2.0)),
           best(lambda: numpy_scale2(mono)))
    report("DoLP of Polarized8", best(lambda: ps.ImageUtilityPolarization.CreateDolp(polar)), best(lambda: numpy_dolp(mono)))
    report("normalise Mono8 to its range", best(lambda: ps.ImageUtility.CreateNormalized(image, ps.PixelFormat_Mono8)),
           best(lambda: ((mono - mono.min()) * (255.0 / (mono.max() - mono.min()))).round().astype(np.uint8)))
    samples = rng.integers(200, 3000, (HEIGHT, WIDTH), dtype=np.uint16)
    disparity = ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_Mono16, samples)
    params = ps.StereoCameraParameters()
    report("depth image from disparity (Mono16)",
           best(lambda: ps.ImageUtilityStereo.CreateDepthImage(disparity, params, 0, [0, 0])),
           best(lambda: numpy_depth(samples, params.focalLength, params.baseline, params.disparityScaleFactor)))


if __name__ == "__main__":
    main()
