#ifndef OSTREL_CORE_INTERRUPTIBLEWAIT_H
#define OSTREL_CORE_INTERRUPTIBLEWAIT_H

// A condition-variable wait that a program may end early through WaitInterruption: the wait
// goes in slices, and between two slices the thread's check runs with the lock released (the
// check may need locks of the program's own, such as Python's interpreter lock, which another
// thread may hold while it waits for this lock).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "WaitInterruption.h"

namespace Ostrel
{
    namespace Core
    {
        enum class WaitResult
        {
            Ready,
            Timeout,
            Interrupted,
        };

        /** A timeout this long (about 290 years) is no timeout: it spares the clock arithmetic an overflow. */
        constexpr uint64_t kLongestTimeoutMs = uint64_t(1) << 53;

        /**
         * Waits until ready() holds, timeoutMs passes (kLongestTimeoutMs or more: no limit) or the
         * thread's WaitInterruption check asks to stop. lock must hold the mutex; it holds it
         * again on return.
         */
        template <class Predicate>
        WaitResult WaitInterruptibly(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, uint64_t timeoutMs,
                                     Predicate ready)
        {
            using Clock = std::chrono::steady_clock;
            const bool limited = timeoutMs < kLongestTimeoutMs;
            if (!WaitInterruption::Active())
            {
                if (!limited)
                {
                    wake.wait(lock, ready);
                    return WaitResult::Ready;
                }
                return wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready) ? WaitResult::Ready : WaitResult::Timeout;
            }
            const Clock::time_point deadline = limited ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
            const auto interval = std::chrono::milliseconds(WaitInterruption::IntervalMs);
            for (;;)
            {
                const Clock::time_point now = Clock::now();
                const Clock::time_point sliceEnd = limited ? std::min(deadline, now + interval) : now + interval;
                if (wake.wait_until(lock, sliceEnd, ready))
                    return WaitResult::Ready;
                if (limited && Clock::now() >= deadline)
                    return WaitResult::Timeout;
                lock.unlock();
                const bool stop = WaitInterruption::Requested();
                lock.lock();
                // The check may have left the program's own report of why (a Python exception):
                // the wait ends as interrupted even when a frame came meanwhile, which stays
                // where it is for the next wait.
                if (stop)
                    return WaitResult::Interrupted;
            }
        }
    } // namespace Core
} // namespace Ostrel

#endif
