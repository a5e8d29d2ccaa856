"""Firmware update through the updater library: the whole path on a simulated camera (its file
access, the camera's own check, the restart), the files it refuses, cancellation, the command
line and the binding's argument rules. The firmware files are built here from the documented
format, independently of the SDK's own code for it."""
import ctypes
import os
import struct
import zlib

import pytest

SERIAL = "1003"  # the camera these tests update; the others keep their firmware
MODEL = "Ostrel Simulated Camera"

ProgressCallback = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int32, ctypes.c_int32)
MessageCallback = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p)


def firmware(version="5.0.1", model=MODEL, payload=None):
    payload = os.urandom(3000) if payload is None else payload
    header = b"OSTRELFW" + struct.pack("<I", 1) + model.encode().ljust(32, b"\0") + version.encode().ljust(32, b"\0")
    return header + struct.pack("<II", len(payload), zlib.crc32(payload)) + payload


class Reports:
    """The updater's callbacks as ctypes functions, recording what they are told; progress
    returns cancel_at_stage's verdict."""

    def __init__(self, ps, cancel_stage=None):
        self.messages, self.progress = [], []

        def progress(stage, percent, done, total):
            self.progress.append((stage.decode(), percent, done, total))
            return 1 if stage.decode() == cancel_stage else 0

        self._progress = ProgressCallback(progress)
        self._message = MessageCallback(lambda text: self.messages.append(text.decode()) or 0)
        ps.OstrelUpdate_SetProgCallback(ctypes.cast(self._progress, ctypes.c_void_p).value)
        ps.OstrelUpdate_SetMsgCallback(ctypes.cast(self._message, ctypes.c_void_p).value)

    def stages(self):
        seen = []
        for stage, *_ in self.progress:
            if not seen or seen[-1] != stage:
                seen.append(stage)
        return seen


@pytest.fixture
def reports(ps, system):
    made = []
    yield lambda cancel_stage=None: made.append(Reports(ps, cancel_stage)) or made[-1]
    ps.OstrelUpdate_SetProgCallback(0)
    ps.OstrelUpdate_SetMsgCallback(0)


def running_version(system):
    cameras = system.GetCameras()
    camera = cameras.GetBySerial(SERIAL)
    cameras.Clear()
    with camera:
        return camera.DeviceFirmwareVersion.GetValue()


def update(ps, path, *options):
    return ps.UpdateFirmwareConsole(["ostrel-update", "--serial", SERIAL, "--file", str(path), *options])


def test_a_good_file_is_written_checked_and_runs_after_the_restart(ps, system, reports, tmp_path):
    seen = reports()
    path = tmp_path / "good.osfw"
    path.write_bytes(firmware("5.0.1", payload=os.urandom(10000)))
    assert update(ps, path) == 0, seen.messages
    assert seen.stages() == ["Checking", "Writing", "Restarting", "Verifying"]
    writing = [p for p in seen.progress if p[0] == "Writing"]
    size = path.stat().st_size
    assert [p[2] for p in writing] == sorted(p[2] for p in writing) and writing[-1][1:] == (100, size, size)
    assert seen.messages[-1] == f"camera {SERIAL} now runs firmware 5.0.1"
    assert running_version(system) == "5.0.1"


@pytest.mark.parametrize(
    "name, data, reason",
    [
        ("other model", firmware("6.0", model="Other Camera"), "is firmware for the model 'Other Camera'"),
        ("corrupt", firmware("6.0", payload=b"\x01" * 500)[:-1] + b"\x02", "is corrupt"),
        ("truncated", firmware("6.0")[:-100], "is truncated"),
        ("too long", firmware("6.0") + b"x", "after its declared end"),
        ("not firmware", b"MZ" + os.urandom(200), "not an Ostrel firmware file"),
        ("short header", firmware("6.0")[:40], "truncated"),
        ("newer format", firmware("6.0")[:8] + struct.pack("<I", 2) + firmware("6.0")[12:], "format version 2"),
    ],
)
def test_a_bad_file_is_refused_and_the_camera_keeps_its_firmware(ps, system, reports, tmp_path, name, data, reason):
    before = running_version(system)
    seen = reports()
    path = tmp_path / "bad.osfw"
    path.write_bytes(data)
    assert update(ps, path) == 3
    assert any(reason in message for message in seen.messages), seen.messages
    assert "Writing" not in seen.stages()
    assert running_version(system) == before


@pytest.mark.parametrize("where", ["missing", "folder"])
def test_a_file_that_cannot_be_read_is_refused(ps, system, reports, tmp_path, where):
    seen = reports()
    path = tmp_path / "missing.osfw" if where == "missing" else tmp_path
    assert update(ps, path) == 3
    assert str(path) in seen.messages[-1]


