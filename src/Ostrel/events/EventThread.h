#ifndef OSTREL_EVENTS_EVENTTHREAD_H
#define OSTREL_EVENTS_EVENTTHREAD_H

// The system's event thread: arrival and removal of cameras and interfaces, and the cameras'
// device events, are delivered from it, one at a time, in the order they happened, so that a
// handler never runs inside an SDK call of the program's own thread (which may hold a node
// map's lock) nor on a camera's frame thread. It starts with the first event and sleeps while
// there is none.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Ostrel
{
    namespace EventInternal
    {
        class EventThread
        {
          public:
            EventThread() = default;
            EventThread(const EventThread&) = delete;
            EventThread& operator=(const EventThread&) = delete;
            ~EventThread();

            /** Queues a delivery; the thread starts with the first one. Ignored once stopped. */
            void Post(std::function<void()> delivery);

            /** Waits until every queued delivery has run (returns at once on the event thread). */
            void Drain();

            /** Runs what is queued, then ends the thread (detached when called on it). */
            void Stop();

            /** Whether the calling thread is the event thread. */
            bool OnEventThread() const;

          private:
            // Shared with the thread, which may outlive the queue when stopped from itself.
            struct State
            {
                std::mutex mutex;
                std::condition_variable wake;
                std::condition_variable idle;
                std::deque<std::function<void()> > queue;
                bool running = false; // a delivery runs
                bool stopped = false;
                std::thread::id threadId;
            };
            static void Run(const std::shared_ptr<State>& state);

            std::shared_ptr<State> m_state = std::make_shared<State>();
            std::thread m_thread; // guarded by m_state->mutex
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
