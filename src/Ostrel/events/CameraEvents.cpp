/*
 * Keeps a camera's handler registrations in a shared Registry, the buffer pools of its acquiring
 * streams, and one ImageDispatcher for each stream that both acquires and has image or image list
 * handlers. Registration, unregistration and stream start and stop all reconcile dispatchers under
 * m_mutex, through EnsureDispatcher and RetireIdleDispatchers. Dispatchers told to stop are parked
 * in m_stopped and joined later by JoinStopped after the lock is released. Device events arrive on
 * the device's thread and are copied and posted to the event thread. There DeliverDeviceEvent
 * feeds them to the node map's event ports first, then to the matching device event handlers.
 */
#include "events/CameraEvents.h"

#include "ImageListEventHandler.h"
#include "OstrelException.h"
#include "core/log/Logger.h"
#include "events/Delivery.h"

namespace Ostrel
{
    namespace EventInternal
    {
        CameraEvents::CameraEvents(std::shared_ptr<EventThread> thread) : m_thread(std::move(thread)), m_handlers(Registry::Create("camera")) {}

        CameraEvents::~CameraEvents()
        {
            // Order matters: every dispatcher is asked to stop and parked, then joined without the
            // lock, then the registrations end. By then Clear finds no dispatcher left to retire.
            StreamsStopped();
            JoinStopped();
            Clear();
        }

        // ---------------------------------------------------------------------------------------
        // Registrations.