def test_cancelling_while_writing_leaves_the_old_firmware(ps, system, reports, tmp_path):
    before = running_version(system)
    seen = reports(cancel_stage="Writing")
    path = tmp_path / "fw.osfw"
    path.write_bytes(firmware("7.0", payload=os.urandom(5000)))
    assert update(ps, path) == 5
    assert "cancelled while writing" in seen.messages[-1]
    assert running_version(system) == before


def test_check_only_and_no_reset(ps, system, reports, tmp_path):
    before = running_version(system)
    seen = reports()
    path = tmp_path / "fw.osfw"
    path.write_bytes(firmware("8.1"))
    assert update(ps, path, "--check") == 0
    assert "the file holds firmware 8.1" in seen.messages[0] and running_version(system) == before
    assert update(ps, path, "--no-reset") == 0
    assert "after its next restart" in seen.messages[-1]
    assert running_version(system) == before
    # The restart, when the program does it, starts the new firmware; the camera comes back anew.
    cameras = system.GetCameras()
    camera = cameras.GetBySerial(SERIAL)
    cameras.Clear()
    camera.Init()
    camera.DeviceReset.Execute()
    import time

    deadline = time.monotonic() + 10
    while camera.get().IsValid() and time.monotonic() < deadline:
        time.sleep(0.02)
    camera.DeInit()
    del camera
    while time.monotonic() < deadline:
        cameras = system.GetCameras()
        back = cameras.GetBySerial(SERIAL)
        cameras.Clear()
        if back.IsValid():
            break
        time.sleep(0.02)
    del back
    assert running_version(system) == "8.1"


@pytest.mark.parametrize(
    "items, result, message",
    [
        (["ostrel-update"], 1, "name the camera with --serial or with --device-id"),
        (["--serial", "1003"], 1, "name the firmware file with --file"),
        (["--serial"], 1, "--serial needs a value"),
        (["--serial", "1003", "--file", "x", "--bogus"], 1, "unknown option '--bogus'"),
        (["--serial", "1003", "--file", "x", "--timeout", "soon"], 1, "--timeout takes a number of seconds"),
        (["--serial", "4711", "--file", "x"], 3, "cannot read the firmware file 'x'"),
        (["--help"], 0, "results: 0 done"),
    ],
)
def test_command_line(ps, system, reports, items, result, message):
    seen = reports()
    assert ps.UpdateFirmwareConsole(items) == result
    assert any(message in text for text in seen.messages), seen.messages


def test_an_unknown_camera(ps, system, reports, tmp_path):
    seen = reports()
    path = tmp_path / "fw.osfw"
    path.write_bytes(firmware())
    assert ps.UpdateFirmwareGUI(f'--serial 4711 --file "{path}"') == 2
    assert seen.messages == ["ostrel-update: no camera 4711 is connected"]


class TestArguments:
    @pytest.mark.parametrize("args", ["--help", [1], ["--help", None], None, 5])
    def test_console_takes_a_list_or_tuple_of_strings(self, ps, args):
        with pytest.raises(TypeError, match=r"^in method 'UpdateFirmwareConsole', argument 1 of type 'int ARGC, char \*\*ARGV'$"):
            ps.UpdateFirmwareConsole(args)

    def test_console_takes_bytes_and_tuples(self, ps, reports):
        seen = reports()
        assert ps.UpdateFirmwareConsole((b"ostrel-update", b"--help")) == 0
        assert seen.messages[0].startswith("usage: ostrel-update")

    def test_the_native_vector_form_takes_no_python_list(self, ps):
        with pytest.raises(TypeError, match=r"in method 'UpdateFirmware', argument 1 of type 'std::vector< std::string >'"):
            ps.UpdateFirmware(["--help"])
        with pytest.raises(ValueError, match="invalid null reference in method 'UpdateFirmware', argument 1"):
            ps.UpdateFirmware(None)
        with pytest.raises(TypeError, match="in method 'UpdateFirmwareGUI', argument 1 of type 'std::string'"):
            ps.UpdateFirmwareGUI(["--help"])

    def test_a_callback_that_is_no_int_leaves_the_old_one(self, ps, reports):
        seen = reports()
        with pytest.raises(TypeError):
            ps.OstrelUpdate_SetProgCallback("not an address")
        with pytest.raises(TypeError):
            ps.OstrelUpdate_SetMsgCallback(seen._message)  # a ctypes object, not its address
        assert ps.UpdateFirmwareConsole(["--help"]) == 0
        assert seen.messages  # the message callback set before still hears

    def test_zero_switches_a_callback_off(self, ps, reports, capfd):
        seen = reports()
        ps.OstrelUpdate_SetMsgCallback(0)
        assert ps.UpdateFirmwareConsole(["--help"]) == 0
        assert seen.messages == [] and "usage: ostrel-update" in capfd.readouterr().out


