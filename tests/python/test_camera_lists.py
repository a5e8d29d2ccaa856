"""Camera lists and camera handles: indexing and iteration, look-ups, the list operations,
lists that Python subclasses, and the handle's constructors, truth value and comparisons."""
import pytest

import _PyOstrel as flat

from conftest import SIM_CAMERAS


@pytest.fixture
def cameras(system):
    cameras = system.GetCameras()
    yield cameras
    cameras.Clear()


class TestSequence:
    def test_len_and_iteration(self, ps, cameras):
        assert len(cameras) == cameras.GetSize() == SIM_CAMERAS
        handles = list(cameras)
        assert len(handles) == SIM_CAMERAS
        assert all(type(cam) is ps.CameraPtr and cam.IsValid() for cam in handles)
        assert len({cam.GetUniqueID() for cam in handles}) == SIM_CAMERAS
        assert [cam.GetUniqueID() for cam in handles] == [cameras[i].GetUniqueID() for i in range(SIM_CAMERAS)]

    @pytest.mark.parametrize("index", [SIM_CAMERAS, 2**32, 2**64 - 1])
    def test_index_past_the_end_is_an_index_error(self, ps, cameras, index):
        ps.OstrelException.errorcode = 0
        with pytest.raises(IndexError) as info:
            cameras[index]
        assert str(info.value) == "Index out of bounds"
        assert ps.OstrelException.errorcode == 0

    @pytest.mark.parametrize("index, error", [(-1, OverflowError), (2**64, OverflowError), (1.0, TypeError)])
    def test_index_conversion(self, cameras, index, error):
        with pytest.raises(error) as info:
            flat.ICameraList___getitem__(cameras, index)
        assert str(info.value) == "in method 'ICameraList___getitem__', argument 2 of type 'size_t'"

    def test_get_by_index_raises_the_sdk_error(self, ps, cameras):
        with pytest.raises(ps.OstrelException):
            cameras.GetByIndex(SIM_CAMERAS)
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_INDEX

    @pytest.mark.parametrize("index, error", [(-1, OverflowError), (2**32, OverflowError), (1.0, TypeError)])
    def test_get_by_index_conversion(self, cameras, index, error):
        with pytest.raises(error) as info:
            flat.ICameraList_GetByIndex(cameras, index)
        assert str(info.value) == "in method 'ICameraList_GetByIndex', argument 2 of type 'unsigned int'"


class TestLookups:
    def test_by_serial_and_device_id(self, cameras):
        for cam in cameras:
            assert cameras.GetBySerial(cam.GetUniqueID()) == cam
            assert cameras.GetByDeviceID(cam.GetDeviceID()) == cam

    @pytest.mark.parametrize("lookup", ["GetBySerial", "GetByDeviceID"])
    def test_unknown_gives_an_empty_handle(self, cameras, lookup):
        cam = getattr(cameras, lookup)("no such camera")
        assert not cam.IsValid() and not cam

    def test_bytes_are_refused(self, cameras):
        serial = cameras[0].GetUniqueID()
        with pytest.raises(TypeError) as info:
            flat.ICameraList_GetBySerial(cameras, serial.encode())
        assert str(info.value) == "in method 'ICameraList_GetBySerial', argument 2 of type 'std::string'"


class TestOperations:
    def test_clear_keeps_handles_taken_before(self, cameras):
        first = cameras[0]
        serial = first.GetUniqueID()
        cameras.Clear()
        assert cameras.GetSize() == 0 and len(cameras) == 0
        assert first.IsValid() and first.GetUniqueID() == serial

    def test_add_remove_append(self, ps, cameras):
        mine = ps.CameraList()
        mine.Add(cameras[1])
        mine.Add(cameras[1])  # already there: not added twice
        assert [c.GetUniqueID() for c in mine] == [cameras[1].GetUniqueID()]
        mine.Append(cameras)
        assert len(mine) == SIM_CAMERAS
        mine.Remove(cameras[0])
        mine.RemoveBySerial(cameras[1].GetUniqueID())
        mine.RemoveByDeviceID(cameras[2].GetDeviceID())
        assert len(mine) == 0
        with pytest.raises(ps.OstrelException):
            mine.Remove(cameras[0])
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_NOT_AVAILABLE
        mine.Append(cameras)
        mine.RemoveByIndex(0)
        assert len(mine) == SIM_CAMERAS - 1
        with pytest.raises(ps.OstrelException):
            mine.RemoveByIndex(SIM_CAMERAS)
        mine.Clear()

    @pytest.mark.parametrize("function", [flat.ICameraList_Append, flat.CameraList_Append])
    def test_append_refuses_none(self, cameras, function):
        with pytest.raises(ValueError) as info:
            function(cameras, None)
        assert str(info.value) == (
            "invalid null reference in method '%s', argument 2 of type 'Ostrel::CameraList const &'" % function.__name__
        )

    def test_copies_are_independent(self, ps, cameras):
        copy = ps.CameraList(cameras)
        assert [c.GetUniqueID() for c in copy] == [c.GetUniqueID() for c in cameras]
        cameras.Clear()
        assert len(copy) == SIM_CAMERAS
        copy.Clear()

    @pytest.mark.parametrize("args", [(None,), ("list",), (1, 2)])
    def test_constructor_forms(self, ps, args):
        with pytest.raises(TypeError) as info:
            ps.CameraList(*args)
        assert "Wrong number or type of arguments for overloaded function 'new_CameraList'.\n" in str(info.value)
        assert str(info.value).endswith(
            "    Ostrel::CameraList::CameraList()\n    Ostrel::CameraList::CameraList(PyObject *,Ostrel::CameraList const &)\n"
        )


