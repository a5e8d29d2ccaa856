"""Device events of the simulated camera: each kind arrives by name and for all events, on the
system's event thread, with its payload and its data nodes readable in the camera's node map
inside the handler, and timestamps that agree with the images'."""
import contextlib
import struct
import threading

import pytest

EVENTS = ["AcquisitionStart", "AcquisitionEnd", "FrameStart", "ExposureStart", "ExposureEnd", "FrameEnd", "Test", "Inference"]
FRAME_EVENTS = ["FrameStart", "ExposureStart", "ExposureEnd", "FrameEnd", "Inference"]


@pytest.fixture
def evcam(ps, cam):
    """The first camera with small frames, every device event switched off at the end."""
    cam.Width.SetValue(64)
    cam.Height.SetValue(8)
    yield cam
    if cam.IsInitialized():
        if cam.IsStreaming():
            cam.EndAcquisition()
        for event in EVENTS:
            notify(ps, cam, event, "Off")


def notify(ps, cam, event, state="On"):
    nodemap = cam.GetNodeMap()
    ps.CEnumerationPtr(nodemap.GetNode("EventSelector")).FromString(event)
    ps.CEnumerationPtr(nodemap.GetNode("EventNotification")).FromString(state)


def acquire(ps, cam, frames):
    """A MultiFrame acquisition of frames images; their timestamps."""
    cam.AcquisitionMode.SetValue(ps.AcquisitionMode_MultiFrame)
    cam.AcquisitionFrameCount.SetValue(frames)
    cam.BeginAcquisition()
    stamps = []
    for _ in range(frames):
        with cam.GetNextImage(5000) as image:
            stamps.append(image.GetTimeStamp())
    cam.EndAcquisition()
    return stamps


@contextlib.contextmanager
def registered(cam, handler, *form):
    cam.RegisterEventHandler(handler, *form)
    try:
        yield
    finally:
        cam.UnregisterEventHandler(handler)


class Recorder:
    """Makes a DeviceEventHandler that records each event: its name, id, payload and the data
    nodes of the event read inside the callback."""

    def __init__(self, ps, cam, expected):
        self.events, self.expected, self.done = [], expected, threading.Event()
        nodemap = cam.GetNodeMap()
        recorder = self

        class Handler(ps.DeviceEventHandler):
            def OnDeviceEvent(self, eventName):
                name = eventName.c_str()
                data = {}
                for suffix in ("FrameID", "Timestamp", "Result", "Confidence"):
                    node = nodemap.GetNode(name + suffix)
                    if node is not None:
                        data[suffix] = (ps.CFloatPtr if suffix == "Confidence" else ps.CIntegerPtr)(node).GetValue()
                recorder.events.append(
                    dict(name=name, id=self.GetDeviceEventId(), helper_name=self.GetDeviceEventName(),
                         payload=self.GetEventPayloadData(), thread=threading.get_ident(), gcstring=type(eventName).__name__, **data)
                )
                if len(recorder.events) >= recorder.expected:
                    recorder.done.set()

        self.handler = Handler()

    def wait(self):
        assert self.done.wait(10), [e["name"] for e in self.events]
        return self.events


def test_every_event_arrives_with_its_data_nodes(ps, evcam):
    for event in EVENTS:
        notify(ps, evcam, event)
    frames = 3
    recorder = Recorder(ps, evcam, 2 + frames * len(FRAME_EVENTS) + 1)
    with registered(evcam, recorder.handler):
        stamps = acquire(ps, evcam, frames)
        evcam.TestEventGenerate.Execute()
        events = recorder.wait()
    expected = ["AcquisitionStart"] + FRAME_EVENTS * frames + ["AcquisitionEnd", "Test"]
    assert [e["name"] for e in events] == ["Event" + name for name in expected]
    nodemap = evcam.GetNodeMap()
    for event in events:
        assert event["gcstring"] == "gcstring" and event["helper_name"] == event["name"]
        assert event["id"] == ps.CIntegerPtr(nodemap.GetNode(event["name"])).GetValue()
        assert event["thread"] != threading.get_ident()
        payload = event["payload"].tobytes()
        # The payload ends with the timestamp, after the frame ID where the event has one.
        assert struct.unpack_from("<Q", payload, len(payload) - 8)[0] == event["Timestamp"]
        if "FrameID" in event:
            assert struct.unpack_from("<Q", payload, len(payload) - 16)[0] == event["FrameID"]
    # Frame n's events lie between its image's timestamp and the next frame's.
    for n in range(frames):
        of_frame = [e for e in events if e.get("FrameID") == n and e["name"] in ["Event" + f for f in FRAME_EVENTS]]
        assert len(of_frame) == len(FRAME_EVENTS)
        times = [e["Timestamp"] for e in of_frame]
        assert times == sorted(times) and times[0] == stamps[n]
        if n + 1 < frames:
            assert times[-1] < stamps[n + 1]
    assert events[0]["Timestamp"] <= stamps[0] <= stamps[-1] <= events[-2]["Timestamp"]


