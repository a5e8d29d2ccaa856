// Event handlers: a Python program subclasses one of the handler classes, overrides its
// callback and registers an object with the system, an interface or a camera; the SDK then
// calls the override on a thread of its own.
//
// A registration keeps the Python object referenced until it ends (the program unregisters
// the handler, or the camera, interface or system it was registered with goes away), so that
// a handler dropped by the program while registered is never called after it was freed. The
// SDK reports both ends of every registration to the functions installed below.

%{
#include <cstring>
#include <unordered_map>

#include "ArrivalRemovalEventHandlers.h"
#include "DeviceEventHandler.h"
#include "EventRegistration.h"
#include "ImageEventHandler.h"
#include "ImageListEventHandler.h"
#include "LoggingEventHandler.h"

namespace
{
    // The Python object each registered handler holds, with the number of its registrations.
    // Recorded at registration, so that the reference is dropped on the same object even when
    // the handler is being destroyed by the time its registration ends. Touched only with
    // the interpreter lock held.
    struct HeldHandler
    {
        PyObject* self;
        size_t registrations;
    };
    std::unordered_map<Ostrel::EventHandler*, HeldHandler>& HeldHandlers()
    {
        static std::unordered_map<Ostrel::EventHandler*, HeldHandler>* held =
            new std::unordered_map<Ostrel::EventHandler*, HeldHandler>;
        return *held;
    }

    void HoldRegisteredHandler(Ostrel::EventHandler& handler)
    {
        // Handlers made in C++ have no Python object to hold.
        Swig::Director* director = dynamic_cast<Swig::Director*>(&handler);
        if (!director || !Py_IsInitialized())
            return;
        PyGILState_STATE state = PyGILState_Ensure();
        PyObject* self = director->swig_get_self();
        if (self) {
            HeldHandler& held = HeldHandlers()[&handler];
            if (held.registrations++ == 0) {
                held.self = self;
                Py_INCREF(self);
            }
        }
        PyGILState_Release(state);
    }

    void ReleaseRegisteredHandler(Ostrel::EventHandler& handler)
    {
        if (!Py_IsInitialized())
            return;
        PyGILState_STATE state = PyGILState_Ensure();
        std::unordered_map<Ostrel::EventHandler*, HeldHandler>& held = HeldHandlers();
        auto found = held.find(&handler);
        if (found != held.end() && --found->second.registrations == 0) {
            PyObject* self = found->second.self;
            held.erase(found);
            // May free the handler, which is no longer registered anywhere.
            Py_DECREF(self);
        }
        PyGILState_Release(state);
    }
}
%}

%init %{
  Ostrel::EventRegistration::SetObserver(HoldRegisteredHandler, ReleaseRegisteredHandler);
%}

// The payload of the event being handled, as a new one-dimensional array of bytes that the
// caller owns: it stays valid after the callback and changing it changes nothing in the SDK.
%ignore Ostrel::EventHandler::GetEventPayloadData() const;
%feature("nothreadallow") Ostrel::EventHandler::GetEventPayloadData;
%extend Ostrel::EventHandler {
  PyObject *GetEventPayloadData() {
    const size_t size = $self->GetEventPayloadDataSize();
    const void *data = $self->GetEventPayloadData();
    npy_intp length = static_cast<npy_intp>(data ? size : 0);
    PyObject *array = PyArray_SimpleNew(1, &length, NPY_UBYTE);
    if (!array) {
      PyErr_Clear();
      throw PYOSTREL_ERROR(EventHandler, "Ostrel_EventHandler_GetEventPayloadData", Ostrel::OSTREL_ERR_OUT_OF_MEMORY,
          "Unable to allocate memory.");
    }
    if (length) {
      std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(array)), data, size);
    }
    return array;
  }
}

// The callbacks a Python subclass overrides, and the helpers it may override too.
%define OSTREL_HANDLER(Class)
%feature("director") Ostrel::Class;
%enddef
OSTREL_HANDLER(DeviceArrivalEventHandler)
OSTREL_HANDLER(DeviceRemovalEventHandler)
OSTREL_HANDLER(InterfaceEventHandler)
OSTREL_HANDLER(InterfaceArrivalEventHandler)
OSTREL_HANDLER(InterfaceRemovalEventHandler)
OSTREL_HANDLER(SystemEventHandler)
OSTREL_HANDLER(DeviceEventHandler)
OSTREL_HANDLER(ImageEventHandler)
OSTREL_HANDLER(ImageListEventHandler)
OSTREL_HANDLER(LoggingEventHandler)

OSTREL_OVERRIDABLE(Ostrel::DeviceArrivalEventHandler, OnDeviceArrival)
OSTREL_OVERRIDABLE(Ostrel::DeviceRemovalEventHandler, OnDeviceRemoval)
OSTREL_OVERRIDABLE(Ostrel::InterfaceEventHandler, OnDeviceArrival)
OSTREL_OVERRIDABLE(Ostrel::InterfaceEventHandler, OnDeviceRemoval)
OSTREL_OVERRIDABLE(Ostrel::InterfaceArrivalEventHandler, OnInterfaceArrival)
OSTREL_OVERRIDABLE(Ostrel::InterfaceRemovalEventHandler, OnInterfaceRemoval)
OSTREL_OVERRIDABLE(Ostrel::SystemEventHandler, OnInterfaceArrival)
OSTREL_OVERRIDABLE(Ostrel::SystemEventHandler, OnInterfaceRemoval)
OSTREL_OVERRIDABLE(Ostrel::DeviceEventHandler, OnDeviceEvent)
OSTREL_OVERRIDABLE(Ostrel::DeviceEventHandler, GetDeviceEventId)
OSTREL_OVERRIDABLE(Ostrel::DeviceEventHandler, GetDeviceEventName)
OSTREL_OVERRIDABLE(Ostrel::ImageEventHandler, OnImageEvent)
OSTREL_OVERRIDABLE(Ostrel::ImageListEventHandler, OnImageListEvent)
OSTREL_OVERRIDABLE(Ostrel::LoggingEventHandler, OnLogEvent)

%include "EventHandler.h"
%include "Interface/IArrivalRemovalEventHandlers.h"
%include "ArrivalRemovalEventHandlers.h"
%include "Interface/IDeviceEventHandler.h"
%include "DeviceEventHandler.h"
%include "Interface/IImageEventHandler.h"
%include "ImageEventHandler.h"
%include "Interface/IImageListEventHandler.h"
%include "ImageListEventHandler.h"

// Log records and their handle, then the logging handlers.
// Records are made by the SDK's logger only.
namespace Ostrel
{
    class LoggingEventData;
}
%nodefaultctor Ostrel::LoggingEventData;
OSTREL_HANDLE(_SWIG_LogPtr, "LoggingEventData.h", LoggingEventData)
%include "Interface/ILoggingEventHandler.h"
%include "LoggingEventHandler.h"
