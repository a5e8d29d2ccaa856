/*
 * Runs one thread per dispatcher that waits in the stream's buffer pool for frames and passes
 * each, lent as an image, first to the stream's image handlers and then, as a one-image list, to
 * its image list handlers. Everything the thread touches lives in a State held by its own
 * shared_ptr, so the dispatcher object may be destroyed while the thread still runs. Stopping sets
 * the stop flag and cancels the pool's waits; the thread also ends by itself when no handler
 * remains, recording that under the state mutex that Finished reads.
 */
#include "events/ImageDispatcher.h"

#include <pthread.h>

#include <cstdint>

#include "ImageList.h"
#include "core/log/Logger.h"
#include "events/Delivery.h"

namespace Ostrel
{
    namespace EventInternal
    {
        ImageDispatcher::ImageDispatcher(std::shared_ptr<Transport::BufferPool> pool, std::shared_ptr<Registry> handlers,
                                         uint64_t streamIndex)
            : m_state(std::make_shared<State>())
        {
            m_state->pool = std::move(pool);
            m_state->handlers = std::move(handlers);
            m_state->streamIndex = streamIndex;
            // The thread captures a copy of the shared_ptr rather than this, so the State lives as
            // long as the thread does.
            std::shared_ptr<State> state = m_state;
            m_thread = std::thread([state] { Run(state); });
        }

        ImageDispatcher::~ImageDispatcher()
        {
            RequestStop();
            Join();
        }

        void ImageDispatcher::RequestStop()
        {
            // The flag is also passed to WaitForFrame; it is set before the cancel, so a wait
            // woken by the cancel finds it set.
            m_state->stop = true;
            m_state->pool->CancelWaits();
        }

        void ImageDispatcher::Join()
        {
            if (!m_thread.joinable())
                return;
            // A thread cannot join itself (std::thread throws); this is the case of a handler
            // dropping the last owner from its callback, and detaching lets the thread finish on
            // its own State.
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();
            else
                m_thread.join();
        }

        bool ImageDispatcher::Finished() const
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            // A stop request counts as finished too, even before the thread has exited.
            return m_state->finished || m_state->stop;
        }

        bool ImageDispatcher::HasHandlers(const State& state)
        {
            return state.handlers->Has(HandlerKind::Image, state.streamIndex) || state.handlers->Has(HandlerKind::ImageList, state.streamIndex);
        }

        void ImageDispatcher::Run(const std::shared_ptr<State>& state)
        {
            pthread_setname_np(pthread_self(), ("OstrelImages" + std::to_string(state->streamIndex)).c_str());
            const uint64_t index = state->streamIndex;
            Core::Log::Write(OSTREL_LOG_LEVEL_DEBUG, Core::Log::kEvents,
                             "Image event dispatch of stream " + std::to_string(index) + " started");
            for (;;)
            {
                Transport::TakenFrame frame;
                // UINT64_MAX as the timeout: waits with no limit until a frame arrives, the flag
                // is set or the waits are cancelled.
                const Transport::BufferPool::Wait wait = state->pool->WaitForFrame(UINT64_MAX, frame, state->stop);
                if (wait != Transport::BufferPool::Wait::Frame)
                    break; // stopped, cancelled
                // The handlers may have gone while the dispatcher waited: the frame then goes
                // back for GetNextImage, and the dispatcher ends.
                bool handlers;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    handlers = HasHandlers(*state);
                    // Written on every frame, not only the last, under the lock Finished takes.
                    state->finished = !handlers;
                }
                if (!handlers)
                {
                    state->pool->PutBack(frame);
                    break;
                }
                ImagePtr image;
                try
                {
                    // A failure is logged and the loop goes back to waiting; the handlers never
                    // see that frame.
                    image = state->pool->LendFrame(frame, index);
                }
                catch (const std::exception& error)
                {
                    Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kEvents,
                                     std::string("An image could not be made for its handlers: ") + error.what());
                    continue;
                }
                // Snapshot returns copies taken under the registry's lock, so a handler may
                // register or unregister from inside its callback without disturbing this loop.
                for (const auto& registration : state->handlers->Snapshot(HandlerKind::Image, index))
                    Delivery::Image(*registration, image);
                // Taken after the image handlers ran, so a list handler registered during one of
                // their callbacks is served this frame.
                const Registry::Registrations listHandlers = state->handlers->Snapshot(HandlerKind::ImageList, index);
                if (!listHandlers.empty())
                {
                    // The list is built only when some list handler exists.
                    ImageList list;
                    list.Add(image);
                    for (const auto& registration : listHandlers)
                        Delivery::Images(*registration, list);
                }
                // The dispatcher's handle goes here: a handler that kept none gives the buffer back.
            }
            Core::Log::Write(OSTREL_LOG_LEVEL_DEBUG, Core::Log::kEvents, "Image event dispatch of stream " + std::to_string(index) + " ended");
        }
    } // namespace EventInternal
} // namespace Ostrel
