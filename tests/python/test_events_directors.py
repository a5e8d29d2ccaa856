"""The director machinery that every class Python may subclass shares: what an override may
return, what its exceptions become, and disowning."""
import sys

import pytest

import _PyOstrel as flat


def subclass(ps, cls, **methods):
    return type("Sub" + cls, (getattr(ps, cls),), methods)()


# Overrides whose result is an object of an SDK class: None or another class is a type mismatch,
# never a copy made from nothing.
MISMATCHED_RESULTS = [
    ("CameraList", "GetByIndex", lambda ps, obj: ps.ICameraList.GetByIndex(obj, 0), "Ostrel::CameraPtr"),
    ("InterfaceList", "GetByIndex", lambda ps, obj: ps.IInterfaceList.GetByIndex(obj, 0), "Ostrel::InterfacePtr"),
    ("ImageList", "GetByIndex", lambda ps, obj: ps.IImageList.GetByIndex(obj, 0), "Ostrel::ImagePtr"),
    ("CameraList", "GetBySerial", lambda ps, obj: ps.ICameraList.GetBySerial(obj, "1001"), "Ostrel::CameraPtr"),
    ("DeviceEventHandler", "GetDeviceEventName", lambda ps, obj: ps.IDeviceEventHandler.GetDeviceEventName(obj), "Ostrel::GenICam::gcstring"),
]


@pytest.mark.parametrize("returned", [None, "text", 0], ids=["None", "str", "int"])
@pytest.mark.parametrize("cls, method, call, ctype", MISMATCHED_RESULTS, ids=[f"{c}.{m}" for c, m, _, _ in MISMATCHED_RESULTS])
def test_a_result_of_the_wrong_class_is_a_mismatch(ps, cls, method, call, ctype, returned):
    extra = {"OnDeviceEvent": lambda self, name: None} if cls == "DeviceEventHandler" else {}
    obj = subclass(ps, cls, **{method: lambda self, *args: returned}, **extra)
    with pytest.raises(TypeError) as info:
        call(ps, obj)
    assert str(info.value) == f"SWIG director type mismatch in output value of type '{ctype}'"


@pytest.fixture
def unraisable(monkeypatch):
    reported = []
    monkeypatch.setattr(sys, "unraisablehook", lambda report: reported.append((report.exc_type, str(report.exc_value), report.object)))
    return reported


def test_a_callback_that_raises_is_reported_and_reaches_a_synchronous_caller(ps, unraisable):
    def fail(self, camera):
        raise ValueError("no arrival")

    handler = subclass(ps, "DeviceArrivalEventHandler", OnDeviceArrival=fail)
    with pytest.raises(RuntimeError) as info:
        ps.IDeviceArrivalEventHandler.OnDeviceArrival(handler, ps.CameraPtr())
    assert str(info.value) == "SWIG director method error. In method 'OnDeviceArrival': ValueError: no arrival"
    assert unraisable == [(ValueError, "no arrival", handler)]


def test_a_missing_callback_is_the_pure_virtual_failure(ps, unraisable):
    handler = subclass(ps, "InterfaceEventHandler", OnDeviceArrival=lambda self, camera: None)
    ps.IInterfaceEventHandler.OnDeviceArrival(handler, ps.CameraPtr())
    with pytest.raises(RuntimeError) as info:
        ps.IInterfaceEventHandler.OnDeviceRemoval(handler, ps.CameraPtr())
    assert str(info.value) == (
        "SWIG director method error. In method 'OnDeviceRemoval': RuntimeError: "
        "SWIG director pure virtual method called Ostrel::InterfaceEventHandler::OnDeviceRemoval"
    )
    assert len(unraisable) == 1


@pytest.mark.parametrize("cls", ["ImageEventHandler", "DeviceEventHandler", "LoggingEventHandler", "CameraList", "ImageList"])
def test_disowning_twice_takes_one_reference(ps, cls):
    obj = subclass(ps, cls)
    before = sys.getrefcount(obj)
    getattr(flat, "disown_" + cls)(obj)
    assert sys.getrefcount(obj) == before + 1
    getattr(flat, "disown_" + cls)(obj)
    assert sys.getrefcount(obj) == before + 1


def test_disowning_a_plain_list_changes_nothing(ps):
    plain = ps.CameraList()
    before = sys.getrefcount(plain)
    assert flat.disown_CameraList(plain) is None
    assert sys.getrefcount(plain) == before
