// Event handlers: a Python program subclasses one of the handler classes, overrides its
// callback and registers an object with the system, an interface or a camera; the SDK then
// calls the override on a thread of its own.
//
// A registration keeps the Python object referenced until it ends (the program unregisters
// the handler, or the camera, interface or system it was registered with goes away), so that
// a handler dropped by the program while registered is never called after it was freed. The
// SDK reports both ends of every registration to the functions installed below.
//
// Deleting a handler (delete_<Class>) ends its registrations first, then no callback of it
// starts; one still running keeps it until it returns. When the interpreter exits, the SDK is
// told to call no handler any more before Python goes away, so that its threads never enter a
// finalized interpreter.

%{
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "ArrivalRemovalEventHandlers.h"
#include "DeviceEventData.h"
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

    // Set when the interpreter begins to exit: registrations ending from then on (a camera
    // going at exit) leave their references to the dying interpreter. Read on the SDK's
    // threads before they take the interpreter lock.
    std::atomic<bool> g_exiting{false};

    void HoldRegisteredHandler(Ostrel::EventHandler& handler)
    {
        // Handlers made in C++ have no Python object to hold.
        Swig::Director* director = dynamic_cast<Swig::Director*>(&handler);
        if (!director || !Py_IsInitialized() || g_exiting)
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
        if (!Py_IsInitialized() || g_exiting)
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

    // Run by atexit, before the interpreter is finalized, with the other threads of Python
    // still alive: callbacks running on the SDK's threads need the interpreter lock to return.
    PyObject* CloseEventDeliveries(PyObject*, PyObject*)
    {
        g_exiting = true;
        Py_BEGIN_ALLOW_THREADS
        Ostrel::EventRegistration::CloseDeliveries();
        Py_END_ALLOW_THREADS
        Py_RETURN_NONE;
    }
    PyMethodDef g_closeEventDeliveries = {"close_event_deliveries", CloseEventDeliveries, METH_NOARGS, NULL};
}
%}

%init %{
  Ostrel::EventRegistration::SetObserver(HoldRegisteredHandler, ReleaseRegisteredHandler);
  {
    PyObject *close = PyCFunction_New(&g_closeEventDeliveries, NULL);
    PyObject *atexitModule = PyImport_ImportModule("atexit");
    PyObject *registered = close && atexitModule ? PyObject_CallMethod(atexitModule, "register", "O", close) : NULL;
    if (!registered)
      PyErr_Clear();
    Py_XDECREF(registered);
    Py_XDECREF(atexitModule);
    Py_XDECREF(close);
  }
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

// The callbacks a Python subclass overrides, and the helpers it may override too. Deleting a
// handler goes through the SDK, which ends its registrations before it destroys it.
%define OSTREL_HANDLER(Class)
%feature("director") Ostrel::Class;
%extend Ostrel::Class {
  ~Class() {
    Ostrel::EventRegistration::DestroyHandler($self);
  }
}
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

OSTREL_CALLBACK(Ostrel::DeviceArrivalEventHandler, OnDeviceArrival)
OSTREL_CALLBACK(Ostrel::DeviceRemovalEventHandler, OnDeviceRemoval)
OSTREL_CALLBACK(Ostrel::InterfaceEventHandler, OnDeviceArrival)
OSTREL_CALLBACK(Ostrel::InterfaceEventHandler, OnDeviceRemoval)
OSTREL_CALLBACK(Ostrel::InterfaceArrivalEventHandler, OnInterfaceArrival)
OSTREL_CALLBACK(Ostrel::InterfaceRemovalEventHandler, OnInterfaceRemoval)
OSTREL_CALLBACK(Ostrel::SystemEventHandler, OnInterfaceArrival)
OSTREL_CALLBACK(Ostrel::SystemEventHandler, OnInterfaceRemoval)
OSTREL_CALLBACK(Ostrel::DeviceEventHandler, OnDeviceEvent)
OSTREL_OVERRIDABLE(Ostrel::DeviceEventHandler, GetDeviceEventId)
OSTREL_OVERRIDABLE(Ostrel::DeviceEventHandler, GetDeviceEventName)
OSTREL_CALLBACK(Ostrel::ImageEventHandler, OnImageEvent)
OSTREL_CALLBACK(Ostrel::ImageListEventHandler, OnImageListEvent)
OSTREL_CALLBACK(Ostrel::LoggingEventHandler, OnLogEvent)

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
// A record handle also takes None as its null pointer: LoggingEventDataPtr(None) makes an
// empty handle and an empty handle compares equal to None, so that a handler may write
// "if eventPtr == None". The other handles keep Python's own meaning of None.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) std::nullptr_t const, std::nullptr_t
{
    void* nullObject = 0;
    $1 = $input == Py_None || SWIG_IsOK(SWIG_ConvertPtr($input, &nullObject, $descriptor(std::nullptr_t*), SWIG_POINTER_NO_NULL));
}
%typemap(in) std::nullptr_t const, std::nullptr_t
{
    if ($input != Py_None)
    {
        void* nullObject = 0;
        const int converted = SWIG_ConvertPtr($input, &nullObject, $descriptor(std::nullptr_t*), SWIG_POINTER_NO_NULL);
        if (!SWIG_IsOK(converted))
            SWIG_exception_fail(SWIG_ArgError(converted), "in method '" "$symname" "', argument " "$argnum" " of type '" "$1_type" "'");
    }
    $1 = nullptr;
}
OSTREL_HANDLE(_SWIG_LogPtr, "LoggingEventData.h", LoggingEventData)
%typemap(typecheck) std::nullptr_t const, std::nullptr_t;
%typemap(in) std::nullptr_t const, std::nullptr_t;
%include "Interface/ILoggingEventHandler.h"
%include "LoggingEventHandler.h"

// The records of two device events' payloads: plain values Python reads and writes.
%include "DeviceEventData.h"
