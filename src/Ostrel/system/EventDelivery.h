#ifndef OSTREL_SYSTEM_EVENTDELIVERY_H
#define OSTREL_SYSTEM_EVENTDELIVERY_H

// How the SDK calls event handlers safely. Each handler owns a link that registrations hold;
// a delivery enters the link (refused once the handler is being destroyed) and leaves it after
// the callback, so a handler's destructor can wait for callbacks running on other threads. No
// SDK lock is held during a callback: registries hand out snapshots.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ArrivalRemovalEventHandlers.h"
#include "CameraPtr.h"
#include "DeviceEventHandler.h"
#include "EventHandler.h"
#include "ImageEventHandler.h"
#include "ImageListEventHandler.h"
#include "ImagePtr.h"
#include "InterfacePtr.h"
#include "LoggingEventHandler.h"
#include "OstrelException.h"

namespace Ostrel
{
    class ImageList;

    namespace EventInternal
    {
        /** The SDK's side of a handler object. */
        class HandlerLink
        {
          public:
            explicit HandlerLink(EventHandler* handler) : m_handler(handler) {}

            EventHandler* Handler() const { return m_handler; }

            /** Starts a callback; false once the handler is being destroyed. */
            bool Enter();
            /** Ends a callback started with Enter. */
            void Leave();
            /** The handler is being destroyed: refuse new callbacks, wait for those on other threads. */
            void Kill();
            bool IsDead() const;

            /** The event type the handler reports. */
            EventType Type() const;
            void SetType(EventType type);

            /** The device event the handler last received, for its getters outside a callback. */
            void Remember(uint64_t eventId, const std::string& eventName);
            void Recall(uint64_t& eventId, std::string& eventName) const;

          private:
            EventHandler* const m_handler;
            mutable std::mutex m_mutex;
            std::condition_variable m_idle;
            int m_calls = 0;
            bool m_dead = false;
            EventType m_type = OSTREL_EVENT_UNKNOWN;
            uint64_t m_lastEventId = 0;
            std::string m_lastEventName;
        };

        /**
         * Registrations of handlers with one owner (a camera, an interface, the system), each
         * with a key (a stream index, an event name, a kind) the owner interprets. The
         * registration observer is told about every registration that starts and ends, after
         * the registry's lock is released.
         */
        class Registry
        {
          public:
            struct Entry
            {
                std::shared_ptr<HandlerLink> link;
                int kind = 0;
                uint64_t index = 0;
                std::string name;
            };

            Registry() = default;
            Registry(const Registry&) = delete;
            Registry& operator=(const Registry&) = delete;
            /** Ends every registration (the owner goes away). */
            ~Registry();

            /**
             * Registers a handler under a key.
             *
             * @throws Exception OSTREL_ERR_INVALID_PARAMETER when it is registered so already.
             */
            void Add(EventHandler& handler, int kind, uint64_t index = 0, const std::string& name = std::string());

            /**
             * Ends every registration of a handler.
             *
             * @throws Exception OSTREL_ERR_NOT_AVAILABLE when it has none here.
             */
            void Remove(EventHandler& handler, const char* owner);

            /** Ends every registration (of one kind, or all for kind < 0). */
            void Clear(int kind = -1);

            /** The registrations of a kind (and index, when given), for a delivery. */
            std::vector<Entry> Snapshot(int kind) const;
            std::vector<Entry> Snapshot(int kind, uint64_t index) const;
            bool Has(int kind, uint64_t index) const;

          private:
            static void NotifyEnded(const std::vector<Entry>& ended);

            mutable std::mutex m_mutex;
            std::vector<Entry> m_entries;
        };

        /** Calls handlers, with the per-call bookkeeping of their links. */
        class Delivery
        {
          public:
            static std::shared_ptr<HandlerLink> LinkOf(EventHandler& handler) { return handler.m_link; }

            static void DeviceArrival(const Registry::Entry& entry, const CameraPtr& camera);
            static void DeviceRemoval(const Registry::Entry& entry, const CameraPtr& camera);
            static void InterfaceArrival(const Registry::Entry& entry, const InterfacePtr& iface);
            static void InterfaceRemoval(const Registry::Entry& entry, const InterfacePtr& iface);
            static void Image(const Registry::Entry& entry, const ImagePtr& image);
            static void Images(const Registry::Entry& entry, const ImageList& images);
            static void DeviceEvent(const Registry::Entry& entry, uint64_t eventId, const std::string& eventName,
                                    const void* payload, size_t payloadSize);
            static void LogRecord(const Registry::Entry& entry, const LoggingEventDataPtr& record);
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
