"""GigE Vision streaming from Aravis's fake camera (arv-fake-gv-camera-0.8 on 127.0.0.1) at its
highest frame rate: frames per second and lost packets through PyOstrel's GetNextImage loop,
against Aravis's own stream loop (its GObject bindings, in the system's Python) on the same
camera in the same run. Goal: >= 1x Aravis's frame rate with no more packets missing.

The runs alternate, ours and Aravis's, since the camera takes one controller at a time; each
figure is the median of the runs. Everything stays on loopback: the camera listens on
127.0.0.1, both sides open it by that address (no discovery broadcast), and where the machine
allows it (root) the benchmark runs in a network namespace of its own with only loopback up.
"""
import ctypes
import fcntl
import json
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import textwrap
import time

SECONDS = 3.0
RUNS = 3
SIZES = [(512, 512), (1024, 1024)]
BUFFERS = 10
LOOPBACK = "127.0.0.1"
FAKE_CAMERA = shutil.which("arv-fake-gv-camera-0.8")
# Outside a private network namespace, 127.0.0.1:3956 is shared with the tests of other runs.
GVCP_PORT_LOCK = "/tmp/ostrel-gige-gvcp-port.lock"

os.environ["OSTREL_GEV_INTERFACES"] = "lo"
os.environ["OSTREL_GEV_DEVICES"] = LOOPBACK  # asked by address: nothing is broadcast
os.environ.pop("OSTREL_SIM_CAMERAS", None)


def enter_private_network():
    """A network namespace with only loopback up, where the machine allows it (root)."""
    if os.geteuid() != 0 or ctypes.CDLL(None, use_errno=True).unshare(0x40000000) != 0:
        return False
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        fcntl.ioctl(s, 0x8914, struct.pack("16sH14s", b"lo", 0x1 | 0x8 | 0x40, b"\0" * 14))  # SIOCSIFFLAGS: up
    return True


PEER = textwrap.dedent("""
    import json, sys, time
    import gi
    gi.require_version("Aravis", "0.8")
    from gi.repository import Aravis, Gio
    width, height, seconds, buffers = (int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]))
    address = Gio.InetAddress.new_from_string("127.0.0.1")
    device = Aravis.GvDevice.new(address, address)
    camera = Aravis.Camera.new_with_device(device)
    camera.set_region(0, 0, width, height)
    camera.set_frame_rate(camera.get_frame_rate_bounds()[1])
    stream = camera.create_stream(None, None)
    payload = camera.get_payload()
    for _ in range(buffers):
        stream.push_buffer(Aravis.Buffer.new_allocate(payload))
    camera.start_acquisition()
    complete = incomplete = 0
    start = time.perf_counter()
    while time.perf_counter() - start < seconds:
        buffer = stream.timeout_pop_buffer(1000000)
        if buffer is None:
            continue
        if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
            complete += 1
        else:
            incomplete += 1
        stream.push_buffer(buffer)
    elapsed = time.perf_counter() - start
    camera.stop_acquisition()
    missing = stream.get_info_uint64_by_name("n_missing_packets")
    print(json.dumps({"fps": complete / elapsed, "incomplete": incomplete, "missing": missing}))
""")


def aravis_run(width, height):
    result = subprocess.run(["/usr/bin/python3", "-c", PEER, str(width), str(height), str(SECONDS), str(BUFFERS)],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip().splitlines()[-1] if result.stderr.strip() else "Aravis's loop failed")
    return json.loads(result.stdout)


def our_run(ps, system, width, height):
    cameras = system.GetCameras()
    camera = cameras[0]
    cameras.Clear()
    camera.Init()
    try:
        camera.Width.SetValue(width)
        camera.Height.SetValue(height)
        camera.AcquisitionFrameRate.SetValue(camera.AcquisitionFrameRate.GetMax())
        stream = camera.TLStream
        stream.StreamBufferCountManual.SetValue(BUFFERS)
        stream.StreamBufferHandlingMode.SetValue(ps.StreamBufferHandlingMode_OldestFirst)
        camera.BeginAcquisition()
        complete = incomplete = 0
        start = time.perf_counter()
        while time.perf_counter() - start < SECONDS:
            image = camera.GetNextImage(1000)
            if image.IsIncomplete():
                incomplete += 1
            else:
                complete += 1
            image.Release()
        elapsed = time.perf_counter() - start
        camera.EndAcquisition()
        missing = stream.StreamMissedPacketCount.GetValue()
        return {"fps": complete / elapsed, "incomplete": incomplete, "missing": missing}
    finally:
        camera.DeInit()


def main():
    if FAKE_CAMERA is None:
        print("gige: arv-fake-gv-camera-0.8 is not installed (scripts/install-deps installs aravis-tools); skipped")
        return 0
    private = enter_private_network()
    lock = open(GVCP_PORT_LOCK, "w")
    if not private:
        fcntl.flock(lock, fcntl.LOCK_EX)
    fake = subprocess.Popen([FAKE_CAMERA, "-i", LOOPBACK, "-s", "BENCH"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        import PyOstrel as ps

        system = ps.System.GetInstance()
        print(f"GigE Vision from the fake camera on loopback, {SECONDS:.0f} s runs, median of {RUNS}, {BUFFERS} buffers "
              f"({'private network namespace' if private else 'shared loopback'})")
        for width, height in SIZES:
            ours, theirs = [], []
            for _ in range(RUNS):
                theirs.append(aravis_run(width, height))
                ours.append(our_run(ps, system, width, height))
            fps_ours = statistics.median(r["fps"] for r in ours)
            fps_theirs = statistics.median(r["fps"] for r in theirs)
            print(f"  {width} x {height} Mono8: PyOstrel {fps_ours:.0f} frames/s, Aravis {fps_theirs:.0f} frames/s, "
                  f"ratio {fps_ours / fps_theirs:.2f}x (goal >= 1x); missing packets "
                  f"{sum(r['missing'] for r in ours)} vs {sum(r['missing'] for r in theirs)}, incomplete frames "
                  f"{sum(r['incomplete'] for r in ours)} vs {sum(r['incomplete'] for r in theirs)}")
        system.ReleaseInstance()
    finally:
        fake.kill()
        fake.wait()
        lock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
