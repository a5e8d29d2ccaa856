"""Event handlers registered with cameras, interfaces and the system: a registration keeps the
Python handler alive until it ends, the SDK calls the handler's override on its own thread,
and the registration forms pick the right handler class."""
import gc
import threading
import weakref

import pytest

import _PyOstrel as flat


def make_image_handler(ps):
    class Collector(ps.ImageEventHandler):
        def __init__(self):
            super().__init__()
            self.frame_ids = []
            self.arrived = threading.Event()

        def OnImageEvent(self, image):
            self.frame_ids.append(image.GetFrameID())
            image.Release()
            self.arrived.set()

    return Collector()


def make_removal_handler(ps):
    class Quiet(ps.DeviceRemovalEventHandler):
        def OnDeviceRemoval(self, camera):
            pass

    return Quiet()


def test_image_events_reach_the_python_handler(ps, cam):
    handler = make_image_handler(ps)
    cam.RegisterEventHandler(handler, 0)
    cam.BeginAcquisition()
    assert handler.arrived.wait(10)
    cam.EndAcquisition()
    cam.UnregisterEventHandler(handler)
    assert handler.frame_ids[:1] == [0]


@pytest.mark.parametrize(
    "owner, make",
    [
        ("camera", make_image_handler),
        ("interface", make_removal_handler),
        ("system", make_removal_handler),
    ],
)
def test_registration_keeps_the_handler_alive_until_it_ends(ps, system, cam, owner, make):
    target = {"camera": cam, "system": system, "interface": system.GetInterfaces().GetByInterfaceID("OstrelSimInterface")}[owner]
    handler = make(ps)
    alive = weakref.ref(handler)
    target.RegisterEventHandler(handler)
    del handler
    gc.collect()
    assert alive() is not None
    target.UnregisterEventHandler(alive())
    gc.collect()
    assert alive() is None


def test_a_handler_registered_twice_is_held_until_both_end(ps, system):
    interfaces = system.GetInterfaces()
    iface = interfaces.GetByInterfaceID("OstrelSimInterface")
    handler = make_removal_handler(ps)
    alive = weakref.ref(handler)
    iface.RegisterEventHandler(handler)
    system.RegisterEventHandler(handler)
    del handler
    iface.UnregisterEventHandler(alive())
    gc.collect()
    assert alive() is not None
    system.UnregisterEventHandler(alive())
    gc.collect()
    assert alive() is None
    interfaces.Clear()


def test_dropped_handler_keeps_receiving_images(ps, cam):
    handler = make_image_handler(ps)
    arrived = handler.arrived
    alive = weakref.ref(handler)
    cam.RegisterEventHandler(handler)
    del handler
    gc.collect()
    cam.BeginAcquisition()
    assert arrived.wait(10)
    cam.EndAcquisition()
    cam.UnregisterEventHandler(alive())


def test_an_override_that_raises_does_not_stop_acquisition(ps, cam, monkeypatch):
    import sys

    reported = []
    monkeypatch.setattr(sys, "unraisablehook", lambda report: reported.append(report.exc_type))

    class Failing(ps.ImageEventHandler):
        def __init__(self):
            super().__init__()
            self.calls = 0
            self.twice = threading.Event()

        def OnImageEvent(self, image):
            self.calls += 1
            image.Release()
            if self.calls >= 2:
                self.twice.set()
            raise ValueError("bad frame")

    handler = Failing()
    cam.RegisterEventHandler(handler)
    cam.BeginAcquisition()
    assert handler.twice.wait(10)
    cam.EndAcquisition()
    cam.UnregisterEventHandler(handler)
    assert reported == [ValueError] * handler.calls


class TestRegistrationForms:
    def test_image_handler_with_a_stream_index(self, ps, cam):
        handler = make_image_handler(ps)
        cam.RegisterEventHandler(handler, 0)
        cam.UnregisterEventHandler(handler)

    def test_wrong_pairs_fit_no_form(self, ps, cam):
        with pytest.raises(TypeError) as info:
            cam.RegisterEventHandler(make_image_handler(ps), "EventExposureEnd")
        assert str(info.value).endswith(
            "Wrong number or type of arguments for overloaded function '_SWIG_CamPtr_RegisterEventHandler'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    Ostrel::CameraBase::RegisterEventHandler(Ostrel::EventHandler &)\n"
            "    Ostrel::CameraBase::RegisterEventHandler(Ostrel::DeviceEventHandler &,Ostrel::GenICam::gcstring const &)\n"
            "    Ostrel::CameraBase::RegisterEventHandler(Ostrel::ImageEventHandler &,uint64_t)\n"
        )
        with pytest.raises(ValueError) as info:
            flat.ICameraBase_UnregisterEventHandler(cam.get(), None)
        assert str(info.value) == "invalid null reference in method 'ICameraBase_UnregisterEventHandler', argument 2 of type 'Ostrel::EventHandler &'"

    def test_unregistering_a_stranger_raises(self, ps, cam):
        with pytest.raises(ps.OstrelException):
            cam.UnregisterEventHandler(make_image_handler(ps))


