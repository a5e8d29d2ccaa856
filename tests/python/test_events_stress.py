"""Handlers that cannot hurt: the classic faults of callbacks, provoked on purpose. Dropped,
deleted or unregistered while called, raising on every event, outliving their camera's
acquisition, initialisation or presence, registered from several threads while two cameras
stream, alive at interpreter exit: no crash, no deadlock, no callback after the unregister
call returned, and memory that stays flat."""
import gc
import os
import textwrap
import threading
import time
from types import SimpleNamespace

import pytest

import _PyOstrel as flat
from conftest import run_python

# Each stress loop runs a fixed number of rounds; the checks count events, never time them.
ROUNDS = 20


def small(ps, cam, rate=None):
    cam.Width.SetValue(64)
    cam.Height.SetValue(8)
    if rate:
        cam.AcquisitionFrameRateEnable.SetValue(True)
        cam.AcquisitionFrameRate.SetValue(rate)


@pytest.fixture
def streaming(ps, cam):
    """The first camera with small frames; stopped and with its device events off at the end."""
    small(ps, cam)
    yield cam
    if cam.get().IsValid() and cam.IsStreaming():
        cam.EndAcquisition()


def image_handler(ps, on_image=None):
    class Handler(ps.ImageEventHandler):
        def __init__(self):
            super().__init__()
            self.count = 0
            self.first = threading.Event()

        def OnImageEvent(self, image):
            self.count += 1
            if on_image:
                on_image(self, image)
            image.Release()
            self.first.set()

    return Handler()


def device_event_handler(ps):
    class Handler(ps.DeviceEventHandler):
        def __init__(self):
            super().__init__()
            self.count = 0
            self.first = threading.Event()

        def OnDeviceEvent(self, eventName):
            self.count += 1
            self.first.set()

    return Handler()


def switch_frame_events(ps, cam, state):
    nodemap = cam.GetNodeMap()
    for event in ("FrameStart", "ExposureEnd", "FrameEnd"):
        ps.CEnumerationPtr(nodemap.GetNode("EventSelector")).FromString(event)
        ps.CEnumerationPtr(nodemap.GetNode("EventNotification")).FromString(state)


@pytest.mark.parametrize("kind", ["image", "device event"])
def test_deleting_a_registered_handler_while_it_is_called(ps, streaming, kind):
    cam = streaming
    if kind == "device event":
        switch_frame_events(ps, cam, "On")
    try:
        for _ in range(ROUNDS):
            handler = image_handler(ps) if kind == "image" else device_event_handler(ps)
            cam.RegisterEventHandler(handler)
            cam.BeginAcquisition()
            assert handler.first.wait(10)
            flat_delete = getattr(flat, "delete_" + ("ImageEventHandler" if kind == "image" else "DeviceEventHandler"))
            flat_delete(handler)
            # Its registration ended with it: the frames go back to GetNextImage, and the
            # camera's registry no longer knows it.
            cam.GetNextImage(5000).Release()
            cam.EndAcquisition()
            with pytest.raises(ValueError):
                cam.UnregisterEventHandler(handler)
    finally:
        switch_frame_events(ps, cam, "Off")


def test_deleting_gives_back_the_registrations_reference(ps, streaming):
    import sys
    import weakref

    handler = image_handler(ps)
    alive = weakref.ref(handler)
    before = sys.getrefcount(handler)
    streaming.RegisterEventHandler(handler)
    assert sys.getrefcount(handler) == before + 1
    flat.delete_ImageEventHandler(handler)
    assert sys.getrefcount(handler) == before
    del handler
    gc.collect()
    assert alive() is None


def test_dropping_the_only_reference_while_streaming(ps, streaming):
    import weakref

    cam = streaming
    handler = image_handler(ps)
    first, alive = handler.first, weakref.ref(handler)
    cam.RegisterEventHandler(handler)
    del handler
    gc.collect()
    cam.BeginAcquisition()
    for _ in range(ROUNDS):
        gc.collect()
    assert first.wait(10) and alive() is not None
    cam.EndAcquisition()
    cam.UnregisterEventHandler(alive())
    gc.collect()
    assert alive() is None


def test_unregistering_inside_the_callback(ps, streaming):
    cam = streaming
    calls = []

    def unregister_self(handler, image):
        calls.append(image.GetFrameID())
        cam.UnregisterEventHandler(handler)

    for _ in range(ROUNDS):
        calls.clear()
        handler = image_handler(ps, unregister_self)
        cam.RegisterEventHandler(handler)
        cam.BeginAcquisition()
        assert handler.first.wait(10)
        # The next frame goes to GetNextImage: the handler was called exactly once.
        cam.GetNextImage(5000).Release()
        cam.EndAcquisition()
        assert len(calls) == 1


def test_no_callback_after_unregister_returns(ps, streaming):
    cam = streaming
    calls = []
    handler = image_handler(ps, lambda handler, image: (calls.append(1), time.sleep(0.001)))
    for _ in range(ROUNDS):
        cam.RegisterEventHandler(handler)
        handler.first.clear()
        if not cam.IsStreaming():
            cam.BeginAcquisition()
        assert handler.first.wait(10)
        cam.UnregisterEventHandler(handler)
        seen = len(calls)
        cam.GetNextImage(5000).Release()
        assert len(calls) == seen


