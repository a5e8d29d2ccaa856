#ifndef OSTREL_EVENTS_DELIVERY_H
#define OSTREL_EVENTS_DELIVERY_H

// Calls handlers through their registrations. A callback that throws (a Python override that
// raised, reported by the binding as it reports unraisable exceptions) is logged and the
// delivery goes on with the next handler and the next event: an exception never leaves into
// the SDK's threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CameraPtr.h"
#include "EventHandler.h"
#include "ImagePtr.h"
#include "InterfacePtr.h"
#include "LoggingEventData.h"
#include "events/HandlerLink.h"

namespace Ostrel
{
    class ImageList;

    namespace EventInternal
    {
        class Delivery
        {
          public:
            static std::shared_ptr<HandlerLink> LinkOf(EventHandler& handler) { return handler.m_link; }

            static void DeviceArrival(Registration& registration, const CameraPtr& camera);
            static void DeviceRemoval(Registration& registration, const CameraPtr& camera);
            static void InterfaceArrival(Registration& registration, const InterfacePtr& iface);
            static void InterfaceRemoval(Registration& registration, const InterfacePtr& iface);
            static void Image(Registration& registration, const ImagePtr& image);
            static void Images(Registration& registration, const ImageList& images);
            static void DeviceEvent(Registration& registration, uint64_t eventId, const std::string& eventName, const void* payload,
                                    size_t payloadSize);
            /** A failing log handler is not logged again: that could go on forever. */
            static void LogRecord(Registration& registration, const LoggingEventDataPtr& record);
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
