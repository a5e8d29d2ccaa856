/*
 * Runs one thread per dispatcher that takes frames from a buffer pool and delivers them to the
 * image and image-list handlers registered for one stream index. The thread and the owner share a
 * State through shared_ptr, so the pool, the registry and the stop flag stay alive for the thread
 * even after the dispatcher object is gone. Each loop pass checks for handlers, waits up to
 * kPollMs for a frame, checks the handlers again, lends the frame as an image and delivers it. The
 * loop ends on RequestStop, checked at the top of the loop, or when the pool reports it is
 * stopping.
 */
#include "system/ImageDispatcher.h"

#include <chrono>

#include "ImageList.h"
#include "system/CameraCore.h"
#include "system/Logging.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        namespace
        {
            // How often an idle dispatcher looks whether a handler was registered or it was
            // stopped; a stopped pool wakes it at once.
            constexpr uint64_t kPollMs = 20;
        } // namespace

        ImageDispatcher::ImageDispatcher(std::shared_ptr<Transport::BufferPool> pool,
                                         std::shared_ptr<EventInternal::Registry> handlers, uint64_t streamIndex)
            : m_state(std::make_shared<State>())
        {
            m_state->pool = std::move(pool);
            m_state->handlers = std::move(handlers);
            m_state->streamIndex = streamIndex;
            // The thread captures its own copy of the State rather than this, so it never touches
            // the dispatcher object itself.
            std::shared_ptr<State> state = m_state;
            m_thread = std::thread([state] { Run(state); });
        }

        ImageDispatcher::~ImageDispatcher()
        {
            // Setting the flag first lets the loop exit at its next check instead of running until
            // the pool stops.
            RequestStop();
            Join();
        }

        void ImageDispatcher::RequestStop()
        {
            m_state->stop = true;
        }

        void ImageDispatcher::Join()
        {
            if (!m_thread.joinable())
                return;
            // Joining a thread from itself throws std::system_error
            // (resource_deadlock_would_occur). Detaching instead lets it finish Run on its own
            // with its State copy.
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();
            else
                m_thread.join();
        }

        void ImageDispatcher::Run(const std::shared_ptr<State>& state)
        {
            const uint64_t index = state->streamIndex;
            while (!state->stop)
            {
                const bool images = state->handlers->Has(kImageHandler, index);
                const bool lists = state->handlers->Has(kImageListHandler, index);
                // With no handler registered, no frame is taken, so frames stay in the pool for
                // other consumers; the pool's stop state is still checked every kPollMs.
                if (!images && !lists)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                    if (state->pool->IsStopping())
                        return;
                    continue;
                }
                Transport::TakenFrame frame;
                const Transport::BufferPool::Wait wait = state->pool->WaitForFrame(kPollMs, frame);
                if (wait == Transport::BufferPool::Wait::Stopped)
                    return;
                // The timeout bounds how long a stop request or a handler change goes unnoticed
                // while frames are waiting.
                if (wait == Transport::BufferPool::Wait::Timeout)
                    continue;
                // The handlers may have been unregistered while the dispatcher waited: the frame
                // then goes back for GetNextImage.
                if (!state->handlers->Has(kImageHandler, index) && !state->handlers->Has(kImageListHandler, index))
                {
                    state->pool->PutBack(frame);
                    continue;
                }
                ImagePtr image;
                try
                {
                    // A frame that cannot become an image is logged and skipped, and the loop goes
                    // on with the next frame.
                    image = state->pool->LendFrame(frame, index);
                }
                catch (const std::exception& error)
                {
                    Log(OSTREL_LOG_LEVEL_ERROR, "Ostrel.Events", std::string("An image could not be made for its handlers: ") + error.what());
                    continue;
                }
                // Entries are read from a snapshot taken now, so a handler registered during
                // delivery first sees the next frame.
                for (const EventInternal::Registry::Entry& entry : state->handlers->Snapshot(kImageHandler, index))
                    EventInternal::Delivery::Image(entry, image);
                const std::vector<EventInternal::Registry::Entry> listHandlers = state->handlers->Snapshot(kImageListHandler, index);
                if (!listHandlers.empty())
                {
                    // Each list handler gets the same one-element list that holds this frame's
                    // image.
                    ImageList list;
                    list.Add(image);
                    for (const EventInternal::Registry::Entry& entry : listHandlers)
                        EventInternal::Delivery::Images(entry, list);
                }
                // The dispatcher's handle goes here: a handler that kept none gives the buffer back.
            }
        }
    } // namespace SystemInternal
} // namespace Ostrel
