"""The system singleton: its handle, enumeration with defaults, the version and action-command
records, the logging level, the transport-layer member, and giving the system back."""
import gc

import pytest

import _PyOstrel as flat

from conftest import SIM_CAMERAS


def serials(cameras):
    return sorted(cam.GetUniqueID() for cam in cameras)


def test_every_instance_is_a_new_handle_to_the_one_system(ps, system):
    other = ps.System.GetInstance()
    assert type(other) is ps.SystemPtr and other is not system
    assert other == system
    assert isinstance(system.get(), ps.ISystem) and type(system.__deref__()) is ps.ISystem


@pytest.mark.parametrize(
    "args",
    [(), (True,), (True, True), (False, False), (True, False)],
    ids=["defaults", "update-interfaces", "both", "no-update", "interfaces-only"],
)
def test_get_cameras_forms(system, args):
    cameras = system.GetCameras(*args)
    assert type(cameras).__name__ == "CameraList"
    assert len(cameras) == SIM_CAMERAS
    assert serials(cameras) == serials(system.GetCameras())


GET_CAMERAS_PROTOTYPES = (
    "  Possible C/C++ prototypes are:\n"
    "    Ostrel::{cls}::GetCameras(bool,bool)\n"
    "    Ostrel::{cls}::GetCameras(bool)\n"
    "    Ostrel::{cls}::GetCameras()\n"
)


@pytest.mark.parametrize(
    "function, self_of, cls",
    [
        (flat.System_GetCameras, lambda s: s.get(), "System"),
        (flat.ISystem_GetCameras, lambda s: s.get(), "ISystem"),
        (flat._SWIG_SysPtr_GetCameras, lambda s: s, "ISystem"),
    ],
    ids=["System", "ISystem", "handle"],
)
@pytest.mark.parametrize("bad", [(1,), (True, 0), (None,), (True, True, True)], ids=["int", "int-second", "None", "too-many"])
def test_get_cameras_takes_only_booleans(system, function, self_of, cls, bad):
    with pytest.raises(TypeError) as info:
        function(self_of(system), *bad)
    message = str(info.value)
    assert message.endswith(
        "Wrong number or type of arguments for overloaded function '%s'.\n" % function.__name__
        + GET_CAMERAS_PROTOTYPES.format(cls=cls)
    )


def test_get_interfaces(ps, system):
    interfaces = system.GetInterfaces()
    assert len(interfaces) >= 1
    assert len(system.GetInterfaces(False)) == len(interfaces)
    with pytest.raises(TypeError) as info:
        flat.System_GetInterfaces(system.get(), "yes")
    assert str(info.value) == (
        "Wrong number or type of arguments for overloaded function 'System_GetInterfaces'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::System::GetInterfaces(bool)\n"
        "    Ostrel::System::GetInterfaces()\n"
    )


def test_update_cameras_reports_no_change(system):
    system.GetCameras()
    assert system.UpdateCameras() is False
    assert system.UpdateCameras(False) is False
    system.UpdateInterfaceList()


class TestValueRecords:
    def test_library_version(self, ps, system):
        version = system.GetLibraryVersion()
        assert type(version) is ps.LibraryVersion
        assert (version.major, version.minor, version.type, version.build) == (
            ps.KORDO_OSTREL_VERSION_MAJOR,
            ps.KORDO_OSTREL_VERSION_MINOR,
            ps.KORDO_OSTREL_VERSION_TYPE,
            ps.KORDO_OSTREL_VERSION_BUILD,
        )
        # A fresh copy each time: changing one changes nothing in the SDK.
        version.major = 99
        assert system.GetLibraryVersion().major == ps.KORDO_OSTREL_VERSION_MAJOR

    @pytest.mark.parametrize(
        "field, value, error",
        [("major", -1, OverflowError), ("build", 2**32, OverflowError), ("minor", 1.5, TypeError), ("type", None, TypeError)],
    )
    def test_library_version_fields_are_unsigned_int(self, ps, field, value, error):
        version = ps.LibraryVersion()
        with pytest.raises(error) as info:
            setattr(version, field, value)
        assert str(info.value) == "in method 'LibraryVersion_%s_set', argument 2 of type 'unsigned int'" % field

    def test_new_records_are_zero(self, ps):
        version = ps.LibraryVersion()
        assert (version.major, version.minor, version.type, version.build) == (0, 0, 0, 0)
        result = ps.ActionCommandResult()
        assert (result.DeviceAddress, result.Status) == (0, 0)
        result.DeviceAddress, result.Status = 0x7F000001, ps.OSTREL_ACTION_COMMAND_STATUS_ERROR
        assert (result.DeviceAddress, result.Status) == (0x7F000001, ps.OSTREL_ACTION_COMMAND_STATUS_ERROR)


