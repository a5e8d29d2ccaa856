/*
 * Holds one camera stream's settings and the state of its current or last acquisition, and runs
 * Start and Stop between the SDK and a producer's IDataStream. Start resets the shared counters
 * and builds a BufferPool that shares the handling mode, counters and lent count with the stream,
 * all under m_mutex. It then starts the source outside the lock, and undoes everything if that
 * fails. Stop detaches the source under the lock and stops the pool before the source. It keeps
 * the source's final packet counts so that Packets still answers afterwards. The queue getters
 * read through Pool() and give 0 when no pool is held.
 */
#include "transport/Stream.h"

#include "OstrelException.h"
#include "transport/tl/StreamModule.h"

namespace Ostrel
{
    namespace Transport
    {
        constexpr uint32_t Stream::kDefaultBufferCount;
        constexpr uint32_t Stream::kMinBufferCount;
        constexpr uint32_t Stream::kMaxBufferCount;

        // m_handlingMode and m_counters are shared objects handed to every pool Start builds, so
        // SetHandlingMode reaches a running pool and Counters() stays valid after that pool is
        // released.
        Stream::Stream(std::string id, StreamTypeEnum type, const std::string& deviceName,
                       std::shared_ptr<std::atomic<unsigned int> > lentCount)
            : m_id(std::move(id)),
              m_type(type),
              m_handlingMode(std::make_shared<std::atomic<int> >(StreamBufferHandlingMode_OldestFirst)),
              m_counters(std::make_shared<StreamCounters>()),
              m_lentCount(std::move(lentCount))
        {
            m_module.reset(new StreamModule(*this, deviceName + " " + m_id));
        }

        Stream::~Stream()
        {
            // Stop(Ended) detaches the source and releases the pool before the module is
            // destroyed.
            Stop(StopReason::Ended);
            m_module.reset();
        }

        GenApi::INodeMap& Stream::NodeMap() const
        {
            return m_module->NodeMap();
        }

        void Stream::SetBufferCount(uint32_t count)
        {
            // The range is checked before the grabbing state, so 0 or 1001 fail with the range
            // message even when no acquisition runs.
            if (count < kMinBufferCount || count > kMaxBufferCount)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             ("StreamBufferCountManual must lie between " + std::to_string(kMinBufferCount) + " and " +
                              std::to_string(kMaxBufferCount))
                                 .c_str());
            if (IsGrabbing())
                OSTREL_THROW(OSTREL_ERR_BUSY, "StreamBufferCountManual cannot change during acquisition");
            m_bufferCount.store(count);
        }

        void Stream::SetHandlingMode(int mode)
        {
            // No grabbing check here, unlike SetBufferCount: the mode lives in the atomic that a
            // running pool shares, so it may change mid-acquisition.
            if (mode < 0 || mode >= NUMSTREAMBUFFERHANDLINGMODE)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, ("No buffer handling mode " + std::to_string(mode)).c_str());
            m_handlingMode->store(mode);
        }

        void Stream::Start(IDataStream& source, std::vector<StreamBuffer> buffers, std::shared_ptr<void> ownedMemory)
        {
            std::shared_ptr<BufferPool> pool;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // m_grabbing is set before the lock is released, so a second Start fails with BUSY
                // while this one is still starting its source.
                if (m_grabbing)
                    OSTREL_THROW(OSTREL_ERR_BUSY, ("Stream " + m_id + " is acquiring already").c_str());
                // The counters are reset in place rather than replaced, because the stream and
                // each pool hold the same StreamCounters object.
                m_counters->Reset();
                // Cleared so that a Start that fails below leaves Packets reporting zeros, not the
                // previous acquisition's counts.
                m_lastPackets = PacketCounters();
                pool = std::make_shared<BufferPool>(std::move(buffers), std::move(ownedMemory), m_handlingMode, m_counters, m_lentCount);
                m_pool = pool;
                m_source = &source;
                m_grabbing = true;
            }
            try
            {
                // Resend is set before the source starts, so it applies from the first packet.
                source.SetPacketResend(m_packetResend);
                source.Start(*pool);
            }
            catch (...)
            {
                // The pool is stopped with Ended so that anything waiting on it wakes; the state
                // goes back to idle and the original exception is rethrown.
                std::lock_guard<std::mutex> lock(m_mutex);
                pool->Stop(StopReason::Ended);
                m_pool.reset();
                m_source = nullptr;
                m_grabbing = false;
                throw;
            }
        }

        void Stream::Stop(StopReason reason)
        {
            std::shared_ptr<BufferPool> pool;
            IDataStream* source = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // m_pool is released only for Ended; after a loss it stays reachable through
                // Pool() while IsGrabbing already reports false.
                pool = m_pool;
                source = m_source;
                m_source = nullptr;
                m_grabbing = false;
                if (reason == StopReason::Ended)
                    m_pool.reset();
            }
            if (pool)
                pool->Stop(reason);
            // The pool is stopped first so that a producer waiting in it for a buffer returns.
            if (source != nullptr)
            {
                // A second Stop finds m_source null and skips this block, stopping only a kept
                // pool again.
                source->Stop();
                // The source goes with its device; what it counted stays readable.
                const PacketCounters packets = source->Packets();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lastPackets = packets;
            }
        }

        PacketCounters Stream::Packets() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Live counts while a source is attached, otherwise the snapshot Stop stored;
            // resendEnabled always shows the stream's setting.
            PacketCounters packets = m_source != nullptr ? m_source->Packets() : m_lastPackets;
            packets.resendEnabled = m_packetResend;
            return packets;
        }

        void Stream::SetPacketResend(bool enable)
        {
            // Stored outside the lock so the next Start uses it; a source that is running is told
            // at once.
            m_packetResend = enable;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_source != nullptr)
                m_source->SetPacketResend(enable);
        }

        std::shared_ptr<BufferPool> Stream::Pool() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_pool;
        }

        bool Stream::IsGrabbing() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_grabbing;
        }

        size_t Stream::AnnouncedBufferCount() const
        {
            // Pool() copies the shared_ptr under the lock, so the pool stays alive for this call
            // even if Stop(Ended) releases m_pool meanwhile.
            std::shared_ptr<BufferPool> pool = Pool();
            return pool ? pool->BufferCount() : 0;
        }

        size_t Stream::InputBufferCount() const
        {
            std::shared_ptr<BufferPool> pool = Pool();
            return pool ? pool->InputCount() : 0;
        }

        size_t Stream::OutputBufferCount() const
        {
            std::shared_ptr<BufferPool> pool = Pool();
            return pool ? pool->OutputCount() : 0;
        }
    } // namespace Transport
} // namespace Ostrel