def test_a_handler_registered_by_name_gets_that_event_only(ps, evcam):
    for event in ("ExposureEnd", "FrameEnd"):
        notify(ps, evcam, event)
    recorder = Recorder(ps, evcam, 4)
    with registered(evcam, recorder.handler, "EventExposureEnd"):
        acquire(ps, evcam, 4)
        events = recorder.wait()
    assert [e["name"] for e in events] == ["EventExposureEnd"] * 4
    for n, event in enumerate(events):
        exposure_end = struct.unpack_from("<Q", event["payload"].tobytes())[0]
        assert exposure_end == n == event["FrameID"]


def test_inference_payload_decodes_to_the_record(ps, evcam):
    notify(ps, evcam, "Inference")
    recorder = Recorder(ps, evcam, 6)
    with registered(evcam, recorder.handler, "EventInference"):
        acquire(ps, evcam, 6)
        events = recorder.wait()
    for n, event in enumerate(events):
        payload = event["payload"]
        assert payload.dtype.name == "uint8" and payload.shape == (24,)
        result, confidence, frame = struct.unpack_from("<IfQ", payload.tobytes())
        record = ps.DeviceEventInferenceData()
        record.result, record.confidence, record.frameID = result, confidence, frame
        # The simulated camera's inference follows from the frame ID.
        assert (record.frameID, record.result, record.confidence) == (n, n % 10, 1.0 - (n % 5) * 0.125)
        assert (event["Result"], event["Confidence"], event["FrameID"]) == (result, confidence, frame)


def test_payload_arrays_outlive_the_callback_and_the_helpers_remember_the_last_event(ps, evcam):
    notify(ps, evcam, "Test")
    recorder = Recorder(ps, evcam, 2)
    with registered(evcam, recorder.handler):
        evcam.TestEventGenerate.Execute()
        evcam.TestEventGenerate.Execute()
        first, second = recorder.wait()
    assert first["payload"].tobytes() != second["payload"].tobytes()
    first["payload"][0] ^= 0xFF  # a private, writable copy
    handler = recorder.handler
    assert handler.GetDeviceEventName() == "EventTest"
    assert handler.GetDeviceEventId() == ps.CIntegerPtr(evcam.GetNodeMap().GetNode("EventTest")).GetValue()
    assert handler.GetEventPayloadDataSize() == 0, "outside a callback there is no payload"


def test_event_data_nodes_are_not_available_before_an_event(ps, evcam):
    node = evcam.GetNodeMap().GetNode("EventExposureEndFrameID")
    assert not ps.IsReadable(node)
    with pytest.raises(ps.OstrelException):
        ps.CIntegerPtr(node).GetValue()


def test_notifications_off_send_nothing(ps, evcam):
    notify(ps, evcam, "Test")
    recorder = Recorder(ps, evcam, 1)
    with registered(evcam, recorder.handler):
        acquire(ps, evcam, 2)  # the frame events are off
        notify(ps, evcam, "Test", "Off")
        evcam.TestEventGenerate.Execute()
        evcam.TimestampLatch.Execute()
        switched_on = evcam.TimestampLatchValue.GetValue()
        notify(ps, evcam, "Test")
        evcam.TestEventGenerate.Execute()
        events = recorder.wait()
    # The one event delivered first is the one sent after the notification was on again.
    assert events[0]["name"] == "EventTest" and events[0]["Timestamp"] > switched_on
