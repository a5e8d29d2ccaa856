"""The SDK's log in Python: records at or above the system's level reach the logging handlers
with their fields, a kept record stays readable, and a handler may use the camera whose
operation logged (records never reach a handler while the SDK holds a lock)."""
import re
import textwrap
import threading

import pytest

from conftest import run_python

LEVELS = ["OSTREL_LOG_LEVEL_ERROR", "OSTREL_LOG_LEVEL_WARN", "OSTREL_LOG_LEVEL_INFO", "OSTREL_LOG_LEVEL_DEBUG"]


class LogCollector:
    """A LoggingEventHandler that keeps every record's handle, with the thread it came on."""

    def __init__(self, ps):
        self.records = []
        collector = self

        class Handler(ps.LoggingEventHandler):
            def OnLogEvent(self, eventPtr):
                collector.records.append((eventPtr, threading.current_thread().name))

        self.handler = Handler()

    def texts(self):
        return [record.GetLogMessage() for record, _ in self.records]


@pytest.fixture
def log(ps, system):
    collector = LogCollector(ps)
    system.RegisterLoggingEventHandler(collector.handler)
    yield collector
    system.UnregisterLoggingEventHandler(collector.handler)
    system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_ERROR)


def test_the_level_is_kept_as_given(ps, system):
    system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_DEBUG)
    assert system.GetLoggingEventPriorityLevel() == 700
    system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_ERROR)


def lifecycle(ps, cam):
    """Operations that log at several priorities."""
    cam.DeInit()
    cam.Init()
    cam.Width.SetValue(64)
    cam.Height.SetValue(8)
    cam.BeginAcquisition()
    cam.GetNextImage(5000).Release()
    cam.EndAcquisition()


@pytest.mark.parametrize("level", LEVELS)
def test_only_records_at_or_above_the_level_arrive(ps, system, cam, log, level):
    system.SetLoggingEventPriorityLevel(getattr(ps, level))
    lifecycle(ps, cam)
    priorities = {record.GetPriority() for record, _ in log.records}
    assert all(priority <= getattr(ps, level) for priority in priorities)
    if getattr(ps, level) >= ps.OSTREL_LOG_LEVEL_INFO:
        assert ps.OSTREL_LOG_LEVEL_INFO in priorities
    else:
        assert not priorities


def test_records_tell_what_a_user_debugging_a_camera_needs(ps, system, cam, log):
    system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_DEBUG)
    lifecycle(ps, cam)
    serial = cam.GetUniqueID()
    initialized = next(text for text in log.texts() if " initialized" in text)
    assert re.fullmatch(rf"Camera {serial} \(Ostrel Simulated Camera\) initialized: \d+ nodes", initialized)
    began = next(text for text in log.texts() if "began acquisition" in text)
    assert "buffer handling mode OldestFirst" in began
    ended = next(text for text in log.texts() if "ended acquisition" in text)
    assert re.search(r"\d+ frames made, 1 delivered, \d+ dropped and 0 lost \(buffer handling mode OldestFirst\)", ended)


def test_a_record_keeps_its_fields_after_the_callback(ps, system, cam, log):
    system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_INFO)
    cam.DeInit()
    cam.Init()
    record, thread = next((r, t) for r, t in log.records if " initialized" in r.GetLogMessage())
    assert record.IsValid()
    assert record.GetCategoryName() == "Ostrel.Camera"
    assert (record.GetPriority(), record.GetPriorityName()) == (ps.OSTREL_LOG_LEVEL_INFO, "INFO")
    assert record.GetNDC() == ""
    assert isinstance(record.GetThreadName(), str)
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}", record.GetTimestamp())
    # Logged by Init on this thread, so delivered on it once Init released its lock.
    assert thread == threading.current_thread().name


@pytest.mark.parametrize("args", [(), (0,), (None,)], ids=["no argument", "0", "None"])
def test_an_empty_record_handle(ps, args):
    empty = ps.LoggingEventDataPtr(*args)
    assert not empty.IsValid() and not empty
    assert empty == 0 and empty == ps.LoggingEventDataPtr()
    assert empty == None and not (empty != None)  # noqa: E711 - the comparison is what is tested


def test_a_record_handle_is_not_equal_to_none(ps, system, cam, log):
    system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_INFO)
    cam.DeInit()
    record = log.records[0][0]
    assert record != None and not (record == None)  # noqa: E711


