#ifndef OSTREL_EVENTS_CAMERAEVENTS_H
#define OSTREL_EVENTS_CAMERAEVENTS_H

// A camera's events: its handler registrations, the image dispatchers of its acquiring streams
// that have image handlers, and its device events, which go from the device's thread to the
// system's event thread and there first into the camera's node map (its event ports), then to
// the device event handlers. Neither the camera's lock nor any other lock of the SDK is held
// while a handler runs.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceEventHandler.h"
#include "EventHandler.h"
#include "ImageEventHandler.h"
#include "OstrelGenApi/INodeMap.h"
#include "events/EventThread.h"
#include "events/ImageDispatcher.h"
#include "events/Registry.h"
#include "genapi/ports/EventPorts.h"
#include "transport/BufferPool.h"

namespace Ostrel
{
    namespace EventInternal
    {
        class CameraEvents
        {
          public:
            /** The events of a camera; thread delivers its device events (may be null: none delivered). */
            explicit CameraEvents(std::shared_ptr<EventThread> thread);
            CameraEvents(const CameraEvents&) = delete;
            CameraEvents& operator=(const CameraEvents&) = delete;
            /** The camera goes: its dispatchers stop and its registrations end. */
            ~CameraEvents();

            // Registrations, in the camera's three forms.
            /** An image, image list or device event handler (images of stream 0, every device event). */
            void Register(EventHandler& handler);
            void RegisterDeviceEvent(DeviceEventHandler& handler, const std::string& eventName);
            /** The stream must exist; the camera checks. */
            void RegisterImages(ImageEventHandler& handler, uint64_t streamIndex);
            /** Returns once none of its callbacks runs on another thread and its dispatchers are gone. */
            void Unregister(EventHandler& handler);
            /** Ends every registration. */
            void Clear();
            /** Whether handlers take the stream's images (GetNextImage then gets none). */
            bool TakesImages(uint64_t streamIndex) const;

            // Acquisition.
            /** A stream acquires into a pool: a dispatcher starts if it has image handlers. */
            void StreamStarted(uint64_t streamIndex, std::shared_ptr<Transport::BufferPool> pool);
            /** Acquisition ended: every dispatcher is told to stop; JoinStopped waits for them. */
            void StreamsStopped();
            /**
             * Waits for the dispatchers told to stop. Call it with no lock held: a handler running
             * on a dispatcher may be waiting for the camera's lock.
             */
            void JoinStopped();

            // Device events.
            /** The camera's node map, whose event ports receive the events' data (Init). */
            void AttachNodeMap(GenApi::INodeMap& nodeMap);
            /** The node map goes (DeInit). */
            void DetachNodeMap();
            /** An event from the device's thread; delivered on the event thread. */
            void OnDeviceEvent(uint64_t eventId, const std::string& eventName, const void* payload, size_t payloadSize);

          private:
            bool HasImageHandlers(uint64_t streamIndex) const;
            /** With m_mutex held: a dispatcher for the stream when it acquires and has handlers. */
            void EnsureDispatcher(uint64_t streamIndex);
            /** With m_mutex held: stops the dispatchers of streams that lost their handlers. */
            void RetireIdleDispatchers();
            static void DeliverDeviceEvent(const std::shared_ptr<Registry>& handlers, const std::shared_ptr<GenApi::EventPorts>& ports,
                                           uint64_t eventId, const std::string& eventName, const std::vector<uint8_t>& payload);

            const std::shared_ptr<EventThread> m_thread;
            const std::shared_ptr<Registry> m_handlers;

            mutable std::mutex m_mutex;
            std::map<uint64_t, std::shared_ptr<Transport::BufferPool> > m_pools;
            std::map<uint64_t, std::shared_ptr<ImageDispatcher> > m_dispatchers;
            std::vector<std::shared_ptr<ImageDispatcher> > m_stopped;
            std::shared_ptr<GenApi::EventPorts> m_ports;
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