        void CameraEvents::Register(EventHandler& handler)
        {
            // The kind is the first interface the handler implements, checked in the order image,
            // image list, device event. A handler implementing both image interfaces is registered
            // only as Image.
            HandlerKind kind;
            if (dynamic_cast<IImageEventHandler*>(&handler) != nullptr)
                kind = HandlerKind::Image;
            else if (dynamic_cast<IImageListEventHandler*>(&handler) != nullptr)
                kind = HandlerKind::ImageList;
            else if (dynamic_cast<IDeviceEventHandler*>(&handler) != nullptr)
                kind = HandlerKind::DeviceEvent;
            else
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             "RegisterEventHandler: a camera takes image, image list and device event handlers; register arrival and "
                             "removal handlers with an interface or the system, logging handlers with RegisterLoggingEventHandler");
            // Registered for stream 0 with no event name. An unnamed device event registration
            // matches every event name in DeliverDeviceEvent.
            m_handlers->Add(handler, kind, 0);
            // Device event handlers need no dispatcher. Image kinds start one for stream 0 only if
            // that stream is already acquiring.
            if (kind != HandlerKind::DeviceEvent)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                EnsureDispatcher(0);
            }
        }

        void CameraEvents::RegisterDeviceEvent(DeviceEventHandler& handler, const std::string& eventName)
        {
            // An empty name would match every event in DeliverDeviceEvent, the same as the unnamed
            // Register form.
            if (eventName.empty())
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "RegisterEventHandler: give the name of a device event, for example \"EventExposureEnd\"");
            m_handlers->Add(handler, HandlerKind::DeviceEvent, 0, eventName);
        }

        void CameraEvents::RegisterImages(ImageEventHandler& handler, uint64_t streamIndex)
        {
            // Added before EnsureDispatcher runs, so that its HasImageHandlers check already
            // counts this handler.
            m_handlers->Add(handler, HandlerKind::Image, streamIndex);
            std::lock_guard<std::mutex> lock(m_mutex);
            EnsureDispatcher(streamIndex);
        }

        void CameraEvents::Unregister(EventHandler& handler)
        {
            // Removed first, so that RetireIdleDispatchers sees streams that no longer have
            // handlers. The retired dispatchers are joined only after m_mutex is released.
            m_handlers->Remove(handler);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                RetireIdleDispatchers();
            }
            JoinStopped();
        }

        void CameraEvents::Clear()
        {
            m_handlers->Clear();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                RetireIdleDispatchers();
            }
            JoinStopped();
        }

        bool CameraEvents::HasImageHandlers(uint64_t streamIndex) const
        {
            // A stream counts as having handlers when either an image or an image list handler is
            // registered for its index.
            return m_handlers->Has(HandlerKind::Image, streamIndex) || m_handlers->Has(HandlerKind::ImageList, streamIndex);
        }

        bool CameraEvents::TakesImages(uint64_t streamIndex) const
        {
            return HasImageHandlers(streamIndex);
        }

        // ---------------------------------------------------------------------------------------
        // Dispatchers.

        void CameraEvents::EnsureDispatcher(uint64_t streamIndex)
        {
            // Nothing to do unless the stream is acquiring (it has a pool) and has image handlers.
            auto pool = m_pools.find(streamIndex);
            if (pool == m_pools.end() || !HasImageHandlers(streamIndex))
                return;
            // operator[] inserts an empty pointer for a stream seen for the first time; it is
            // filled below.
            std::shared_ptr<ImageDispatcher>& dispatcher = m_dispatchers[streamIndex];
            if (dispatcher && !dispatcher->Finished())
                return;
            // A dispatcher that finished on its own is parked for joining and replaced. For
            // example, stream 1 with a finished dispatcher gets a new one on the same pool.
            if (dispatcher)
                m_stopped.push_back(dispatcher);
            dispatcher = std::make_shared<ImageDispatcher>(pool->second, m_handlers, streamIndex);
        }

        void CameraEvents::RetireIdleDispatchers()
        {
            // Erasing through the returned iterator keeps the loop valid. The stream's pool stays,
            // so a later registration can start a dispatcher again.
            for (auto it = m_dispatchers.begin(); it != m_dispatchers.end();)
            {
                if (HasImageHandlers(it->first))
                {
                    ++it;
                    continue;
                }
                // Only asked to stop here; the wait happens in JoinStopped, outside the lock.
                it->second->RequestStop();
                m_stopped.push_back(it->second);
                it = m_dispatchers.erase(it);
            }
        }

        void CameraEvents::StreamStarted(uint64_t streamIndex, std::shared_ptr<Transport::BufferPool> pool)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Replaces any earlier pool of the same index.
            m_pools[streamIndex] = std::move(pool);
            EnsureDispatcher(streamIndex);
        }

        void CameraEvents::StreamsStopped()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // With every pool dropped, EnsureDispatcher starts nothing until StreamStarted is
            // called again.
            m_pools.clear();
            for (auto& entry : m_dispatchers)
            {
                entry.second->RequestStop();
                m_stopped.push_back(entry.second);
            }
            m_dispatchers.clear();
        }

        void CameraEvents::JoinStopped()
        {
            std::vector<std::shared_ptr<ImageDispatcher> > stopped;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The list is swapped out under the lock and joined outside it. Each concurrent
                // caller joins only the dispatchers it took.
                stopped.swap(m_stopped);
            }
            for (const auto& dispatcher : stopped)
                dispatcher->Join();
        }

        // ---------------------------------------------------------------------------------------
        // Device events.

        void CameraEvents::AttachNodeMap(GenApi::INodeMap& nodeMap)
        {
            // Attached before the lock is taken, so the node map call runs without m_mutex.
            // Deliveries already posted keep the ports they copied.
            std::shared_ptr<GenApi::EventPorts> ports = GenApi::EventPorts::Attach(nodeMap);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ports = std::move(ports);
        }

        void CameraEvents::DetachNodeMap()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ports.reset();
        }

        void CameraEvents::OnDeviceEvent(uint64_t eventId, const std::string& eventName, const void* payload, size_t payloadSize)
        {
            std::shared_ptr<GenApi::EventPorts> ports;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // One snapshot of the ports serves both the check below and the posted delivery,
                // even if DetachNodeMap runs meanwhile.
                ports = m_ports;
            }
            // Nobody to tell: no handler, and no node map whose nodes could show the event.
            if (!m_thread || (!ports && !m_handlers->Has(HandlerKind::DeviceEvent)))
                return;
            const uint8_t* bytes = static_cast<const uint8_t*>(payload);
            // The delivery runs later on another thread, so it carries its own copy of the bytes.
            // A null payload gives an empty copy whatever payloadSize says.
            std::vector<uint8_t> data(bytes, bytes + (payload != nullptr ? payloadSize : 0));
            // The posted closure holds the registry and ports by shared_ptr and captures no this:
            // DeliverDeviceEvent is static.
            std::shared_ptr<Registry> handlers = m_handlers;
            m_thread->Post([handlers, ports, eventId, eventName, data] { DeliverDeviceEvent(handlers, ports, eventId, eventName, data); });
        }

        void CameraEvents::DeliverDeviceEvent(const std::shared_ptr<Registry>& handlers, const std::shared_ptr<GenApi::EventPorts>& ports,
                                              uint64_t eventId, const std::string& eventName, const std::vector<uint8_t>& payload)
        {
            // A producer that reports no name leaves it to the description.
            const std::string name = eventName.empty() && ports ? ports->NameOf(eventId) : eventName;
            // Ports before handlers, so the node map has received the event's data before any
            // device event handler is called.
            if (ports)
            {
                try
                {
                    // A throw here does not stop the loop below: the handlers are still called.
                    ports->Deliver(eventId, payload.data(), payload.size());
                }
                catch (const std::exception& error)
                {
                    // A node map destroyed meanwhile (DeInit) takes no more data; a node
                    // callback that failed is reported like a handler that failed.
                    if (std::string(error.what()).find("node map destroyed") == std::string::npos)
                        Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kEvents,
                                         "A node callback of device event " + name + " failed: " + error.what());
                }
            }
            // An unnamed registration takes every event; a named one only when its name equals the
            // resolved name. An empty payload is passed as null with size 0.
            for (const auto& registration : handlers->Snapshot(HandlerKind::DeviceEvent))
                if (registration->name.empty() || registration->name == name)
                    Delivery::DeviceEvent(*registration, eventId, name, payload.empty() ? nullptr : payload.data(), payload.size());
        }
    } // namespace EventInternal
} // namespace Ostrel