def test_handler_classes_are_for_subclassing(ps):
    with pytest.raises(RuntimeError) as info:
        ps.ImageEventHandler()
    assert str(info.value) == "accessing abstract class or protected constructor"
    handler = make_image_handler(ps)
    with pytest.raises(RuntimeError) as info:
        flat.ImageEventHandler_OnImageEvent(handler, ps.ImagePtr())
    assert str(info.value) == "accessing protected member OnImageEvent"


# Every public callback, with an argument of its type. A subclass without the override that
# calls it (directly, or from an override through super()) reaches the class's own pure method,
# which raises, instead of coming back into itself.
PURE_CALLBACKS = [
    ("DeviceArrivalEventHandler", "OnDeviceArrival", lambda ps: ps.CameraPtr()),
    ("DeviceRemovalEventHandler", "OnDeviceRemoval", lambda ps: ps.CameraPtr()),
    ("InterfaceEventHandler", "OnDeviceArrival", lambda ps: ps.CameraPtr()),
    ("InterfaceEventHandler", "OnDeviceRemoval", lambda ps: ps.CameraPtr()),
    ("InterfaceArrivalEventHandler", "OnInterfaceArrival", lambda ps: ps.InterfacePtr()),
    ("InterfaceRemovalEventHandler", "OnInterfaceRemoval", lambda ps: ps.InterfacePtr()),
    ("SystemEventHandler", "OnInterfaceArrival", lambda ps: ps.InterfacePtr()),
    ("SystemEventHandler", "OnInterfaceRemoval", lambda ps: ps.InterfacePtr()),
    ("DeviceEventHandler", "OnDeviceEvent", lambda ps: ps.gcstring("EventExposureEnd")),
    ("LoggingEventHandler", "OnLogEvent", lambda ps: ps.LoggingEventDataPtr()),
]


@pytest.mark.parametrize("cls, method, make_argument", PURE_CALLBACKS, ids=[f"{c}.{m}" for c, m, _ in PURE_CALLBACKS])
def test_an_inherited_callback_is_pure(ps, cls, method, make_argument):
    bare = type("Bare", (getattr(ps, cls),), {})()
    with pytest.raises(RuntimeError) as info:
        getattr(bare, method)(make_argument(ps))
    assert str(info.value) == f"SWIG director pure virtual method called Ostrel::{cls}::{method}"
    calling_base = type("CallingBase", (getattr(ps, cls),), {method: lambda self, arg: getattr(super(type(self), self), method)(arg)})()
    with pytest.raises(RuntimeError) as info:
        getattr(calling_base, method)(make_argument(ps))
    assert str(info.value) == f"SWIG director pure virtual method called Ostrel::{cls}::{method}"


def test_helper_overrides_may_call_the_sdk_implementation(ps):
    class Annotated(ps.DeviceEventHandler):
        def OnDeviceEvent(self, eventName):
            pass

        def GetDeviceEventId(self):
            return super().GetDeviceEventId() + 1

        def GetDeviceEventName(self):
            return ps.gcstring("before:" + super().GetDeviceEventName())

    handler = Annotated()
    # No event has been handled: the SDK's id is 0 and its name empty.
    assert handler.GetDeviceEventId() == 1
    assert handler.GetDeviceEventName() == "before:"


def test_payload_of_no_event_is_an_empty_byte_array(ps):
    handler = make_image_handler(ps)
    assert handler.GetEventPayloadDataSize() == 0
    payload = handler.GetEventPayloadData()
    assert payload.dtype.name == "uint8" and payload.shape == (0,)
    handler.SetEventType(ps.OSTREL_EVENT_UNKNOWN)
    assert handler.GetEventType() == ps.OSTREL_EVENT_UNKNOWN
    with pytest.raises(OverflowError):
        handler.SetEventType(2**31)


@pytest.mark.parametrize("form", ["images", "image lists"])
def test_every_frame_arrives_once_in_order_while_the_main_thread_works(ps, cam, form):
    frames = 40
    received, threads, done = [], set(), threading.Event()

    def record(ids):
        received.extend(ids)
        threads.add(threading.get_ident())
        if len(received) >= frames:
            done.set()

    if form == "images":

        class Handler(ps.ImageEventHandler):
            def OnImageEvent(self, image):
                record([image.GetFrameID()])

    else:

        class Handler(ps.ImageListEventHandler):
            def OnImageListEvent(self, imageList):
                record([imageList.GetByIndex(i).GetFrameID() for i in range(imageList.GetSize())])

    handler = Handler()
    cam.Width.SetValue(64)
    cam.Height.SetValue(8)
    cam.AcquisitionMode.SetValue(ps.AcquisitionMode_MultiFrame)
    cam.AcquisitionFrameCount.SetValue(frames)
    cam.RegisterEventHandler(handler)
    try:
        cam.BeginAcquisition()
        work = 0
        while not done.is_set() and work < 10**8:
            work += sum(range(1000))  # the main thread keeps the interpreter busy meanwhile
        assert done.wait(10)
        cam.EndAcquisition()
    finally:
        cam.UnregisterEventHandler(handler)
    assert received == list(range(frames))
    assert threads and threading.get_ident() not in threads
