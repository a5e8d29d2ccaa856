#ifndef OSTREL_DEVICEEVENTHANDLER_H
#define OSTREL_DEVICEEVENTHANDLER_H

#include "Interface/IDeviceEventHandler.h"

namespace Ostrel
{
    /**
     * Derive and override OnDeviceEvent; register with a camera, for every device event or for
     * one event by name. Called on the camera's device event thread.
     */
    class OSTREL_API DeviceEventHandler : public IDeviceEventHandler
    {
      public:
        DeviceEventHandler();
        virtual ~DeviceEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling an inherited method
        // reaches this class's own implementation instead of coming back to itself.
        /**
         * A device event arrived. Its payload is GetEventPayloadData().
         *
         * @param eventName The event's name, for example "EventExposureEnd".
         */
        virtual void OnDeviceEvent(GenICam::gcstring eventName) = 0;

        /** The identifier of the device event being handled (the last one outside a callback). */
        virtual uint64_t GetDeviceEventId() const;

        /** The name of the device event being handled (the last one outside a callback). */
        virtual GenICam::gcstring GetDeviceEventName() const;
#endif
    };
} // namespace Ostrel

#endif