@pytest.fixture
def unraisable(monkeypatch):
    """What Python reports as unraisable meanwhile (the hook is the program's to set)."""
    import sys

    reported = []

    def keep(report):
        # Not the report itself: its traceback holds the callback's frame, and with it the
        # image the callback received, whose buffer the camera needs back.
        reported.append(SimpleNamespace(exc_type=report.exc_type, exc_value=str(report.exc_value), object=report.object,
                                        traceback=report.exc_traceback is not None))

    monkeypatch.setattr(sys, "unraisablehook", keep)
    return reported


def test_a_handler_raising_on_every_image(ps, system, streaming, unraisable):
    cam = streaming
    log = []

    class Log(ps.LoggingEventHandler):
        def OnLogEvent(self, eventPtr):
            log.append(eventPtr.GetLogMessage())

    def fail(handler, image):
        raise ValueError("bad frame %d" % image.GetFrameID())

    handler = image_handler(ps, fail)
    log_handler = Log()
    system.RegisterLoggingEventHandler(log_handler)
    cam.AcquisitionMode.SetValue(ps.AcquisitionMode_MultiFrame)
    cam.AcquisitionFrameCount.SetValue(ROUNDS)
    cam.RegisterEventHandler(handler)
    try:
        cam.BeginAcquisition()
        deadline = time.monotonic() + 10
        while handler.count < ROUNDS and time.monotonic() < deadline:
            time.sleep(0.01)
        cam.EndAcquisition()
    finally:
        cam.UnregisterEventHandler(handler)
        system.UnregisterLoggingEventHandler(log_handler)
    # Every frame reached the handler, and every exception was reported with its traceback.
    assert handler.count == ROUNDS
    assert len(unraisable) == ROUNDS
    assert all(report.exc_type is ValueError and report.traceback for report in unraisable)
    assert sorted(report.exc_value for report in unraisable) == sorted("bad frame %d" % n for n in range(ROUNDS))
    assert unraisable[0].object is handler
    failures = [text for text in log if text.startswith("Image event handler failed: ")]
    assert len(failures) == ROUNDS
    assert failures[0] == "Image event handler failed: SWIG director method error. In method 'OnImageEvent': ValueError: bad frame 0"


@pytest.mark.parametrize("stop", ["EndAcquisition", "DeInit"])
def test_stopping_while_callbacks_run(ps, streaming, stop):
    cam = streaming
    for _ in range(ROUNDS):
        if not cam.IsInitialized():
            cam.Init()
            small(ps, cam)
        handler = image_handler(ps, lambda handler, image: time.sleep(0.002))
        cam.RegisterEventHandler(handler)
        cam.BeginAcquisition()
        assert handler.first.wait(10)
        getattr(cam, stop)()
        count = handler.count
        time.sleep(0.01)
        assert handler.count == count, "called after " + stop
        cam.UnregisterEventHandler(handler)


def test_removal_and_release_while_callbacks_run():
    # Removes cameras, so it runs in an interpreter of its own.
    child = run_python(
        textwrap.dedent(
            """
            import gc, threading, time, PyOstrel as ps
            system = ps.System.GetInstance()
            interfaces = system.GetInterfaces()
            tl = interfaces.GetByInterfaceID("OstrelSimInterface").GetTLNodeMap()
            class Handler(ps.ImageEventHandler):
                def __init__(self):
                    super().__init__()
                    self.first = threading.Event()
                def OnImageEvent(self, image):
                    time.sleep(0.002)
                    image.Release()
                    self.first.set()
            for round in range(10):
                ps.CCommandPtr(tl.GetNode("SimulatedCameraArrival")).Execute()
                cameras = system.GetCameras()
                cam = cameras[len(cameras) - 1]
                cameras.Clear()
                cam.Init()
                cam.Width.SetValue(64); cam.Height.SetValue(8)
                handler = Handler()
                cam.RegisterEventHandler(handler)
                cam.BeginAcquisition()
                assert handler.first.wait(10)
                ps.CIntegerPtr(tl.GetNode("DeviceSelector")).SetValue(len(system.GetCameras()) - 1)
                ps.CCommandPtr(tl.GetNode("SimulatedCameraRemoval")).Execute()
                assert not cam.get().IsValid()
                cam.EndAcquisition()
                cam.DeInit()
                del cam  # the registration ends with the camera
            del tl
            interfaces.Clear()
            gc.collect()
            system.ReleaseInstance()
            print("ok")
            """
        ),
        timeout=120,
    )
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == "ok"


