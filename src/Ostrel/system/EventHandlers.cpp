// The event handler classes and the bookkeeping of their registrations and callbacks.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "EventRegistration.h"
#include "ImageList.h"
#include "system/EventDelivery.h"
#include "system/Logging.h"

namespace Ostrel
{
    namespace EventInternal
    {
        namespace
        {
            // These are the observer hooks set by EventRegistration::SetObserver, and null means
            // nobody is told. They are atomics so that registering on one thread can read them
            // while another thread replaces them.
            std::atomic<EventRegistration::Notify> g_registered{nullptr};
            std::atomic<EventRegistration::Notify> g_unregistered{nullptr};

            /** A callback running on this thread, innermost last. */
            struct Current
            {
                // The link is compared by address only. eventName and payload point into the
                // caller's data and stay valid only until Run pops this entry.
                const HandlerLink* link;
                uint64_t eventId;
                const std::string* eventName;
                const void* payload;
                size_t payloadSize;
            };
            // This is a per-thread stack, because a callback can trigger another delivery on the
            // same thread, such as a log record written from inside a handler. CurrentFor searches
            // from the top, so the innermost call of a link wins.
            thread_local std::vector<Current> t_current;

            const Current* CurrentFor(const HandlerLink* link)
            {
                for (auto it = t_current.rbegin(); it != t_current.rend(); ++it)
                    if (it->link == link)
                        return &*it;
                return nullptr;
            }

            /**
             * Runs one callback of a handler: skipped once the handler is being destroyed; an
             * exception from it is logged, never passed into the SDK's thread.
             */
            template <class Call>
            void Run(const std::shared_ptr<HandlerLink>& link, const char* what, uint64_t eventId, const std::string& eventName,
                     const void* payload, size_t payloadSize, Call call)
            {
                // Once Kill has marked the link dead, the callback is skipped without any trace.
                if (!link->Enter())
                    return;
                // Every delivery through Run overwrites the remembered event, and that includes
                // Deliver's deliveries with id 0 and an empty name. So a handler that is also a
                // device event handler loses its last device event to, for example, an image
                // delivery.
                link->Remember(eventId, eventName);
                // The entry is pushed after Enter and popped before Leave. That way, when Kill
                // counts this thread's entries, it sees exactly the calls it cannot wait for.
                t_current.push_back(Current{link.get(), eventId, &eventName, payload, payloadSize});
                // Both catch clauses end normally, so the pop and Leave below still run after a
                // callback that throws. A Leave that never ran would leave m_calls raised, and
                // Kill would wait on it.
                try
                {
                    call();
                }
                catch (const std::exception& error)
                {
                    SystemInternal::Log(OSTREL_LOG_LEVEL_ERROR, "Ostrel.Events", std::string(what) + " handler failed: " + error.what());
                }
                catch (...)
                {
                    SystemInternal::Log(OSTREL_LOG_LEVEL_ERROR, "Ostrel.Events", std::string(what) + " handler failed with an unknown exception");
                }
                t_current.pop_back();
                link->Leave();
            }

            // This is a namespace-scope object, so the pointer to it stored in Current stays valid
            // for every delivery that has no name.
            const std::string kNoName;

            /** Runs a callback of an event without a name or payload, on a handler of its class. */
            template <class Handler, class Call>
            void Deliver(const std::shared_ptr<HandlerLink>& link, const char* what, Call call)
            {
                // The label in what appears only in the log message when the handler throws.
                Run(link, what, 0, kNoName, nullptr, 0, [&] {
                    // A handler registered under a kind whose class does not implement the
                    // interface gets no call. Run has still entered the link and overwritten its
                    // remembered event.
                    if (auto* handler = dynamic_cast<Handler*>(link->Handler()))
                        call(*handler);
                });
            }
        } // namespace

