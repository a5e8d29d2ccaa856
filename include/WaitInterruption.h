#ifndef OSTREL_WAIT_INTERRUPTION_H
#define OSTREL_WAIT_INTERRUPTION_H

#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * @brief Lets a program end the SDK's long waits on its own thread early, for example when
     * the user presses Ctrl-C.
     *
     * While an object of this class lives, every wait of the SDK that can block the thread that
     * made it for long (GetNextImage, GetNextImageSync) calls the check about every
     * IntervalMs milliseconds while it waits. When the check returns true, the wait ends at once
     * with an Exception of code OSTREL_ERR_ABORT; nothing else changes: the camera goes on
     * acquiring, and no image is taken or lost. A wait that ends before the first interval calls
     * no check at all, so a program that never waits long pays nothing.
     *
     * The check runs on the waiting thread with no lock of the SDK held. Objects nest: the
     * innermost one is in effect until it goes.
     */
    class OSTREL_API WaitInterruption
    {
      public:
        /** The check: true ends the wait. */
        typedef bool (*Check)(void* context);

        /** How long a wait goes between two calls of the check. */
        static const unsigned int IntervalMs = 50;

        /**
         * Puts a check in effect for the SDK's waits on the calling thread.
         *
         * @param check   The check; null lets the waits go uninterrupted.
         * @param context What the check is called with.
         */
        WaitInterruption(Check check, void* context);
        ~WaitInterruption();

        WaitInterruption(const WaitInterruption&) = delete;
        WaitInterruption& operator=(const WaitInterruption&) = delete;

        /** True when a check is in effect on the calling thread and says to end the wait. */
        static bool Requested();

        /** True when a check is in effect on the calling thread. */
        static bool Active();

      private:
        Check m_check;
        void* m_context;
        const WaitInterruption* m_outer;
    };
} // namespace Ostrel

#endif
