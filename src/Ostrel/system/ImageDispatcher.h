#ifndef OSTREL_SYSTEM_IMAGEDISPATCHER_H
#define OSTREL_SYSTEM_IMAGEDISPATCHER_H

// The thread that hands a stream's images to the image (and image list) event handlers
// registered for it, one thread per stream and acquisition. While no handler is registered it
// takes no frames, so GetNextImage gets them. The thread shares nothing with the camera but the
// pool and the handler registry, so it may end after the camera is gone (a handler that drops
// the last camera handle from inside its callback).

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "system/EventDelivery.h"
#include "transport/BufferPool.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        class ImageDispatcher
        {
          public:
            ImageDispatcher(std::shared_ptr<Transport::BufferPool> pool, std::shared_ptr<EventInternal::Registry> handlers,
                            uint64_t streamIndex);
            ImageDispatcher(const ImageDispatcher&) = delete;
            ImageDispatcher& operator=(const ImageDispatcher&) = delete;
            ~ImageDispatcher();

            /** Asks the thread to end after the delivery running now; does not wait. */
            void RequestStop();

            /** Waits for the thread to end (lets it end by itself when called on it). */
            void Join();

          private:
            struct State
            {
                std::shared_ptr<Transport::BufferPool> pool;
                std::shared_ptr<EventInternal::Registry> handlers;
                uint64_t streamIndex = 0;
                std::atomic<bool> stop{false};
            };
            static void Run(const std::shared_ptr<State>& state);

            std::shared_ptr<State> m_state;
            std::thread m_thread;
        };
    } // namespace SystemInternal
} // namespace Ostrel

#endif