        bool HandlerLink::Enter()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_dead)
                return false;
            // m_calls counts the callbacks in progress on all threads, and Kill waits on it.
            ++m_calls;
            return true;
        }

        void HandlerLink::Leave()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_calls;
            // Leave wakes every waiter, since only Kill can tell whether the remaining count is
            // low enough for it.
            m_idle.notify_all();
        }

        void HandlerLink::Kill()
        {
            // Callbacks of this handler running on this thread (a handler destroying itself from
            // its own callback) cannot be waited for.
            int own = 0;
            // Take a handler that deletes itself inside its own OnImageEvent. Here own is 1, so
            // Kill waits only until m_calls reaches 1, which means the callbacks on other threads
            // are done. Waiting for 0 would never end, because this thread's Leave runs only after
            // the destructor returns.
            for (const Current& current : t_current)
                own += current.link == this ? 1 : 0;
            // t_current is thread-local, so it was read before the lock without any locking.
            std::unique_lock<std::mutex> lock(m_mutex);
            // m_dead is set before the wait, so no new Enter succeeds and m_calls can only fall
            // while Kill waits.
            m_dead = true;
            m_idle.wait(lock, [this, own] { return m_calls <= own; });
        }

        bool HandlerLink::IsDead() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_dead;
        }

        EventType HandlerLink::Type() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_type;
        }

        void HandlerLink::SetType(EventType type)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_type = type;
        }

        void HandlerLink::Remember(uint64_t eventId, const std::string& eventName)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastEventId = eventId;
            m_lastEventName = eventName;
        }

        void HandlerLink::Recall(uint64_t& eventId, std::string& eventName) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            eventId = m_lastEventId;
            eventName = m_lastEventName;
        }

        // ---------------------------------------------------------------------------------------

        Registry::~Registry()
        {
            // Clear with its default kind of -1 ends every entry, so the observer hears of the end
            // of each live handler.
            Clear();
        }

        void Registry::Add(EventHandler& handler, int kind, uint64_t index, const std::string& name)
        {
            Entry entry;
            entry.link = Delivery::LinkOf(handler);
            entry.kind = kind;
            entry.index = index;
            entry.name = name;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // A duplicate needs all four parts of the key to be equal. The same handler can
                // therefore be registered under stream 0 and stream 1 at once, and the observer is
                // told once per Add.
                for (const Entry& existing : m_entries)
                    if (existing.link == entry.link && existing.kind == kind && existing.index == index && existing.name == name)
                        OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The event handler is registered here already");
                m_entries.push_back(entry);
            }
            // The observer runs after the mutex is released. That mutex is not recursive, so an
            // observer that calls back into this registry does not block on it.
            if (EventRegistration::Notify registered = g_registered.load())
                registered(handler);
        }

        void Registry::Remove(EventHandler& handler, const char* owner)
        {
            const std::shared_ptr<HandlerLink> link = Delivery::LinkOf(handler);
            std::vector<Entry> ended;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // stable_partition moves this handler's entries to the tail and keeps the order of
                // the rest. Every registration of the handler then ends together, whatever its
                // kind or key.
                auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [&link](const Entry& e) { return e.link != link; });
                ended.assign(keep, m_entries.end());
                m_entries.erase(keep, m_entries.end());
            }
            // The throw comes after the lock is released, and only when the handler had no entry
            // at all.
            if (ended.empty())
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, (std::string("The event handler is not registered with this ") + owner).c_str());
            NotifyEnded(ended);
        }

        void Registry::Clear(int kind)
        {
            std::vector<Entry> ended;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The predicate marks the entries to keep. With kind -1 it is always false, so
                // everything ends; with kind 2, only the kind-2 entries move to the tail. Unlike
                // Remove, an empty result is not an error.
                auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [kind](const Entry& e) { return kind >= 0 && e.kind != kind; });
                ended.assign(keep, m_entries.end());
                m_entries.erase(keep, m_entries.end());
            }
            NotifyEnded(ended);
        }

        void Registry::NotifyEnded(const std::vector<Entry>& ended)
        {
            EventRegistration::Notify unregistered = g_unregistered.load();
            if (unregistered == nullptr)
                return;
            // Dead links are skipped because their handler is in or past its destructor. One
            // notification goes out per ended entry, so a handler with two registrations is
            // reported twice.
            for (const Entry& entry : ended)
                if (!entry.link->IsDead())
                    unregistered(*entry.link->Handler());
        }

        // The entries are copied with their shared links, so the caller delivers without this
        // mutex, and the link outlives the handler until delivery ends. A handler removed after
        // the snapshot may still get that delivery unless it has been killed, in which case Enter
        // refuses.
        std::vector<Registry::Entry> Registry::Snapshot(int kind) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<Entry> found;
            for (const Entry& entry : m_entries)
                if (entry.kind == kind)
                    found.push_back(entry);
            return found;
        }

        std::vector<Registry::Entry> Registry::Snapshot(int kind, uint64_t index) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<Entry> found;
            for (const Entry& entry : m_entries)
                if (entry.kind == kind && entry.index == index)
                    found.push_back(entry);
            return found;
        }

        bool Registry::Has(int kind, uint64_t index) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Entry& entry : m_entries)
                if (entry.kind == kind && entry.index == index && !entry.link->IsDead())
                    return true;
            return false;
        }

        // ---------------------------------------------------------------------------------------

        void Delivery::DeviceArrival(const Registry::Entry& entry, const CameraPtr& camera)
        {
            Deliver<IDeviceArrivalEventHandler>(entry.link, "Camera arrival", [&](auto& handler) { handler.OnDeviceArrival(camera); });
        }

        void Delivery::DeviceRemoval(const Registry::Entry& entry, const CameraPtr& camera)
        {
            Deliver<IDeviceRemovalEventHandler>(entry.link, "Camera removal", [&](auto& handler) { handler.OnDeviceRemoval(camera); });
        }

        void Delivery::InterfaceArrival(const Registry::Entry& entry, const InterfacePtr& iface)
        {
            Deliver<IInterfaceArrivalEventHandler>(entry.link, "Interface arrival", [&](auto& handler) { handler.OnInterfaceArrival(iface); });
        }

        void Delivery::InterfaceRemoval(const Registry::Entry& entry, const InterfacePtr& iface)
        {
            Deliver<IInterfaceRemovalEventHandler>(entry.link, "Interface removal", [&](auto& handler) { handler.OnInterfaceRemoval(iface); });
        }

        void Delivery::Image(const Registry::Entry& entry, const ImagePtr& image)
        {
            Deliver<IImageEventHandler>(entry.link, "Image event", [&](auto& handler) { handler.OnImageEvent(image); });
        }

        void Delivery::Images(const Registry::Entry& entry, const ImageList& images)
        {
            Deliver<IImageListEventHandler>(entry.link, "Image list event", [&](auto& handler) { handler.OnImageListEvent(images); });
        }

        void Delivery::DeviceEvent(const Registry::Entry& entry, uint64_t eventId, const std::string& eventName,
                                   const void* payload, size_t payloadSize)
        {
            // Device events go through Run directly rather than through Deliver, so the event's
            // id, name and payload are remembered and pushed for the handler's getters.
            Run(entry.link, "Device event", eventId, eventName, payload, payloadSize, [&] {
                if (auto* handler = dynamic_cast<IDeviceEventHandler*>(entry.link->Handler()))
                    handler->OnDeviceEvent(GenICam::gcstring(eventName.c_str()));
            });
        }

        void Delivery::LogRecord(const Registry::Entry& entry, const LoggingEventDataPtr& record)
        {
            // A failing log handler is not logged again: that could loop.
            if (!entry.link->Enter())
                return;
            // This does the same bookkeeping as Run, except that no event is remembered. The push
            // lets Kill count a log handler that destroys itself inside OnLogEvent.
            t_current.push_back(Current{entry.link.get(), 0, &kNoName, nullptr, 0});
            try
            {
                if (auto* handler = dynamic_cast<ILoggingEventHandler*>(entry.link->Handler()))
                    handler->OnLogEvent(record);
            }
            catch (...)
            {
            }
            t_current.pop_back();
            entry.link->Leave();
        }
    } // namespace EventInternal

    namespace EventRegistration
    {
        // The two hooks are separate atomics. A registration that runs during this call may
        // therefore see the new registered hook alongside the old unregistered one.
        void SetObserver(Notify registered, Notify unregistered)
        {
            EventInternal::g_registered.store(registered);
            EventInternal::g_unregistered.store(unregistered);
        }
    } // namespace EventRegistration

    // -------------------------------------------------------------------------------------------
    // The handler classes.

    EventHandler::EventHandler() : m_link(std::make_shared<EventInternal::HandlerLink>(this)) {}

    EventHandler::~EventHandler()
    {
        // Kill blocks until callbacks on other threads leave. The now-dead link lives on in any
        // registry entries or snapshots that still hold it, and their deliveries skip it.
        m_link->Kill();
    }

    EventType EventHandler::GetEventType() const
    {
        return m_link->Type();
    }

    void EventHandler::SetEventType(EventType eventType)
    {
        m_link->SetType(eventType);
    }

    size_t EventHandler::GetEventPayloadDataSize() const
    {
        // This looks up the innermost callback of this handler on the calling thread. For example,
        // inside OnDeviceEvent with a 16-byte payload it returns 16, while during an image
        // delivery, or from another thread, it returns 0.
        if (const EventInternal::Current* current = EventInternal::CurrentFor(m_link.get()))
            return current->payload != nullptr ? current->payloadSize : 0;
        return 0;
    }

    const void* EventHandler::GetEventPayloadData() const
    {
        if (const EventInternal::Current* current = EventInternal::CurrentFor(m_link.get()))
            return current->payload;
        // Outside a callback there is no payload whose lifetime a caller could rely on.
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
        // Recall reads whatever Run remembered last, so this works outside a callback and from any
        // thread, and it gives 0 before any delivery. The const_cast exists only because LinkOf
        // takes a non-const reference.
        EventInternal::Delivery::LinkOf(const_cast<IDeviceEventHandler&>(*this))->Recall(id, name);
        return id;
    }

    GenICam::gcstring IDeviceEventHandler::GetDeviceEventName() const
    {
        uint64_t id;
        std::string name;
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
    ImageEventHandler::ImageEventHandler() { SetEventType(OSTREL_EVENT_NEW_BUFFER); }
    ImageEventHandler::~ImageEventHandler() = default;
    ImageListEventHandler::ImageListEventHandler() { SetEventType(OSTREL_EVENT_NEW_BUFFER_LIST); }
    ImageListEventHandler::~ImageListEventHandler() = default;
    LoggingEventHandler::LoggingEventHandler() { SetEventType(OSTREL_EVENT_LOGGING_EVENT); }
    LoggingEventHandler::~LoggingEventHandler() = default;
} // namespace Ostrel
