#ifndef OSTREL_EVENTS_HANDLERLINK_H
#define OSTREL_EVENTS_HANDLERLINK_H

// The SDK's side of a handler object, and its registrations.
//
// Every call into a handler enters through one of its registrations and leaves after the
// callback. A registration that has ended refuses new calls, and ending it waits for the calls
// running through it on other threads, so that no callback starts or runs after Unregister
// returns. A handler being destroyed refuses every call; destroyed through DestroyHandler
// while a callback of it still runs, it goes when that callback returns.
//
// A thread inside a callback does not wait for callbacks on other threads (two handlers
// unregistering each other from their callbacks would wait for each other forever); the
// handler's own callback on the calling thread is never waited for.
//
// The registration observer hears of a registration's end only once no call runs through it:
// a language binding holds its handler object for the registration, and a callback still
// running must find that object alive.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EventHandler.h"
#include "events/HandlerKind.h"

namespace Ostrel
{
    namespace EventInternal
    {
        class HandlerLink;
        class Registry;

        /** One registration of a handler with an owner, under a key the owner interprets. */
        struct Registration
        {
            std::shared_ptr<HandlerLink> link;
            HandlerKind kind = HandlerKind::Image;
            uint64_t index = 0; // the stream of image handlers
            std::string name;   // the device event of a device event handler; empty: all
            // Guarded by the link's mutex.
            bool active = true;
            int calls = 0;
            bool endUntold = false; // ended while calls ran: the last one tells the observer
        };

        class HandlerLink
        {
          public:
            explicit HandlerLink(EventHandler* handler) : m_handler(handler) {}

            EventHandler* Handler() const { return m_handler; }

            /** Starts a call through a registration; false when it has ended or the handler goes. */
            bool Enter(Registration& registration);
            /** Ends a call started with Enter; destroys the handler when that was asked meanwhile. */
            void Leave(Registration& registration);

            /**
             * Ends a registration: no new call starts through it; with wait, the calls running
             * through it on other threads are waited for. True when the caller tells the
             * observer now; false when it had ended already, or when the last call still
             * running through it will.
             */
            bool End(Registration& registration, bool wait);

            /** The handler's destructor runs: refuse every call, wait for those on other threads. */
            void Kill();

            /**
             * DestroyHandler: refuse every call; true when the handler may be deleted now, false
             * when a callback still runs (the last one to leave deletes it).
             */
            bool DestroyWhenIdle();

            bool IsDead() const;
            /** Whether the handler's destructor runs (past being told about). */
            bool IsKilled() const;

            /** The registries the handler is registered with, for DestroyHandler. */
            void Joined(const std::shared_ptr<Registry>& registry);
            std::vector<std::shared_ptr<Registry> > Registries();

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
            bool m_killed = false;
            bool m_destroyWhenIdle = false;
            std::vector<std::weak_ptr<Registry> > m_registries;
            EventType m_type = OSTREL_EVENT_UNKNOWN;
            uint64_t m_lastEventId = 0;
            std::string m_lastEventName;
        };

        /** A callback running on this thread, innermost last: what its handler's getters report. */
        struct RunningCallback
        {
            const HandlerLink* link;
            const Registration* registration;
            const void* payload;
            size_t payloadSize;
        };

        /** The callback of a handler innermost on this thread, or null. */
        const RunningCallback* RunningOnThisThread(const HandlerLink* link);

        /** Marks a callback as running on this thread for its lifetime. */
        class RunningScope
        {
          public:
            explicit RunningScope(const RunningCallback& callback);
            ~RunningScope();
            RunningScope(const RunningScope&) = delete;
            RunningScope& operator=(const RunningScope&) = delete;
        };

        /**
         * The process is ending: no handler is called from now on; returns once the callbacks
         * running on other threads have returned.
         */
        void CloseDeliveries();
    } // namespace EventInternal
} // namespace Ostrel

#endif
