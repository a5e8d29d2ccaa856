// The event handler classes, and what a language binding asks of their registrations.

#include <atomic>

#include "ArrivalRemovalEventHandlers.h"
#include "DeviceEventHandler.h"
#include "EventRegistration.h"
#include "ImageEventHandler.h"
#include "ImageListEventHandler.h"
#include "LoggingEventHandler.h"
#include "events/Delivery.h"
#include "events/Registry.h"
#include "events/RegistrationObserver.h"

namespace Ostrel
{
    namespace EventInternal
    {
        namespace
        {
            // Atomic, so SetObserver can run while deliveries on other threads read the pointers.
            // Null means no observer.
            std::atomic<EventRegistration::Notify> g_registered{nullptr};
            std::atomic<EventRegistration::Notify> g_unregistered{nullptr};
        } // namespace

        void RegistrationStarted(EventHandler& handler)
        {
            // Loaded once, so the check and the call use the same pointer even if SetObserver
            // changes it in between.
            if (EventRegistration::Notify registered = g_registered.load())
                registered(handler);
        }

        void RegistrationEnded(HandlerLink& link)
        {
            // A handler destroyed by its own destructor is past being told about.
            if (link.IsKilled())
                return;
            if (EventRegistration::Notify unregistered = g_unregistered.load())
                unregistered(*link.Handler());
        }
    } // namespace EventInternal

    namespace EventRegistration
    {
        void SetObserver(Notify registered, Notify unregistered)
        {
            // Two separate stores: for a moment, another thread may see the new registered
            // callback alongside the old unregistered one.
            EventInternal::g_registered.store(registered);
            EventInternal::g_unregistered.store(unregistered);
        }

        void DestroyHandler(EventHandler* handler)
        {
            if (handler == nullptr)
                return;
            // Local copy of the link: delete destroys the handler's own m_link, and the link must
            // stay alive until DestroyWhenIdle has answered.
            const std::shared_ptr<EventInternal::HandlerLink> link = EventInternal::Delivery::LinkOf(*handler);
            // First every registration ends while the handler is whole (the observer is told
            // about each); then no call starts any more, and the last one running deletes it.
            for (const std::shared_ptr<EventInternal::Registry>& registry : link->Registries())
                registry->Forget(link);
            // True means no callback is running, so the delete happens here. False leaves it to
            // the call still running.
            if (link->DestroyWhenIdle())
                delete handler;
        }

        void CloseDeliveries()
        {
            EventInternal::CloseDeliveries();
        }
    } // namespace EventRegistration

    // -------------------------------------------------------------------------------------------

    EventHandler::EventHandler() : m_link(std::make_shared<EventInternal::HandlerLink>(this)) {}

    EventHandler::~EventHandler()
    {
        // Killed first, so that RegistrationEnded skips the observer for each registry forgotten
        // below.
        m_link->Kill();
        for (const std::shared_ptr<EventInternal::Registry>& registry : m_link->Registries())
            registry->Forget(m_link);
    }

    EventType EventHandler::GetEventType() const
    {
        // The kind is stored on the link, shared with the registrations, not on the handler
        // object.
        return m_link->Type();
    }

    void EventHandler::SetEventType(EventType eventType)
    {
        m_link->SetType(eventType);
    }

    size_t EventHandler::GetEventPayloadDataSize() const
    {
        // Non-zero only inside one of this handler's callbacks on the calling thread, and only
        // when its payload pointer is not null, so size and pointer agree.
        if (const EventInternal::RunningCallback* running = EventInternal::RunningOnThisThread(m_link.get()))
            return running->payload != nullptr ? running->payloadSize : 0;
        return 0;
    }

    const void* EventHandler::GetEventPayloadData() const
    {
        // Outside a callback there is no payload whose lifetime a caller could rely on.
        if (const EventInternal::RunningCallback* running = EventInternal::RunningOnThisThread(m_link.get()))
            return running->payload;
        // Also null inside a callback that was given no payload.
        return nullptr;
    }