def test_four_threads_register_while_two_cameras_stream(ps, system):
    cameras = system.GetCameras()
    cams = [cameras[0], cameras[1]]
    cameras.Clear()
    errors = []
    for cam in cams:
        cam.Init()
        small(ps, cam, rate=500)
        switch_frame_events(ps, cam, "On")
        cam.BeginAcquisition()

    def churn(seed):
        try:
            for n in range(ROUNDS * 5):
                cam = cams[(seed + n) % 2]
                handler = image_handler(ps) if n % 2 else device_event_handler(ps)
                if n % 3 == 0:
                    cam.RegisterEventHandler(handler, "EventFrameEnd") if n % 2 == 0 else cam.RegisterEventHandler(handler, 0)
                else:
                    cam.RegisterEventHandler(handler)
                time.sleep(0.001)
                if n % 4 == 0:
                    flat.delete_ImageEventHandler(handler) if n % 2 else flat.delete_DeviceEventHandler(handler)
                else:
                    cam.UnregisterEventHandler(handler)
        except Exception as error:  # reported below, on the test's thread
            errors.append(error)

    threads = [threading.Thread(target=churn, args=(seed,)) for seed in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(120)
    try:
        assert not any(thread.is_alive() for thread in threads), "a thread is stuck"
        assert errors == []
    finally:
        for cam in cams:
            cam.EndAcquisition()
            switch_frame_events(ps, cam, "Off")
            cam.DeInit()


def resident_kib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


@pytest.mark.skipif(
    "libasan" in os.environ.get("LD_PRELOAD", ""),
    reason="the address sanitizer keeps freed memory in quarantine, so the process grows by design",
)
def test_memory_stays_flat_over_a_long_loop(ps, streaming):
    cam = streaming
    switch_frame_events(ps, cam, "On")

    def rounds(count):
        for n in range(count):
            image = image_handler(ps)
            events = device_event_handler(ps)
            cam.RegisterEventHandler(image)
            cam.RegisterEventHandler(events)
            cam.BeginAcquisition()
            image.first.wait(10)
            events.first.wait(10)
            if n % 2:
                flat.delete_ImageEventHandler(image)
                flat.delete_DeviceEventHandler(events)
            else:
                cam.UnregisterEventHandler(image)
                cam.UnregisterEventHandler(events)
            cam.EndAcquisition()
        gc.collect()

    try:
        rounds(50)  # caches, pools and the interpreter's arenas settle
        before = resident_kib()
        rounds(300)
        grown = resident_kib() - before
    finally:
        switch_frame_events(ps, cam, "Off")
    assert grown < 4096, f"{grown} KiB more after 300 rounds"


SHUTDOWN_CHILD = """
import threading, PyOstrel as ps
system = ps.System.GetInstance()
cameras = system.GetCameras()
cam = cameras[0]
cam.Init()
cam.Width.SetValue(64); cam.Height.SetValue(8)
nodemap = cam.GetNodeMap()
for event in ("FrameStart", "ExposureEnd", "FrameEnd"):
    ps.CEnumerationPtr(nodemap.GetNode("EventSelector")).FromString(event)
    ps.CEnumerationPtr(nodemap.GetNode("EventNotification")).FromString("On")
seen = threading.Event()
class Images(ps.ImageEventHandler):
    def OnImageEvent(self, image):
        seen.set()
class Events(ps.DeviceEventHandler):
    def OnDeviceEvent(self, name):
        pass
class Log(ps.LoggingEventHandler):
    def OnLogEvent(self, record):
        pass
images, events, log = Images(), Events(), Log()
system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_DEBUG)
system.RegisterLoggingEventHandler(log)
cam.RegisterEventHandler(images)
cam.RegisterEventHandler(events)
{disown}
cam.BeginAcquisition()
assert seen.wait(10)
print("exiting", flush=True)
"""


@pytest.mark.parametrize("disown", ["", "images.__disown__() if hasattr(images, '__disown__') else None; del images, events, log"])
def test_interpreter_exit_with_handlers_registered_and_events_flowing(disown):
    for _ in range(3):
        child = run_python(SHUTDOWN_CHILD.format(disown=disown), timeout=60)
        assert (child.returncode, child.stdout.strip()) == (0, "exiting"), child.stderr
        assert "Fatal" not in child.stderr and "Exception ignored" not in child.stderr, child.stderr


def thread_switches():
    """Voluntary and involuntary context switches of each thread of this process."""
    switches = {}
    for tid in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{tid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if "ctxt_switches" in line)
        except FileNotFoundError:
            continue
        switches[int(tid)] = sum(int(value) for value in fields.values())
    return switches


def test_an_acquiring_camera_without_handlers_adds_no_waking_thread(ps, streaming):
    cam = streaming
    # Triggered and never triggered: acquiring, but no frame comes.
    cam.TriggerMode.SetValue(ps.TriggerMode_On)
    before = set(thread_switches())
    cam.BeginAcquisition()
    try:
        time.sleep(0.1)  # the new thread settles into its wait
        started = thread_switches()
        added = set(started) - before
        assert len(added) == 1, "only the camera's frame thread"
        time.sleep(0.5)
        after = thread_switches()
    finally:
        cam.EndAcquisition()
        cam.TriggerMode.SetValue(ps.TriggerMode_Off)
    main = threading.get_native_id()
    woke = {tid: after[tid] - started[tid] for tid in started if tid in after and tid != main and after[tid] != started[tid]}
    assert woke == {}, "threads that woke while nothing happened"
