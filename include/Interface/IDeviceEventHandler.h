#ifndef OSTREL_INTERFACE_IDEVICEEVENTHANDLER_H
#define OSTREL_INTERFACE_IDEVICEEVENTHANDLER_H

#include <cstdint>

#include "EventHandler.h"
#include "OstrelGenApi/GCString.h"

namespace Ostrel
{
    /** Told about a camera's device events (the end of an exposure, a line edge, ...). */
    class OSTREL_API IDeviceEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IDeviceEventHandler();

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

      protected:
        IDeviceEventHandler();
    };
} // namespace Ostrel

#endif
