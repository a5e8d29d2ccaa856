/*
 * Counts every call into a handler, per registration and per handler, so that ending a
 * registration, killing or destroying a handler, and closing the process can each wait for running
 * callbacks or put off what they do until those callbacks return. Enter and Leave bracket each
 * callback and change the link's counts under its mutex, along with a process-wide count that
 * CloseDeliveries waits on. A thread-local stack of RunningCallback records, pushed and popped by
 * RunningScope, tells which callbacks run on the current thread, so waits leave those out rather
 * than waiting on themselves. Leave carries out what End or DestroyWhenIdle put off: telling the
 * observer and deleting the handler.
 */
#include "events/HandlerLink.h"

#include <algorithm>
#include <atomic>

#include "events/RegistrationObserver.h"

namespace Ostrel
{
    namespace EventInternal
    {
        namespace
        {
            // Innermost last; as long as scopes are destroyed in reverse order of creation,
            // pop_back removes the entry its own RunningScope pushed.
            thread_local std::vector<RunningCallback> t_running;

            /** Callbacks of a handler running on this thread. */
            int OwnCalls(const HandlerLink* link)
            {
                // Counts entries rather than testing for one: a callback of a handler that
                // re-enters the same handler leaves two entries, so own = 2 and Kill waits only
                // until m_calls falls to 2.
                int own = 0;
                for (const RunningCallback& running : t_running)
                    own += running.link == link ? 1 : 0;
                return own;
            }

            // Every callback running in the process, so that closing can wait for them.
            std::atomic<bool> g_closed{false};
            // Enter raises this before it reads g_closed, and CloseDeliveries sets g_closed before
            // it reads this, so a call either sees the close and backs out or is already counted
            // when the closer checks.
            std::atomic<int> g_running{0};
            std::mutex g_closeMutex;
            std::condition_variable g_closeIdle;

            void CallEnded()
            {
                // fetch_sub returns the previous value, so 1 means the count has just reached
                // zero; notifying under the mutex keeps the notice from falling between the
                // waiter's check and its sleep.
                if (g_running.fetch_sub(1) == 1 && g_closed.load())
                {
                    std::lock_guard<std::mutex> lock(g_closeMutex);
                    g_closeIdle.notify_all();
                }
            }
        } // namespace

        // Searches from the innermost end, so with nested callbacks of one handler the most recent
        // is returned.
        const RunningCallback* RunningOnThisThread(const HandlerLink* link)
        {
            for (auto it = t_running.rbegin(); it != t_running.rend(); ++it)
                if (it->link == link)
                    return &*it;
            return nullptr;
        }

        RunningScope::RunningScope(const RunningCallback& callback)
        {
            t_running.push_back(callback);
        }

        RunningScope::~RunningScope()
        {
            t_running.pop_back();
        }

        void CloseDeliveries()
        {
            g_closed.store(true);
            // Callbacks on this thread cannot return while it waits here, so they are left out:
            // closing from inside one callback gives own = 1, and the predicate then accepts a
            // count of 1.
            const int own = int(t_running.size());
            std::unique_lock<std::mutex> lock(g_closeMutex);
            g_closeIdle.wait(lock, [own] { return g_running.load() <= own; });
        }

        bool HandlerLink::Enter(Registration& registration)
        {
            // Counted before the closed check; each false return undoes the count through
            // CallEnded, so Leave belongs only after a true return.
            g_running.fetch_add(1);
            if (g_closed.load())
            {
                CallEnded();
                return false;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_dead || !registration.active)
            {
                CallEnded();
                return false;
            }
            // m_calls is what Kill and DestroyWhenIdle wait on or defer to; registration.calls is
            // what End waits on.
            ++m_calls;
            ++registration.calls;
            return true;
        }

        void HandlerLink::Leave(Registration& registration)
        {
            bool tell = false, destroy = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only the call that brings the registration's count to zero tells the observer,
                // and only if End deferred it; clearing endUntold keeps it to one telling.
                tell = --registration.calls == 0 && registration.endUntold;
                registration.endUntold = registration.endUntold && !tell;
                // Likewise only the last call of the handler deletes it, and clearing the flag
                // makes that happen once.
                destroy = --m_calls == 0 && m_destroyWhenIdle;
                m_destroyWhenIdle = m_destroyWhenIdle && !destroy;
                // Wakes End and Kill, which each recheck their own predicate.
                m_idle.notify_all();
            }
            // The observer first, while the handler is whole; then the destruction asked for.
            if (tell)
                RegistrationEnded(*this);
            // Both happen after the link's mutex is released, so the observer and the handler's
            // destructor may call back into this link.
            if (destroy)
                delete m_handler; // the link itself lives on in whoever still holds it
            // The process-wide count drops last, so CloseDeliveries cannot return while this call
            // is still telling the observer or deleting the handler.
            CallEnded();
        }

        bool HandlerLink::End(Registration& registration, bool wait)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A second End of the same registration returns false, so the observer is told at most
            // once through this path.
            if (!registration.active)
                return false;
            registration.active = false;
            // Inside a callback the thread waits for nobody: see the header.
            if (wait && t_running.empty())
                m_idle.wait(lock, [&registration] { return registration.calls == 0; });
            // If calls remain (no wait asked, or waiting skipped), the last Leave tells the
            // observer: with wait false and 2 calls running, End returns false and the second
            // Leave to finish tells.
            registration.endUntold = registration.calls != 0;
            return !registration.endUntold;
        }

        void HandlerLink::Kill()
        {
            // t_running is thread-local, so it is read without the lock.
            const int own = OwnCalls(this);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_dead = true;
            m_killed = true;
            // m_dead makes Enter refuse new calls meanwhile; only calls on other threads are
            // waited for.
            m_idle.wait(lock, [this, own] { return m_calls <= own; });
        }

        bool HandlerLink::DestroyWhenIdle()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the same lock as the m_calls check, so with a true result no call runs and
            // none can start, and the caller deletes the handler.
            m_dead = true;
            if (m_calls == 0)
                return true;
            m_destroyWhenIdle = true;
            return false;
        }

        bool HandlerLink::IsDead() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_dead;
        }

        bool HandlerLink::IsKilled() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_killed;
        }

        void HandlerLink::Joined(const std::shared_ptr<Registry>& registry)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Pruning expired registries keeps the list from growing with registries that are
            // gone; the check below keeps one entry per registry even when the handler registers
            // several times with it.
            m_registries.erase(std::remove_if(m_registries.begin(), m_registries.end(),
                                              [](const std::weak_ptr<Registry>& known) { return known.expired(); }),
                               m_registries.end());
            for (const std::weak_ptr<Registry>& known : m_registries)
                if (known.lock() == registry)
                    return;
            m_registries.push_back(registry);
        }

        std::vector<std::shared_ptr<Registry> > HandlerLink::Registries()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<std::shared_ptr<Registry> > registries;
            // Only live registries are returned, as owning pointers, so the caller may use them
            // after the lock is released.
            for (const std::weak_ptr<Registry>& known : m_registries)
                if (std::shared_ptr<Registry> registry = known.lock())
                    registries.push_back(registry);
            return registries;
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
            // Written and read under one lock, so a getter reads an id and a name from the same
            // event.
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
    } // namespace EventInternal
} // namespace Ostrel
