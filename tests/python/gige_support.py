"""What the GigE Vision tests run against, on loopback only: Aravis's fake GigE Vision camera
(a real peer: discovery, control channel, stream, packet loss on demand) and a scripted device
that answers the messages the fake camera does not (ForceIP, action commands)."""
import contextlib
import fcntl
import itertools
import os
import shutil
import socket
import struct
import subprocess
import threading
import time

FAKE_CAMERA = shutil.which("arv-fake-gv-camera-0.8")
LOOPBACK = "127.0.0.1"
GVCP_PORT = 3956
# Outside a private network namespace every test run on this machine shares 127.0.0.1:3956,
# which only one fake device can hold: runs take turns on this lock.
GVCP_PORT_LOCK = "/tmp/ostrel-gige-gvcp-port.lock"

_serials = itertools.count(1)


def loopback_value(address=LOOPBACK):
    """What ReadPort returns for a big-endian register holding the address (ReadPort gives the
    four bytes in address order as a little-endian number)."""
    return struct.unpack("<I", socket.inet_aton(address))[0]


def ipv4_value(address):
    """An address as the transport-layer node maps give it (host order)."""
    return struct.unpack(">I", socket.inet_aton(address))[0]


@contextlib.contextmanager
def gvcp_port_turn(private_network):
    """Holds the GigE Vision port of 127.0.0.1 for the caller's fake devices."""
    if private_network:
        yield
        return
    with open(GVCP_PORT_LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


class FakeCamera:
    """arv-fake-gv-camera-0.8 on 127.0.0.1 with a serial number of its own."""

    def __init__(self, lost_per_thousand=0, genicam=None):
        self.serial = f"OT{os.getpid() % 100000}-{next(_serials)}"
        command = [FAKE_CAMERA, "-i", LOOPBACK, "-s", self.serial]
        if lost_per_thousand:
            command += ["-r", str(lost_per_thousand)]
        if genicam is not None:  # a description of its registers to serve instead of its own
            command += ["-g", str(genicam)]
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_until_found(self, system, timeout=10.0):
        """The camera's handle once discovery finds it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the fake camera ended at once (exit code {self.process.returncode})")
            cameras = system.GetCameras()
            camera = cameras.GetBySerial(self.serial)
            cameras.Clear()
            if camera.IsValid():
                return camera
            time.sleep(0.1)
        raise RuntimeError(f"discovery did not find the fake camera {self.serial} within {timeout} s")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class ScriptedDevice:
    """A device on 127.0.0.1:3956 that answers discovery as the given MAC and serial number and
    records the ForceIP and action commands it receives, acknowledging them when told to."""

    def __init__(self, serial, mac=0x0030530A0B0C, acknowledge=True, address=LOOPBACK):
        self.serial = serial
        self.mac = mac
        self.address = address  # the address it claims to have
        self.acknowledge = acknowledge
        self.received = []  # (command, flags, payload)
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind((LOOPBACK, GVCP_PORT))
        self.socket.settimeout(0.05)
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _discovery_payload(self):
        payload = bytearray(0xF8)
        struct.pack_into(">HH", payload, 0, 2, 0)
        struct.pack_into(">HI", payload, 0x0A, self.mac >> 32, self.mac & 0xFFFFFFFF)
        payload[0x24:0x28] = socket.inet_aton(self.address)
        payload[0x34:0x38] = socket.inet_aton("255.0.0.0")
        for offset, text in ((0x48, b"Scripted"), (0x68, b"GVCP Device"), (0xD8, self.serial.encode())):
            payload[offset : offset + len(text)] = text
        return bytes(payload)

    def _serve(self):
        answers = {0x0002: 0x0003, 0x0004: 0x0005, 0x0100: 0x0101}
        while self.running:
            try:
                data, sender = self.socket.recvfrom(1500)
            except socket.timeout:
                continue
            if len(data) < 8 or data[0] != 0x42:
                continue
            flags, command, length, request = struct.unpack(">BHHH", data[1:8])
            payload = data[8 : 8 + length]
            if command != 0x0002:
                self.received.append((command, flags, payload))
            if command not in answers or not (flags & 1) or (command != 0x0002 and not self.acknowledge):
                continue
            body = self._discovery_payload() if command == 0x0002 else b""
            self.socket.sendto(struct.pack(">HHHH", 0, answers[command], len(body), request) + body, sender)

    def close(self):
        self.running = False
        self.thread.join()
        self.socket.close()
