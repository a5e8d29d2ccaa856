#ifndef OSTREL_EVENTS_REGISTRY_H
#define OSTREL_EVENTS_REGISTRY_H

// The registrations of handlers with one owner: a camera, an interface, the system or the log.
// Deliveries take a snapshot and call each registration through its handler's link, with no
// lock of the registry held. The registration observer (EventRegistration::SetObserver) is
// told about every registration that starts and ends, after the registry's lock is released.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EventHandler.h"
#include "events/HandlerKind.h"
#include "events/HandlerLink.h"

namespace Ostrel
{
    namespace EventInternal
    {
        class Registry : public std::enable_shared_from_this<Registry>
        {
          public:
            typedef std::vector<std::shared_ptr<Registration> > Registrations;

            /** A registry; owner names it in errors ("camera", "interface", ...). */
            static std::shared_ptr<Registry> Create(const char* owner);
            Registry(const Registry&) = delete;
            Registry& operator=(const Registry&) = delete;
            /** Ends every registration (the owner goes away). */
            ~Registry();

            /**
             * Registers a handler under a key.
             *
             * @throws Exception OSTREL_ERR_INVALID_PARAMETER when it is registered so already.
             */
            void Add(EventHandler& handler, HandlerKind kind, uint64_t index = 0, const std::string& name = std::string());

            /**
             * Ends every registration of a handler here; returns once no callback runs through
             * them on another thread.
             *
             * @throws Exception OSTREL_ERR_NOT_AVAILABLE when it has none here.
             */
            Registrations Remove(EventHandler& handler);

            /** Ends the registrations of a link without waiting (its handler is being destroyed). */
            void Forget(const std::shared_ptr<HandlerLink>& link);

            /** Ends every registration, waiting as Remove does. */
            void Clear();

            /** The registrations of a kind (for one stream index, when given). */
            Registrations Snapshot(HandlerKind kind) const;
            Registrations Snapshot(HandlerKind kind, uint64_t index) const;
            bool Has(HandlerKind kind) const;
            bool Has(HandlerKind kind, uint64_t index) const;

          private:
            explicit Registry(const char* owner) : m_owner(owner) {}
            Registrations Take(const std::shared_ptr<HandlerLink>* link);
            static void Ended(const Registrations& ended, bool wait);

            const char* const m_owner;
            mutable std::mutex m_mutex;
            Registrations m_entries;
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
