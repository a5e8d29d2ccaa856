"""Video encoding: frames per second of OstrelVideo against PyAV, measured in this same run.

1920 x 1080 RGB8 frames (smooth moving gradients with a little sensor noise, eight different
frames in turn) are recorded to a file by each side with the same settings:
(a) H.264: libx264, preset veryfast, crf 23, rate capped at 8 Mbit/s with a 16 Mbit buffer,
    YUV 4:2:0, in AVI. PyAV runs the same encoder through FFmpeg, from NumPy frames, with both
    of x264's threading modes; the faster is its figure.
(b) Motion-JPEG: ours at quality 75 (libjpeg-turbo, 4:2:0); PyAV's FFmpeg encoder at the
    fixed quantiser whose file comes closest in size to ours, so that both keep about the same
    picture; both files' sizes and PSNR are printed. Goal for both: >= 1x.

Each side's timed runs alternate, so that a change in the machine's load hits both alike; each
figure is the median of the runs, and the ratio the median of the paired runs' ratios. The time
of a run covers the whole file: open, every frame, and close (which flushes the encoder).
"""
import io
import os
import statistics
import sys
import tempfile
import time

import av
import numpy as np

import PyOstrel as ps

WIDTH, HEIGHT = 1920, 1080
FRAMES = {"h264": 40, "mjpeg": 80}
RUNS = 5
RATE = 30


def test_frames():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    rng = np.random.default_rng(0)
    frames = []
    for n in range(8):
        planes = [
            128 + 100 * np.sin((x + 8 * n) / 60) * np.cos(y / 90),
            128 + 90 * np.cos((x - 5 * n) / 110 + y / 70),
            40 + 170 * (x + y + 4 * n) / (WIDTH + HEIGHT),
        ]
        pixels = np.stack(planes, axis=-1) + rng.normal(0, 2, (HEIGHT, WIDTH, 3))
        frames.append(np.clip(pixels, 0, 255).astype(np.uint8))
    return frames


def ours(path, option, images, count):
    recorder = ps.OstrelVideo()
    start = time.perf_counter()
    recorder.Open(path, option)
    for n in range(count):
        recorder.Append(images[n % len(images)])
    recorder.Close()
    return time.perf_counter() - start


def pyav(path, codec, options, frames, count, pix_fmt, thread_type):
    start = time.perf_counter()
    with av.open(path, "w", format="avi") as container:
        stream = container.add_stream(codec, rate=RATE)
        stream.width, stream.height, stream.pix_fmt = WIDTH, HEIGHT, pix_fmt
        stream.codec_context.thread_type = thread_type
        stream.codec_context.thread_count = 0
        stream.options = options
        for n in range(count):
            frame = av.VideoFrame.from_ndarray(frames[n % len(frames)], format="rgb24")
            for packet in stream.encode(frame):
                container.mux(packet)
        for packet in stream.encode():
            container.mux(packet)
    return time.perf_counter() - start


def psnr(path, frames):
    """The mean PSNR of a file's frames against the frames recorded, in dB."""
    values = []
    with av.open(path) as container:
        for n, frame in enumerate(container.decode(video=0)):
            error = np.mean((frame.to_ndarray(format="rgb24").astype(np.float32) - frames[n % len(frames)]) ** 2)
            values.append(10 * np.log10(255.0**2 / error))
    return float(np.mean(values))


def compare(count, our_run, peer_run):
    """Median frames per second of each side and the median ratio of paired runs."""
    our_run(), peer_run()  # warm-up: encoders loaded, caches filled
    our_rates, peer_rates = [], []
    for _ in range(RUNS):
        our_rates.append(count / our_run())
        peer_rates.append(count / peer_run())
    ratios = [a / b for a, b in zip(our_rates, peer_rates)]
    return statistics.median(our_rates), statistics.median(peer_rates), statistics.median(ratios)


def race(title, folder, frames, images, option, count, codec, settings, pix_fmt):
    """The figure's two lines: each side's rate and the ratio, then what each file holds. The
    peer runs in its faster threading mode, found on a short run of each."""
    ours_path, peer_path = os.path.join(folder, "ours.avi"), os.path.join(folder, "peer.avi")
    modes = {mode: pyav(peer_path, codec, settings, frames, 12, pix_fmt, mode) for mode in ("FRAME", "SLICE")}
    mode = min(modes, key=modes.get)
    rate, peer_rate, ratio = compare(
        count,
        lambda: ours(ours_path, option, images, count),
        lambda: pyav(peer_path, codec, settings, frames, count, pix_fmt, mode),
    )
    return [
        f"{title}: ours {rate:.1f} frames/s, PyAV ({mode.lower()} threads) {peer_rate:.1f} frames/s: "
        f"{ratio:.2f}x (goal >= 1x)",
        f"    files: ours {os.path.getsize(ours_path) / count / 1024:.0f} KiB/frame at {psnr(ours_path, frames):.1f} dB, "
        f"PyAV {os.path.getsize(peer_path) / count / 1024:.0f} KiB/frame at {psnr(peer_path, frames):.1f} dB",
    ]


def h264(folder, frames, images):
    option = ps.H264Option()
    option.frameRate, option.crf, option.bitrate = float(RATE), 23, 8000000
    settings = {"preset": "veryfast", "crf": "23", "maxrate": "8000000", "bufsize": "16000000"}
    return race("(a) H.264 1920x1080 veryfast crf 23", folder, frames, images, option, FRAMES["h264"],
                "libx264", settings, "yuv420p")


def mjpeg(folder, frames, images):
    option = ps.MJPGOption()
    option.frameRate, option.quality = float(RATE), 75
    # The peer's quantiser whose file comes closest in size to ours.
    probe = os.path.join(folder, "probe.avi")
    ours(probe, option, images, 8)
    our_size = os.path.getsize(probe)
    sizes = {}
    for q in range(1, 11):
        pyav(probe, "mjpeg", {"qscale": str(q)}, frames, 8, "yuvj420p", "FRAME")
        sizes[q] = os.path.getsize(probe)
    q = min(sizes, key=lambda k: abs(sizes[k] - our_size))
    return race(f"(b) Motion-JPEG 1920x1080 quality 75 (PyAV qscale {q})", folder, frames, images, option,
                FRAMES["mjpeg"], "mjpeg", {"qscale": str(q)}, "yuvj420p")


def main():
    frames = test_frames()
    images = [ps.Image.Create(WIDTH, HEIGHT, 0, 0, ps.PixelFormat_RGB8, f) for f in frames]
    print(f"video encoding on {os.cpu_count()} cores, {WIDTH}x{HEIGHT} RGB8, median of {RUNS} runs")
    with tempfile.TemporaryDirectory() as folder:
        for figure in (h264, mjpeg):
            for line in figure(folder, frames, images):
                print(line, flush=True)
    print("Limits: H.264 time is x264's on both sides (the same encoder and preset; the conversion to "
          "YUV 4:2:0 is libswscale's on both); Motion-JPEG is libjpeg-turbo's SIMD coder against FFmpeg's "
          "own, on one core each unless FFmpeg's threads help. The machine's two cores are shared: "
          "figures move with its load, the ratios less.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