    IDeviceArrivalEventHandler::IDeviceArrivalEventHandler() = default;
    IDeviceArrivalEventHandler::~IDeviceArrivalEventHandler() = default;
    IDeviceRemovalEventHandler::IDeviceRemovalEventHandler() = default;
    IDeviceRemovalEventHandler::~IDeviceRemovalEventHandler() = default;
    IInterfaceEventHandler::IInterfaceEventHandler() = default;
    IInterfaceEventHandler::~IInterfaceEventHandler() = default;
    IInterfaceArrivalEventHandler::IInterfaceArrivalEventHandler() = default;
    IInterfaceArrivalEventHandler::~IInterfaceArrivalEventHandler() = default;
    IInterfaceRemovalEventHandler::IInterfaceRemovalEventHandler() = default;
    IInterfaceRemovalEventHandler::~IInterfaceRemovalEventHandler() = default;
    ISystemEventHandler::ISystemEventHandler() = default;
    ISystemEventHandler::~ISystemEventHandler() = default;
    IDeviceEventHandler::IDeviceEventHandler() = default;
    IDeviceEventHandler::~IDeviceEventHandler() = default;
    IImageEventHandler::IImageEventHandler() = default;
    IImageEventHandler::~IImageEventHandler() = default;
    IImageListEventHandler::IImageListEventHandler() = default;
    IImageListEventHandler::~IImageListEventHandler() = default;
    ILoggingEventHandler::ILoggingEventHandler() = default;
    ILoggingEventHandler::~ILoggingEventHandler() = default;

    uint64_t IDeviceEventHandler::GetDeviceEventId() const
    {
        uint64_t id;
        std::string name;
        // Recall returns what Delivery::DeviceEvent remembered before the callback, so it still
        // answers after the callback returned. The name is dropped here.
        EventInternal::Delivery::LinkOf(const_cast<IDeviceEventHandler&>(*this))->Recall(id, name);
        return id;
    }

    GenICam::gcstring IDeviceEventHandler::GetDeviceEventName() const
    {
        uint64_t id;
        std::string name;
        // A separate Recall from GetDeviceEventId. A delivery between the two getter calls can
        // change what the second one returns.
        EventInternal::Delivery::LinkOf(const_cast<IDeviceEventHandler&>(*this))->Recall(id, name);
        return GenICam::gcstring(name.c_str());
    }

    // Each class sets its kind in its own constructor: EventHandler, a shared base, is built by
    // the most derived class.
    DeviceArrivalEventHandler::DeviceArrivalEventHandler() { SetEventType(OSTREL_EVENT_ARRIVAL_REMOVAL); }
    DeviceArrivalEventHandler::~DeviceArrivalEventHandler() = default;
    DeviceRemovalEventHandler::DeviceRemovalEventHandler() { SetEventType(OSTREL_EVENT_ARRIVAL_REMOVAL); }
    DeviceRemovalEventHandler::~DeviceRemovalEventHandler() = default;
    InterfaceEventHandler::InterfaceEventHandler() { SetEventType(OSTREL_EVENT_ARRIVAL_REMOVAL); }
    InterfaceEventHandler::~InterfaceEventHandler() = default;
    InterfaceArrivalEventHandler::InterfaceArrivalEventHandler() { SetEventType(OSTREL_EVENT_INTERFACE_ARRIVAL_REMOVAL); }
    InterfaceArrivalEventHandler::~InterfaceArrivalEventHandler() = default;
    InterfaceRemovalEventHandler::InterfaceRemovalEventHandler() { SetEventType(OSTREL_EVENT_INTERFACE_ARRIVAL_REMOVAL); }
    InterfaceRemovalEventHandler::~InterfaceRemovalEventHandler() = default;
    SystemEventHandler::SystemEventHandler() { SetEventType(OSTREL_EVENT_INTERFACE_ARRIVAL_REMOVAL); }
    SystemEventHandler::~SystemEventHandler() = default;
    DeviceEventHandler::DeviceEventHandler() { SetEventType(OSTREL_EVENT_DEVICE); }
    DeviceEventHandler::~DeviceEventHandler() = default;
    // CameraEvents::Register chooses the registration kind from the interfaces implemented, not
    // from the type set here.
    ImageEventHandler::ImageEventHandler() { SetEventType(OSTREL_EVENT_NEW_BUFFER); }
    ImageEventHandler::~ImageEventHandler() = default;
    ImageListEventHandler::ImageListEventHandler() { SetEventType(OSTREL_EVENT_NEW_BUFFER_LIST); }
    ImageListEventHandler::~ImageListEventHandler() = default;
    // Logging handlers are attached through the logger's sink, not through a camera's Register.
    LoggingEventHandler::LoggingEventHandler() { SetEventType(OSTREL_EVENT_LOGGING_EVENT); }
    LoggingEventHandler::~LoggingEventHandler() = default;
} // namespace Ostrel
