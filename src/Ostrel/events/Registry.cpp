/*
 * Holds one owner's registrations of handlers as shared Registration records under a mutex, and
 * ends them through each handler's HandlerLink. Adding refuses a handler being destroyed or an
 * exact duplicate (same link, kind, index and name), then ties the handler back to this registry
 * and tells the observer. Each removal takes the matching records out under the lock first and
 * ends them only after the lock is released, so waits for running callbacks never happen while the
 * registry's mutex is held. Snapshot and Has answer the dispatchers from copies.
 */
#include "events/Registry.h"

#include <algorithm>

#include "OstrelException.h"
#include "events/Delivery.h"
#include "events/RegistrationObserver.h"

namespace Ostrel
{
    namespace EventInternal
    {
        std::shared_ptr<Registry> Registry::Create(const char* owner)
        {
            // Owned by a shared_ptr from the start: Add calls shared_from_this, which needs one.
            return std::shared_ptr<Registry>(new Registry(owner));
        }

        Registry::~Registry()
        {
            // Swapped into a local list so that Ended works without the entries being touched
            // through the member.
            std::vector<std::shared_ptr<Registration> > ended;
            ended.swap(m_entries);
            Ended(ended, true);
        }

        void Registry::Add(EventHandler& handler, HandlerKind kind, uint64_t index, const std::string& name)
        {
            std::shared_ptr<Registration> registration = std::make_shared<Registration>();
            registration->link = Delivery::LinkOf(handler);
            registration->kind = kind;
            registration->index = index;
            registration->name = name;
            // Checked before the lock is taken; the duplicate test below then runs under it.
            if (registration->link->IsDead())
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "RegisterEventHandler: the event handler is being destroyed");
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only exact matches are refused: one device event handler may register for two
                // names, or one image handler for two streams.
                for (const auto& existing : m_entries)
                    if (existing->link == registration->link && existing->kind == kind && existing->index == index && existing->name == name)
                        OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                                     (std::string("RegisterEventHandler: the event handler is registered with this ") + m_owner + " already").c_str());
                m_entries.push_back(registration);
            }
            // Outside the registry's lock: Joined takes the link's mutex, so the two mutexes are
            // never held together here.
            registration->link->Joined(shared_from_this());
            RegistrationStarted(handler);
        }

        Registry::Registrations Registry::Take(const std::shared_ptr<HandlerLink>* link)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The predicate is true for entries that stay, and stable_partition keeps their order
            // at the front; with a null link it is false for each entry, so all are taken.
            auto keep = std::stable_partition(m_entries.begin(), m_entries.end(),
                                              [link](const std::shared_ptr<Registration>& e) { return link != nullptr && e->link != *link; });
            Registrations taken(keep, m_entries.end());
            m_entries.erase(keep, m_entries.end());
            return taken;
        }

        Registry::Registrations Registry::Remove(EventHandler& handler)
        {
            const std::shared_ptr<HandlerLink> link = Delivery::LinkOf(handler);
            Registrations ended = Take(&link);
            // Nothing taken means the handler was not registered here or was removed already; it
            // throws before anything is ended.
            if (ended.empty())
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, (std::string("UnregisterEventHandler: the event handler is not registered with this ") + m_owner).c_str());
            Ended(ended, true);
            return ended;
        }

        void Registry::Forget(const std::shared_ptr<HandlerLink>& link)
        {
            // Ends without waiting: calls still running pass the observer's notice to the last
            // Leave.
            Ended(Take(&link), false);
        }

        void Registry::Clear()
        {
            Ended(Take(nullptr), true);
        }

        void Registry::Ended(const Registrations& ended, bool wait)
        {
            // True from End means the observer is told here; false means it had ended already or
            // the last running call will tell it.
            for (const auto& registration : ended)
                if (registration->link->End(*registration, wait))
                    RegistrationEnded(*registration->link);
        }

        Registry::Registrations Registry::Snapshot(HandlerKind kind) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Registrations found;
            // Copies of the shared_ptrs, so a record stays alive for a caller still iterating
            // after it is taken out of the registry.
            for (const auto& entry : m_entries)
                if (entry->kind == kind)
                    found.push_back(entry);
            return found;
        }

        Registry::Registrations Registry::Snapshot(HandlerKind kind, uint64_t index) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Registrations found;
            for (const auto& entry : m_entries)
                if (entry->kind == kind && entry->index == index)
                    found.push_back(entry);
            return found;
        }

        bool Registry::Has(HandlerKind kind) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return std::any_of(m_entries.begin(), m_entries.end(), [kind](const std::shared_ptr<Registration>& e) { return e->kind == kind; });
        }

        bool Registry::Has(HandlerKind kind, uint64_t index) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return std::any_of(m_entries.begin(), m_entries.end(),
                               [kind, index](const std::shared_ptr<Registration>& e) { return e->kind == kind && e->index == index; });
        }
    } // namespace EventInternal
} // namespace Ostrel
