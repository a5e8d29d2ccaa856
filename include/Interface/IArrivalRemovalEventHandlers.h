#ifndef OSTREL_INTERFACE_IARRIVALREMOVALEVENTHANDLERS_H
#define OSTREL_INTERFACE_IARRIVALREMOVALEVENTHANDLERS_H

// The callbacks through which cameras and transport-layer interfaces report that they came or
// went. Camera arrival and removal is registered with an interface (its own cameras) or with
// the system (every interface's); interface arrival and removal with the system.

#include "CameraPtr.h"
#include "EventHandler.h"
#include "InterfacePtr.h"

namespace Ostrel
{
    /** Told when a camera arrives. */
    class OSTREL_API IDeviceArrivalEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IDeviceArrivalEventHandler();

        /**
         * A camera arrived.
         *
         * @param pCamera The camera, not yet initialised.
         */
        virtual void OnDeviceArrival(CameraPtr pCamera) = 0;

      protected:
        IDeviceArrivalEventHandler();
    };

    /** Told when a camera is removed. */
    class OSTREL_API IDeviceRemovalEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IDeviceRemovalEventHandler();

        /**
         * A camera was removed. Its handle still answers GetUniqueID() and GetDeviceID();
         * IsValid() is false and every operation on the device fails.
         *
         * @param pCamera The camera.
         */
        virtual void OnDeviceRemoval(CameraPtr pCamera) = 0;

      protected:
        IDeviceRemovalEventHandler();
    };

    /** Told when a camera arrives or is removed. */
    class OSTREL_API IInterfaceEventHandler : public IDeviceArrivalEventHandler, public IDeviceRemovalEventHandler
    {
      public:
        virtual ~IInterfaceEventHandler();

      protected:
        IInterfaceEventHandler();
    };

    /** Told when a transport-layer interface arrives. */
    class OSTREL_API IInterfaceArrivalEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IInterfaceArrivalEventHandler();

        /**
         * An interface arrived.
         *
         * @param pInterface The interface.
         */
        virtual void OnInterfaceArrival(InterfacePtr pInterface) = 0;

      protected:
        IInterfaceArrivalEventHandler();
    };

    /** Told when a transport-layer interface is removed. */
    class OSTREL_API IInterfaceRemovalEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IInterfaceRemovalEventHandler();

        /**
         * An interface was removed.
         *
         * @param pInterface The interface.
         */
        virtual void OnInterfaceRemoval(InterfacePtr pInterface) = 0;

      protected:
        IInterfaceRemovalEventHandler();
    };

    /** Told when a transport-layer interface arrives or is removed. */
    class OSTREL_API ISystemEventHandler : public IInterfaceArrivalEventHandler, public IInterfaceRemovalEventHandler
    {
      public:
        virtual ~ISystemEventHandler();

      protected:
        ISystemEventHandler();
    };
} // namespace Ostrel

#endif
