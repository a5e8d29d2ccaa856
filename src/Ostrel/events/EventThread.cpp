/*
 * Runs queued closures one at a time on a single worker thread, which Post creates with the first
 * delivery. Queue, flags and condition variables live in a State shared by shared_ptr. A thread
 * detached by Stop from inside its own delivery therefore keeps them after the EventThread is
 * gone. Drain waits on idle until the queue is empty and nothing runs. Stop sets stopped, and the
 * thread still runs what is queued before it returns.
 */
#include "events/EventThread.h"

namespace Ostrel
{
    namespace EventInternal
    {
        EventThread::~EventThread()
        {
            Stop();
        }

        void EventThread::Post(std::function<void()> delivery)
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (m_state->stopped)
                return;
            m_state->queue.push_back(std::move(delivery));
            // Started under the mutex, so two concurrent Posts cannot both create a thread.
            // threadId is written under the same lock OnEventThread reads it with.
            if (!m_thread.joinable())
            {
                std::shared_ptr<State> state = m_state;
                m_thread = std::thread([state] { Run(state); });
                m_state->threadId = m_thread.get_id();
            }
            m_state->wake.notify_one();
        }

        void EventThread::Run(const std::shared_ptr<State>& state)
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            for (;;)
            {
                state->wake.wait(lock, [&state] { return state->stopped || !state->queue.empty(); });
                // The wait returns on stopped or on a non-empty queue. A stopped thread therefore
                // keeps running deliveries until the queue is empty.
                if (state->queue.empty())
                    return; // stopped with nothing left
                std::function<void()> delivery = std::move(state->queue.front());
                state->queue.pop_front();
                state->running = true;
                // The delivery runs unlocked, so it can itself call Post or OnEventThread, which
                // take this mutex.
                lock.unlock();
                delivery();
                delivery = nullptr; // the handles it held go here, outside the lock
                lock.lock();
                state->running = false;
                state->idle.notify_all();
            }
        }

        void EventThread::Drain()
        {
            // On the event thread, waiting would never end: running stays true while the calling
            // delivery is still running.
            if (OnEventThread())
                return;
            std::unique_lock<std::mutex> lock(m_state->mutex);
            m_state->idle.wait(lock, [this] { return m_state->queue.empty() && !m_state->running; });
        }

        void EventThread::Stop()
        {
            std::thread thread;
            {
                std::lock_guard<std::mutex> lock(m_state->mutex);
                m_state->stopped = true;
                thread.swap(m_thread);
                m_state->wake.notify_all();
            }
            if (!thread.joinable())
                return;
            // A thread joining itself throws std::system_error, so it is detached instead.
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach(); // stopped from one of its own deliveries: it ends after it
            else
                thread.join();
        }

        bool EventThread::OnEventThread() const
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            return m_state->threadId == std::this_thread::get_id();
        }
    } // namespace EventInternal
} // namespace Ostrel
