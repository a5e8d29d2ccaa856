#include "transport/BufferPool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "OstrelException.h"
#include "core/InterruptibleWait.h"
#include "core/log/Logger.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // Buffers start on a cache line and fill whole ones, so that vector code may read
            // past the payload's last byte up to the line's end.
            constexpr size_t kAlignment = 64;

            // How far a producer paced by its consumer runs ahead of it: at least two frames, so
            // that the next frame is ready when the consumer asks, and as many more as fit in
            // this many bytes, which stay in the processor's cache.
            constexpr size_t kConsumerLeadFrames = 2;
            constexpr size_t kConsumerLeadBytes = size_t(4) << 20;

            /** A frame the program will not get: dropped as the handling mode asks, so only for debugging. */
            void LogDropped(uint64_t frameId, int mode, const char* why)
            {
                if (Core::Log::Wanted(OSTREL_LOG_LEVEL_DEBUG))
                    Core::Log::Write(OSTREL_LOG_LEVEL_DEBUG, Core::Log::kStream,
                                     "Frame " + std::to_string(frameId) + " dropped (buffer handling mode " + HandlingModeName(mode) + "): " + why);
            }

        } // namespace

        const char* HandlingModeName(int mode)
        {
            switch (mode)
            {
            case StreamBufferHandlingMode_OldestFirst:
                return "OldestFirst";
            case StreamBufferHandlingMode_OldestFirstOverwrite:
                return "OldestFirstOverwrite";
            case StreamBufferHandlingMode_NewestOnly:
                return "NewestOnly";
            case StreamBufferHandlingMode_NewestFirst:
                return "NewestFirst";
            }
            return "unknown";
        }

        BufferPool::BufferPool(std::vector<StreamBuffer> buffers,
                               std::shared_ptr<void> ownedMemory,
                               std::shared_ptr<const std::atomic<int> > handlingMode,
                               std::shared_ptr<StreamCounters> counters,
                               std::shared_ptr<std::atomic<unsigned int> > lentCount)
            : m_buffers(std::move(buffers)),
              m_ownedMemory(std::move(ownedMemory)),
              m_handlingMode(std::move(handlingMode)),
              m_counters(std::move(counters)),
              m_lentCount(std::move(lentCount)),
              m_lent(m_buffers.size(), false)
        {
            for (size_t i = 0; i < m_buffers.size(); ++i)
                m_input.push_back(i);
        }

        BufferPool::~BufferPool() = default;

        std::pair<std::vector<StreamBuffer>, std::shared_ptr<void> > BufferPool::Allocate(size_t count, size_t size)
        {
            const size_t stride = (size + kAlignment - 1) / kAlignment * kAlignment;
            if (count == 0 || stride == 0 || stride > SIZE_MAX / count)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             ("Cannot allocate " + std::to_string(count) + " stream buffers of " + std::to_string(size) + " bytes").c_str());
            void* memory = std::aligned_alloc(kAlignment, stride * count);
            if (memory == nullptr)
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY,
                             ("Not enough memory for " + std::to_string(count) + " stream buffers of " + std::to_string(size) +
                              " bytes; lower StreamBufferCountManual")
                                 .c_str());
            std::shared_ptr<void> owner(memory, [](void* p) { std::free(p); });
            std::vector<StreamBuffer> buffers(count);
            for (size_t i = 0; i < count; ++i)
            {
                buffers[i].data = static_cast<uint8_t*>(memory) + i * stride;
                buffers[i].size = size;
            }
            return {std::move(buffers), std::move(owner)};
        }

        int BufferPool::Mode() const
        {
            return m_handlingMode->load(std::memory_order_relaxed);
        }

        size_t BufferPool::IndexOf(const StreamBuffer* buffer) const
        {
            const size_t index = static_cast<size_t>(buffer - m_buffers.data());
            if (buffer < m_buffers.data() || index >= m_buffers.size())
                OSTREL_THROW(OSTREL_ERR_INVALID_BUFFER, "The buffer does not belong to this stream's pool");
            return index;
        }

        StreamBuffer* BufferPool::TakeEmptyBuffer(bool waitForConsumer)
        {
            Core::Log::RecordsHeld records; // until the lock is released
            std::unique_lock<std::mutex> lock(m_mutex);
            if (waitForConsumer)
            {
                // Only a buffer whose use drops nothing: a free one, and for NewestOnly also an
                // empty output queue, since a new frame would replace the queued one. A producer
                // paced by the consumer also stays only a few frames ahead of it: a frame taken
                // soon after it was written is still in the processor's cache, where one written
                // a whole pool of large frames earlier has gone to memory.
                const size_t frameBytes = m_buffers.empty() ? 1 : std::max<size_t>(m_buffers.front().size, 1);
                const size_t consumerLead = std::max(kConsumerLeadFrames, kConsumerLeadBytes / frameBytes);
                m_producerWake.wait(lock, [this, consumerLead] {
                    const size_t lead = Mode() == StreamBufferHandlingMode_NewestOnly ? 1 : consumerLead;
                    return m_stopped != StopReason::None || (!m_input.empty() && m_output.size() < lead);
                });
                if (m_stopped != StopReason::None)
                    return nullptr;
            }
            if (m_stopped != StopReason::None)
                return nullptr;
            if (!m_input.empty())
            {
                const size_t index = m_input.front();
                m_input.pop_front();
                return &m_buffers[index];
            }
            if (Mode() == StreamBufferHandlingMode_OldestFirst || m_output.empty())
                return nullptr;
            // The other modes make room by dropping the oldest queued frame.
            const size_t index = m_output.front().index;
            LogDropped(m_output.front().info.frameId, Mode(), "its buffer was needed for a newer frame");
            m_output.pop_front();
            m_counters->dropped.fetch_add(1);
            return &m_buffers[index];
        }

        StreamBuffer* BufferPool::TakeFreeBuffer()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped != StopReason::None || m_input.empty())
                return nullptr;
            const size_t index = m_input.front();
            m_input.pop_front();
            return &m_buffers[index];
        }

        void BufferPool::Deliver(StreamBuffer* buffer, const FrameInfo& info)
        {
            Core::Log::RecordsHeld records; // until the lock is released
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const size_t index = IndexOf(buffer);
                m_counters->started.fetch_add(1);
                m_counters->received.fetch_add(1);
                if (info.incomplete)
                    m_counters->incomplete.fetch_add(1);
                if (m_stopped == StopReason::Ended)
                {
                    // Arrived while stopping: nobody will take it.
                    m_counters->dropped.fetch_add(1);
                    return;
                }
                if (Mode() == StreamBufferHandlingMode_NewestOnly)
                {
                    for (const Queued& queued : m_output)
                    {
                        LogDropped(queued.info.frameId, Mode(), "a newer frame arrived before it was taken");
                        m_input.push_back(queued.index);
                    }
                    m_counters->dropped.fetch_add(m_output.size());
                    m_output.clear();
                }
                m_output.push_back(Queued{index, info});
            }
            m_consumerWake.notify_one();
            m_producerWake.notify_all();
        }

        void BufferPool::GiveBack(StreamBuffer* buffer)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_input.push_front(IndexOf(buffer));
            }
            m_producerWake.notify_all();
        }

        void BufferPool::FrameLost()
        {
            m_counters->started.fetch_add(1);
            // Unlike a drop, a loss is not what the program asked for: every buffer was full.
            if (Core::Log::Wanted(OSTREL_LOG_LEVEL_WARN))
                Core::Log::Write(OSTREL_LOG_LEVEL_WARN, Core::Log::kStream,
                                 "A frame was lost: no buffer was free (buffer handling mode " + std::string(HandlingModeName(Mode())) + ", " +
                                     std::to_string(m_buffers.size()) + " buffers); release images sooner or raise StreamBufferCountManual");
            m_counters->lost.fetch_add(1);
        }

        bool BufferPool::IsStopping() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_stopped != StopReason::None;
        }

        BufferPool::Wait BufferPool::WaitForFrame(uint64_t timeoutMs, TakenFrame& frame)
        {
            static const std::atomic<bool> kNever{false};
            return WaitForFrame(timeoutMs, frame, kNever);
        }

        void BufferPool::CancelWaits()
        {
            // Under the lock: a consumer between its look at the flag and its wait would miss it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_consumerWake.notify_all();
        }

        BufferPool::Wait BufferPool::WaitForFrame(uint64_t timeoutMs, TakenFrame& frame, const std::atomic<bool>& cancel)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto ready = [this, &cancel] { return !m_output.empty() || m_stopped != StopReason::None || cancel.load(); };
            switch (Core::WaitInterruptibly(m_consumerWake, lock, timeoutMs, ready))
            {
            case Core::WaitResult::Ready:
                break;
            case Core::WaitResult::Timeout:
                return Wait::Timeout;
            case Core::WaitResult::Interrupted:
                return Wait::Interrupted;
            }
            if (cancel.load())
                return Wait::Cancelled;
            if (m_output.empty())
                return Wait::Stopped;
            // Oldest first for the two oldest-first modes, newest first otherwise (NewestOnly
            // never queues more than one).
            const int mode = Mode();
            const bool oldest = mode == StreamBufferHandlingMode_OldestFirst || mode == StreamBufferHandlingMode_OldestFirstOverwrite;
            Queued queued = oldest ? m_output.front() : m_output.back();
            if (oldest)
                m_output.pop_front();
            else
                m_output.pop_back();
            m_lent[queued.index] = true;
            m_lentCount->fetch_add(1);
            m_counters->delivered.fetch_add(1);
            frame.buffer = &m_buffers[queued.index];
            frame.info = queued.info;
            lock.unlock();
            // A producer waiting for the queue to empty (NewestOnly) may go on.
            m_producerWake.notify_all();
            return Wait::Frame;
        }

        ImagePtr BufferPool::LendFrame(const TakenFrame& frame, uint64_t streamIndex)
        {
            ImageInternal::LentImageInfo info = frame.info;
            info.id = IndexOf(frame.buffer);
            info.streamIndex = streamIndex;
            if (info.incomplete && info.status == OSTREL_IMAGE_STATUS_NO_ERROR)
                info.status = OSTREL_IMAGE_STATUS_DATA_INCOMPLETE;
            if (info.chunkLayoutId != 0)
            {
                std::shared_ptr<ImageInternal::IChunkDecoder> decoder;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    decoder = m_chunkDecoder;
                }
                ImageInternal::DecodeFrameChunks(decoder.get(), frame.buffer->data, std::min(frame.buffer->size, info.validPayloadSize), info);
            }
            return ImageInternal::CreateLentImage(shared_from_this(), frame.buffer, frame.buffer->data, frame.buffer->size, info);
        }

        void BufferPool::SetChunkDecoder(std::shared_ptr<ImageInternal::IChunkDecoder> decoder)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_chunkDecoder = std::move(decoder);
        }

        void BufferPool::PutBack(const TakenFrame& frame)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const size_t index = IndexOf(frame.buffer);
                if (!m_lent[index])
                    return;
                m_lent[index] = false;
                m_lentCount->fetch_sub(1);
                m_counters->delivered.fetch_sub(1);
                if (m_stopped == StopReason::Ended)
                {
                    m_counters->dropped.fetch_add(1);
                    m_input.push_back(index);
                    return;
                }
                // The queue is in the order frames arrived; the frame goes back to its place, unless
                // NewestOnly already keeps a newer one.
                if (Mode() == StreamBufferHandlingMode_NewestOnly && !m_output.empty())
                {
                    m_counters->dropped.fetch_add(1);
                    m_input.push_back(index);
                    return;
                }
                auto later = std::find_if(m_output.begin(), m_output.end(),
                                          [&frame](const Queued& queued) { return queued.info.frameId > frame.info.frameId; });
                m_output.insert(later, Queued{index, frame.info});
            }
            m_consumerWake.notify_one();
        }

        StopReason BufferPool::Reason() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_stopped;
        }

        void BufferPool::DropQueuedFrames()
        {
            m_counters->dropped.fetch_add(m_output.size());
            for (const Queued& queued : m_output)
                m_input.push_back(queued.index);
            m_output.clear();
        }

        void BufferPool::Stop(StopReason reason)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopped == StopReason::None || reason == StopReason::Ended)
                    m_stopped = reason;
                // After a loss the frames that made it are still handed out; ending drops them.
                if (m_stopped == StopReason::Ended)
                    DropQueuedFrames();
            }
            m_producerWake.notify_all();
            m_consumerWake.notify_all();
        }

        void BufferPool::ReturnBuffer(void* cookie) noexcept
        {
            const StreamBuffer* buffer = static_cast<const StreamBuffer*>(cookie);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const size_t index = static_cast<size_t>(buffer - m_buffers.data());
                if (buffer < m_buffers.data() || index >= m_buffers.size() || !m_lent[index])
                    return; // not lent from here: nothing to give back
                m_lent[index] = false;
                // The buffer released last is filled next: it is the one most likely still in
                // the processor's cache.
                m_input.push_front(index);
            }
            m_lentCount->fetch_sub(1);
            m_producerWake.notify_all();
        }

        size_t BufferPool::BufferCount() const
        {
            return m_buffers.size();
        }

        size_t BufferPool::LentCount() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return size_t(std::count(m_lent.begin(), m_lent.end(), true));
        }

        size_t BufferPool::InputCount() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_input.size();
        }

        size_t BufferPool::OutputCount() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_output.size();
        }
    } // namespace Transport
} // namespace Ostrel