class TestCameraFileAccess:
    """The simulated camera's files through its node map, as any GenICam program drives them."""

    @pytest.fixture
    def files(self, ps, cam):
        def node(name):  # the camera's node map of the moment (a DeInit destroys it)
            return cam.GetNodeMap().GetNode(name)

        def run(operation, select=None, mode=None, offset=None, data=None, length=None):
            if select:
                ps.CEnumerationPtr(node("FileSelector")).FromString(select)
            if mode:
                ps.CEnumerationPtr(node("FileOpenMode")).FromString(mode)
            if data is not None:
                ps.CRegisterPtr(node("FileAccessBuffer")).Set(bytes(data).ljust(1024, b"\0"))
            if offset is not None:
                ps.CIntegerPtr(node("FileAccessOffset")).SetValue(offset)
            if length is not None:
                ps.CIntegerPtr(node("FileAccessLength")).SetValue(length)
            ps.CEnumerationPtr(node("FileOperationSelector")).FromString(operation)
            ps.CCommandPtr(node("FileOperationExecute")).Execute()
            status = ps.CEnumerationPtr(node("FileOperationStatus")).ToString()
            return status, ps.CIntegerPtr(node("FileOperationResult")).GetValue(), ps.CStringPtr(node("FileOperationMessage")).GetValue()

        run.read_buffer = lambda: bytes(ps.CRegisterPtr(node("FileAccessBuffer")).Get(1024))
        run.size = lambda: ps.CIntegerPtr(node("FileSize")).GetValue()
        return run

    def test_user_file_round_trip_and_kept_across_deinit(self, ps, cam, files):
        data = bytes(range(200))
        assert files("Open", select="UserFile1", mode="Write")[0] == "Success"
        assert files("Write", offset=0, data=data, length=200)[:2] == ("Success", 200)
        assert files("Write", offset=200, data=data[:50], length=50)[:2] == ("Success", 50)
        assert files("Close")[0] == "Success" and files.size() == 250
        cam.DeInit()
        cam.Init()
        assert files("Open", select="UserFile1", mode="Read")[0] == "Success"
        assert files("Read", offset=190, length=100)[:2] == ("Success", 60)
        assert files.read_buffer()[:60] == data[190:200] + data[:50]
        assert files("Close")[0] == "Success"
        assert files("Delete")[0] == "Success" and files.size() == 0

    @pytest.mark.parametrize(
        "steps, status, message",
        [
            ([("Read", {"select": "UserFile1", "length": 4})], "Failure", "is not open for reading"),
            ([("Open", {"select": "Firmware", "mode": "Read"})], "Failure", "can only be opened for writing"),
            ([("Open", {"select": "UserFile1", "mode": "Write"}), ("Open", {})], "Failure", "is open; close it first"),
            ([("Open", {"select": "UserFile1", "mode": "Write"}), ("Write", {"offset": 10, "data": b"x", "length": 1})], "Failure", "would leave a gap"),
            ([("Open", {"select": "UserFile1", "mode": "Write"})]
             + [("Write", {"offset": offset, "data": b"\xff" * 1024, "length": 1024}) for offset in range(0, 65536, 1024)]
             + [("Write", {"offset": 65536, "data": b"x", "length": 1})], "Overflow", "holds at most 65536 bytes"),
            ([("Open", {"select": "Firmware", "mode": "Write"}), ("Write", {"offset": 0, "data": b"OSTRELFW", "length": 8}), ("Close", {})], "Failure", "refused: the firmware file is truncated"),
        ],
        ids=["read unopened", "read firmware", "open twice", "gap", "overflow", "partial firmware"],
    )
    def test_misuse_fails_with_a_reason(self, ps, cam, files, steps, status, message):
        for operation, options in steps:
            result = files(operation, **options)
        assert result[0] == status and message in result[2], result
        files("Close", select="UserFile1")
        files("Close", select="Firmware")

    def test_the_camera_itself_refuses_firmware_for_another_model(self, ps, cam, files):
        image = firmware("9.9", model="Other Camera")
        assert files("Open", select="Firmware", mode="Write")[0] == "Success"
        for offset in range(0, len(image), 1024):
            chunk = image[offset : offset + 1024]
            assert files("Write", offset=offset, data=chunk, length=len(chunk))[0] == "Success"
        status, _, message = files("Close")
        assert status == "Failure" and message == "refused: the firmware is for the model 'Other Camera', not 'Ostrel Simulated Camera'"