class TestSubclass:
    """CameraList is a director class: Python may override its methods."""

    def test_override_is_reached_through_the_interface(self, ps, cameras):
        class Twice(ps.CameraList):
            def GetSize(self):
                return 2 * ps.CameraList.GetSize(self)

        mine = Twice(cameras)
        # The proxy's own method is the override; the flat interface function dispatches to
        # it virtually; the class's own function keeps the SDK's implementation.
        assert mine.GetSize() == 2 * SIM_CAMERAS
        assert flat.ICameraList_GetSize(mine) == 2 * SIM_CAMERAS
        assert flat.CameraList_GetSize(mine) == SIM_CAMERAS
        mine.Clear()

    def test_override_results_are_checked(self, ps):
        class Negative(ps.CameraList):
            def GetSize(self):
                return -1

        with pytest.raises(OverflowError) as info:
            flat.ICameraList_GetSize(Negative())
        assert str(info.value) == "SWIG director type mismatch in output value of type 'unsigned int'"

    def test_override_errors_name_the_method(self, ps):
        class Broken(ps.CameraList):
            def Clear(self):
                raise ValueError("no clearing")

        with pytest.raises(RuntimeError) as info:
            flat.ICameraList_Clear(Broken())
        assert str(info.value) == "SWIG director method error. In method 'Clear': ValueError: no clearing"

    def test_plain_list_calls_no_python(self, ps):
        assert flat.ICameraList_GetSize(ps.CameraList()) == 0
        assert flat.disown_CameraList(ps.CameraList()) is None


class TestHandles:
    @pytest.mark.parametrize("args", [(), (0,), (5,), (2**40,)], ids=["none", "zero", "int", "long"])
    def test_null_constructors(self, ps, args):
        cam = ps.CameraPtr(*args)
        assert not cam.IsValid() and not cam and cam.get() is None

    @pytest.mark.parametrize("arg", [None, "camera", 2**64])
    def test_other_constructor_arguments(self, ps, arg):
        with pytest.raises(TypeError) as info:
            ps.CameraPtr(arg)
        assert str(info.value).endswith(
            "Wrong number or type of arguments for overloaded function 'new_CameraPtr'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    Ostrel::CameraPtr::CameraPtr()\n"
            "    Ostrel::CameraPtr::CameraPtr(int const)\n"
            "    Ostrel::CameraPtr::CameraPtr(long const)\n"
            "    Ostrel::CameraPtr::CameraPtr(std::nullptr_t const)\n"
        )

    def test_base_constructors(self, ps, cameras):
        copy = ps._SWIG_CamPtr(cameras[0])
        assert copy == cameras[0]
        with pytest.raises(TypeError) as info:
            ps._SWIG_CamPtr(None)
        assert str(info.value).endswith(
            "    Ostrel::BasePtr< Camera,ICameraBase >::BasePtr()\n"
            "    Ostrel::BasePtr< Camera,ICameraBase >::BasePtr(Ostrel::BasePtr< Ostrel::Camera,Ostrel::ICameraBase > const &)\n"
        )

    def test_comparisons(self, ps, cameras):
        first, again, second = cameras.GetByIndex(0), cameras.GetByIndex(0), cameras.GetByIndex(1)
        assert first is not again and first == again and not first != again
        assert first != second
        empty = ps.CameraPtr()
        # None and strings are no handles: Python's own comparison decides.
        assert not first == None and first != None  # noqa: E711
        assert not first == "camera"
        # Integers go to the SDK, which compares with null only (others are refused).
        assert empty == 0 and not first == 0 and first != 0
        assert not first == 5
        assert empty == ps.CameraPtr()

    def test_empty_handle_raises_on_use(self, ps):
        empty = ps.CameraPtr()
        assert empty.IsValid() is False
        for use in (lambda: empty.Init(), lambda: empty.GetUniqueID(), lambda: empty.ExposureTime, lambda: empty.TLDevice):
            ps.OstrelException.errorcode = 0
            with pytest.raises(ps.OstrelException):
                use()
            assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_HANDLE

    def test_validity_of_handle_and_camera(self, ps, cameras):
        cam = cameras[0]
        assert cam.IsValid() and cam.get().IsValid() and cam.__deref__().IsValid()
        assert type(cam.get()) is ps.Camera

    def test_wrong_object(self, ps, cameras):
        with pytest.raises(TypeError) as info:
            flat._SWIG_CamPtr___deref__(ps.SystemPtr())
        assert str(info.value) == "in method '_SWIG_CamPtr___deref__', argument 1 of type 'Ostrel::BasePtr< Camera,ICameraBase > const *'"
        with pytest.raises(TypeError) as info:
            flat._SWIG_CamPtr_BeginAcquisition(cameras)
        assert str(info.value) == "in method '_SWIG_CamPtr_BeginAcquisition', argument 1 of type 'Ostrel::BasePtr< Camera,ICameraBase > *'"
