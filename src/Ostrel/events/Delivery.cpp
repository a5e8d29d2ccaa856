/*
 * Each Delivery entry point wraps one handler callback in Run. Run enters the registration's
 * HandlerLink, publishes the running callback and its payload for this thread, and calls the
 * handler if it has the expected interface. It then logs any exception under the given label and
 * leaves the link. Device events also store their id and name on the link before the call. Log
 * records are run with no label, so a failing log handler produces no new record.
 */
#include "events/Delivery.h"

#include "ArrivalRemovalEventHandlers.h"
#include "DeviceEventHandler.h"
#include "ImageEventHandler.h"
#include "ImageList.h"
#include "ImageListEventHandler.h"
#include "LoggingEventHandler.h"
#include "core/log/Logger.h"

namespace Ostrel
{
    namespace EventInternal
    {
        namespace
        {
            /** Runs one callback through a registration; what is set apart the log's own handlers. */
            template <class Handler, class Call>
            void Run(Registration& registration, const char* what, const void* payload, size_t payloadSize, Call call)
            {
                HandlerLink& link = *registration.link;
                // A refused Enter means the registration may not run now. Nothing is called, and
                // Leave is skipped, so Enter and Leave stay paired.
                if (!link.Enter(registration))
                    return;
                try
                {
                    // For this scope, GetEventPayloadData and GetEventPayloadDataSize on the same
                    // thread read this payload. The scope ends before the catch blocks run.
                    RunningScope running(RunningCallback{&link, &registration, payload, payloadSize});
                    // A handler lacking the expected interface is skipped silently, though it
                    // still entered and will leave.
                    if (auto* handler = dynamic_cast<Handler*>(link.Handler()))
                        call(*handler);
                }
                catch (const std::exception& error)
                {
                    // The label prefixes the message, for example "Image event handler failed:
                    // ...".
                    if (what != nullptr)
                        Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kEvents, std::string(what) + " handler failed: " + error.what());
                }
                catch (...)
                {
                    if (what != nullptr)
                        Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kEvents, std::string(what) + " handler failed with an unknown exception");
                }
                // Reached whether the callback returned or threw, since both catch clauses absorb
                // the exception.
                link.Leave(registration);
            }
        } // namespace

        void Delivery::DeviceArrival(Registration& registration, const CameraPtr& camera)
        {
            // Arrival, removal, image and log callbacks carry no payload, so the payload getters
            // return null and 0 inside them.
            Run<IDeviceArrivalEventHandler>(registration, "Camera arrival", nullptr, 0, [&](auto& handler) { handler.OnDeviceArrival(camera); });
        }

        void Delivery::DeviceRemoval(Registration& registration, const CameraPtr& camera)
        {
            Run<IDeviceRemovalEventHandler>(registration, "Camera removal", nullptr, 0, [&](auto& handler) { handler.OnDeviceRemoval(camera); });
        }

        void Delivery::InterfaceArrival(Registration& registration, const InterfacePtr& iface)
        {
            Run<IInterfaceArrivalEventHandler>(registration, "Interface arrival", nullptr, 0,
                                               [&](auto& handler) { handler.OnInterfaceArrival(iface); });
        }

        void Delivery::InterfaceRemoval(Registration& registration, const InterfacePtr& iface)
        {
            Run<IInterfaceRemovalEventHandler>(registration, "Interface removal", nullptr, 0,
                                               [&](auto& handler) { handler.OnInterfaceRemoval(iface); });
        }

        void Delivery::Image(Registration& registration, const ImagePtr& image)
        {
            Run<IImageEventHandler>(registration, "Image event", nullptr, 0, [&](auto& handler) { handler.OnImageEvent(image); });
        }

        void Delivery::Images(Registration& registration, const ImageList& images)
        {
            Run<IImageListEventHandler>(registration, "Image list event", nullptr, 0, [&](auto& handler) { handler.OnImageListEvent(images); });
        }

        void Delivery::DeviceEvent(Registration& registration, uint64_t eventId, const std::string& eventName, const void* payload,
                                   size_t payloadSize)
        {
            // Remembered before the call: the handler's getters answer for the last event also
            // after its callback returned.
            registration.link->Remember(eventId, eventName);
            Run<IDeviceEventHandler>(registration, "Device event", payload, payloadSize,
                                     [&](auto& handler) { handler.OnDeviceEvent(GenICam::gcstring(eventName.c_str())); });
        }

        void Delivery::LogRecord(Registration& registration, const LoggingEventDataPtr& record)
        {
            Run<ILoggingEventHandler>(registration, nullptr, nullptr, 0, [&](auto& handler) { handler.OnLogEvent(record); });
        }
    } // namespace EventInternal
} // namespace Ostrel