def test_a_refused_register_write_is_logged(ps, system, cam, log):
    # The device refuses to overwrite its factory settings: a failed register access.
    cam.UserSetSelector.SetValue(ps.UserSetSelector_Default)
    with pytest.raises(ps.OstrelException):
        cam.UserSetSave.Execute()
    failures = [r for r, _ in log.records if r.GetCategoryName() == "Ostrel.GenApi"]
    assert [r.GetPriorityName() for r in failures] == ["ERROR"]
    assert re.fullmatch(r"Register write of 4 bytes at 0x508 through port Device failed: .*UserSetSave: the Default user set .*", failures[0].GetLogMessage())


# A log handler at DEBUG that uses the camera while the camera's own operation logs: each used
# to wait forever for the lock the operation held while it delivered its records.
REENTRANT_CHILD = """
import PyOstrel as ps
system = ps.System.GetInstance()
cameras = system.GetCameras()
cam = cameras[0]
cameras.Clear()
{before}
class Reentrant(ps.LoggingEventHandler):
    calls = 0
    def OnLogEvent(self, eventPtr):
        if self.calls == 0:
            self.calls += 1
            try:
                {action}
            except ps.OstrelException:
                pass
handler = Reentrant()
system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_DEBUG)
system.RegisterLoggingEventHandler(handler)
{operation}
system.UnregisterLoggingEventHandler(handler)
assert handler.calls == 1
if cam.IsStreaming():
    cam.EndAcquisition()
cam.DeInit()
del cam
system.ReleaseInstance()
print("returned")
"""


@pytest.mark.parametrize(
    "before, action, operation",
    [
        ("", "cam.GetNodeMap()", "cam.Init()"),
        ("cam.Init()", "cam.EndAcquisition()", "cam.BeginAcquisition()"),
        ("cam.Init()", "cam.DeInit()", "cam.DeInit()"),
        ("cam.Init(); cam.BeginAcquisition()", "cam.GetNodeMap().GetNode('Width')", "cam.EndAcquisition()"),
    ],
    ids=["GetNodeMap during Init", "EndAcquisition during BeginAcquisition", "DeInit during DeInit", "GetNodeMap during EndAcquisition"],
)
def test_a_log_handler_may_call_the_camera_that_logs(before, action, operation):
    child = run_python(REENTRANT_CHILD.format(before=before, action=action, operation=operation), timeout=60)
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == "returned"


def test_discovery_and_device_loss_are_logged():
    # Removes a camera, so it runs in an interpreter of its own.
    child = run_python(
        textwrap.dedent(
            """
            import PyOstrel as ps
            records = []
            class Log(ps.LoggingEventHandler):
                def OnLogEvent(self, eventPtr):
                    records.append((eventPtr.GetCategoryName(), eventPtr.GetPriorityName(), eventPtr.GetLogMessage()))
            system = ps.System.GetInstance()
            log = Log()
            system.RegisterLoggingEventHandler(log)
            system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_NOTICE)
            interfaces = system.GetInterfaces()
            tl = interfaces.GetByInterfaceID("OstrelSimInterface").GetTLNodeMap()
            ps.CCommandPtr(tl.GetNode("SimulatedCameraArrival")).Execute()
            cameras = system.GetCameras()
            cam = cameras[0]
            cam.Init()
            ps.CIntegerPtr(tl.GetNode("DeviceSelector")).SetValue(0)
            ps.CCommandPtr(tl.GetNode("SimulatedCameraRemoval")).Execute()
            for record in records:
                print(*record, sep="|")
            system.UnregisterLoggingEventHandler(log)
            """
        ),
        timeout=60,
    )
    assert child.returncode == 0, child.stderr
    lines = child.stdout.splitlines()
    assert any(re.fullmatch(r"Ostrel.System\|NOTICE\|Camera \d+ found on interface OstrelSimInterface", line) for line in lines), lines
    assert any(re.fullmatch(r"Ostrel.Camera\|WARN\|Camera 1001 was lost: .*", line) for line in lines), lines
    assert any(re.fullmatch(r"Ostrel.System\|NOTICE\|Camera 1001 is gone from interface OstrelSimInterface", line) for line in lines), lines