class TestActionCommands:
    def test_defaults(self, ps, system):
        # Only the three keys: the time, acknowledgement and result arguments take their defaults.
        assert system.SendActionCommand(1, 2, 3) is None
        assert system.SendActionCommand(1, 2, 3, 0, False, None, ps.ActionCommandResult()) is None

    def test_prototypes(self, system):
        with pytest.raises(TypeError) as info:
            flat.System_SendActionCommand(system.get(), 1, 2)
        assert str(info.value) == (
            "Wrong number or type of arguments for overloaded function 'System_SendActionCommand'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    Ostrel::System::SendActionCommand(unsigned int,unsigned int,unsigned int,unsigned long long,bool,unsigned int *,Ostrel::ActionCommandResult [])\n"
            "    Ostrel::System::SendActionCommand(unsigned int,unsigned int,unsigned int,unsigned long long,bool,unsigned int *)\n"
            "    Ostrel::System::SendActionCommand(unsigned int,unsigned int,unsigned int,unsigned long long,bool)\n"
            "    Ostrel::System::SendActionCommand(unsigned int,unsigned int,unsigned int,unsigned long long)\n"
            "    Ostrel::System::SendActionCommand(unsigned int,unsigned int,unsigned int)\n"
        )


class TestLogging:
    def test_level_round_trip(self, ps, system):
        before = system.GetLoggingEventPriorityLevel()
        try:
            system.SetLoggingEventPriorityLevel(ps.OSTREL_LOG_LEVEL_DEBUG)
            assert system.GetLoggingEventPriorityLevel() == ps.OSTREL_LOG_LEVEL_DEBUG
        finally:
            system.SetLoggingEventPriorityLevel(before)

    @pytest.mark.parametrize("level, error", [(2**31, OverflowError), ("INFO", TypeError)])
    def test_level_is_a_32_bit_int(self, system, level, error):
        with pytest.raises(error) as info:
            flat.ISystem_SetLoggingEventPriorityLevel(system.get(), level)
        assert str(info.value) == "in method 'ISystem_SetLoggingEventPriorityLevel', argument 2 of type 'Ostrel::OstrelLogLevel'"


@pytest.mark.parametrize(
    "function, self_of",
    [
        (flat.ISystem_UnregisterEventHandler, lambda s: s.get()),
        (flat._SWIG_SysPtr_UnregisterEventHandler, lambda s: s),
        (flat.ISystem_RegisterEventHandler, lambda s: s.get()),
        (flat._SWIG_SysPtr_RegisterEventHandler, lambda s: s),
    ],
    ids=["ISystem-unregister", "handle-unregister", "ISystem-register", "handle-register"],
)
def test_handlers_must_be_event_handlers(ps, system, function, self_of):
    name = function.__name__
    with pytest.raises(TypeError) as info:
        function(self_of(system), ps.CameraList())
    assert str(info.value) == "in method '%s', argument 2 of type 'Ostrel::EventHandler &'" % name
    with pytest.raises(ValueError) as info:
        function(self_of(system), None)
    assert str(info.value) == "invalid null reference in method '%s', argument 2 of type 'Ostrel::EventHandler &'" % name


def test_register_with_the_interface_flag_refuses_a_wrong_handler_too(ps, system):
    with pytest.raises(TypeError) as info:
        system.RegisterEventHandler(object(), True)
    assert str(info.value) == "in method '_SWIG_SysPtr_RegisterEventHandler', argument 2 of type 'Ostrel::EventHandler &'"


def test_registering_none_is_a_null_reference(system):
    # The form is chosen by the number of arguments; None then fails its conversion.
    with pytest.raises(ValueError) as info:
        system.RegisterEventHandler(None)
    assert str(info.value) == "invalid null reference in method '_SWIG_SysPtr_RegisterEventHandler', argument 2 of type 'Ostrel::EventHandler &'"


def test_wrong_object_names_the_system_type(ps):
    with pytest.raises(TypeError) as info:
        flat._SWIG_SysPtr_IsInUse(ps.CameraPtr())
    assert str(info.value) == "in method '_SWIG_SysPtr_IsInUse', argument 1 of type 'Ostrel::BasePtr< ISystem > *'"
    with pytest.raises(TypeError) as info:
        flat.ISystem_IsInUse(None)
    assert str(info.value).startswith("in method 'ISystem_IsInUse', argument 1 of type 'Ostrel::ISystem")


def test_transport_layer_member(ps, system):
    tl = system.TLSystem
    assert type(tl) is ps.TransportLayerSystem
    assert tl.TLVendorName.GetValue() == ps.CStringPtr(system.GetTLNodeMap().GetNode("TLVendorName")).GetValue()
    assert type(system.get().TLSystem) is ps.TransportLayerSystem
    with pytest.raises(AttributeError):
        system.TLSystem = tl


class TestRelease:
    def test_refused_while_cameras_are_referenced(self, ps, system):
        cameras = system.GetCameras()
        assert system.IsInUse()
        with pytest.raises(ps.OstrelException) as info:
            system.ReleaseInstance()
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_RESOURCE_IN_USE
        assert ps.OstrelException.message in str(info.value)
        held = cameras.GetByIndex(0)
        cameras.Clear()
        with pytest.raises(ps.OstrelException):
            system.ReleaseInstance()
        del held
        gc.collect()
        assert not system.IsInUse()
        system.ReleaseInstance()
        # The next GetInstance makes a new system with the same simulated cameras.
        assert len(ps.System.GetInstance().GetCameras()) == SIM_CAMERAS

    def test_handles_to_a_released_system_raise(self, ps, system):
        gc.collect()
        system.ReleaseInstance()
        with pytest.raises(ps.OstrelException):
            system.GetCameras()
        assert system.IsValid()
