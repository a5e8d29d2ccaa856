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

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * A camera arrived.
         *
         * @param pCamera The camera, not yet initialised.
         */
        virtual void OnDeviceArrival(CameraPtr pCamera) = 0;
#endif
    };

    /** Derive and override OnDeviceRemoval; register with an interface or the system. */
    class OSTREL_API DeviceRemovalEventHandler : public IDeviceRemovalEventHandler
    {
      public:
        DeviceRemovalEventHandler();
        virtual ~DeviceRemovalEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * A camera was removed. Its handle still answers GetUniqueID() and GetDeviceID();
         * IsValid() is false and every operation on the device fails.
         *
         * @param pCamera The camera.
         */
        virtual void OnDeviceRemoval(CameraPtr pCamera) = 0;
#endif
    };

    /** Derive and override OnDeviceArrival and OnDeviceRemoval. */
    class OSTREL_API InterfaceEventHandler : public IInterfaceEventHandler
    {
      public:
        InterfaceEventHandler();
        virtual ~InterfaceEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * A camera arrived.
         *
         * @param pCamera The camera, not yet initialised.
         */
        virtual void OnDeviceArrival(CameraPtr pCamera) = 0;

        /**
         * A camera was removed. Its handle still answers GetUniqueID() and GetDeviceID();
         * IsValid() is false and every operation on the device fails.
         *
         * @param pCamera The camera.
         */
        virtual void OnDeviceRemoval(CameraPtr pCamera) = 0;
#endif
    };

    /** Derive and override OnInterfaceArrival; register with the system. */
    class OSTREL_API InterfaceArrivalEventHandler : public IInterfaceArrivalEventHandler
    {
      public:
        InterfaceArrivalEventHandler();
        virtual ~InterfaceArrivalEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * An interface arrived.
         *
         * @param pInterface The interface.
         */
        virtual void OnInterfaceArrival(InterfacePtr pInterface) = 0;
#endif
    };

    /** Derive and override OnInterfaceRemoval; register with the system. */
    class OSTREL_API InterfaceRemovalEventHandler : public IInterfaceRemovalEventHandler
    {
      public:
        InterfaceRemovalEventHandler();
        virtual ~InterfaceRemovalEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * An interface was removed.
         *
         * @param pInterface The interface.
         */
        virtual void OnInterfaceRemoval(InterfacePtr pInterface) = 0;
#endif
    };

    /** Derive and override OnInterfaceArrival and OnInterfaceRemoval. */
    class OSTREL_API SystemEventHandler : public ISystemEventHandler
    {
      public:
        SystemEventHandler();
        virtual ~SystemEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * An interface arrived.
         *
         * @param pInterface The interface.
         */
        virtual void OnInterfaceArrival(InterfacePtr pInterface) = 0;

        /**
         * An interface was removed.
         *
         * @param pInterface The interface.
         */
        virtual void OnInterfaceRemoval(InterfacePtr pInterface) = 0;
#endif
    };
} // namespace Ostrel

#endif
