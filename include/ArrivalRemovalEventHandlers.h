#ifndef OSTREL_ARRIVALREMOVALEVENTHANDLERS_H
#define OSTREL_ARRIVALREMOVALEVENTHANDLERS_H

// The arrival and removal handlers a program derives from. Their callbacks are called on the
// system's event thread, one event at a time, in the order the changes were found.

#include "Interface/IArrivalRemovalEventHandlers.h"

namespace Ostrel
{
    /** Derive and override OnDeviceArrival; register with an interface or the system. */
    class OSTREL_API DeviceArrivalEventHandler : public IDeviceArrivalEventHandler
    {
      public:
        DeviceArrivalEventHandler();
        virtual ~DeviceArrivalEventHandler();
    };

    /** Derive and override OnDeviceRemoval; register with an interface or the system. */
    class OSTREL_API DeviceRemovalEventHandler : public IDeviceRemovalEventHandler
    {
      public:
        DeviceRemovalEventHandler();
        virtual ~DeviceRemovalEventHandler();
    };

    /** Derive and override OnDeviceArrival and OnDeviceRemoval. */
    class OSTREL_API InterfaceEventHandler : public IInterfaceEventHandler
    {
      public:
        InterfaceEventHandler();
        virtual ~InterfaceEventHandler();
    };

    /** Derive and override OnInterfaceArrival; register with the system. */
    class OSTREL_API InterfaceArrivalEventHandler : public IInterfaceArrivalEventHandler
    {
      public:
        InterfaceArrivalEventHandler();
        virtual ~InterfaceArrivalEventHandler();
    };

    /** Derive and override OnInterfaceRemoval; register with the system. */
    class OSTREL_API InterfaceRemovalEventHandler : public IInterfaceRemovalEventHandler
    {
      public:
        InterfaceRemovalEventHandler();
        virtual ~InterfaceRemovalEventHandler();
    };

    /** Derive and override OnInterfaceArrival and OnInterfaceRemoval. */
    class OSTREL_API SystemEventHandler : public ISystemEventHandler
    {
      public:
        SystemEventHandler();
        virtual ~SystemEventHandler();
    };
} // namespace Ostrel

#endif
