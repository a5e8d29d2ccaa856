#ifndef OSTREL_EVENTS_IMAGEDISPATCHER_H
#define OSTREL_EVENTS_IMAGEDISPATCHER_H

// The thread that hands a stream's images to the image (and image list) event handlers
// registered for it. It exists only while the stream acquires and has such handlers, and it
// sleeps in the stream's pool until a frame is delivered: a stream without image handlers has
// no dispatcher, and an idle one never wakes.
//
// It ends by itself when it finds no handler left for its stream (the frame it took goes back
// for GetNextImage), or when asked to stop. The thread shares nothing with the camera but the
// pool and the handler registry, so it may end after the camera is gone (a handler that drops
// the last camera handle from inside its callback).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "events/Registry.h"
#include "transport/BufferPool.h"

namespace Ostrel
{
    namespace EventInternal
    {
        class ImageDispatcher
        {
          public:
            ImageDispatcher(std::shared_ptr<Transport::BufferPool> pool, std::shared_ptr<Registry> handlers, uint64_t streamIndex);
            ImageDispatcher(const ImageDispatcher&) = delete;
            ImageDispatcher& operator=(const ImageDispatcher&) = delete;
            ~ImageDispatcher();

            /** Asks the thread to end after the delivery running now; does not wait. */
            void RequestStop();

            /** Waits for the thread to end (lets it end by itself when called on it). */
            void Join();

            /**
             * Whether it ended by itself, finding no handler. Asked under the same lock as the
             * thread decides it, so that a handler registered after a false answer is served by
             * this dispatcher.
             */
            bool Finished() const;

          private:
            struct State
            {
                std::shared_ptr<Transport::BufferPool> pool;
                std::shared_ptr<Registry> handlers;
                uint64_t streamIndex = 0;
                std::atomic<bool> stop{false};
                mutable std::mutex mutex;
                bool finished = false;
            };
            static void Run(const std::shared_ptr<State>& state);
            static bool HasHandlers(const State& state);

            std::shared_ptr<State> m_state;
            std::thread m_thread;
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
