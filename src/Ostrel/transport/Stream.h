#ifndef OSTREL_TRANSPORT_STREAM_H
#define OSTREL_TRANSPORT_STREAM_H

// The SDK's side of one data stream of a camera: its buffer settings, its transport-layer
// node map, the pool of the running acquisition and the counters of the current or last one.
// The same for every producer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OstrelGenApi/INodeMap.h"
#include "TransportLayerDefs.h"
#include "transport/BufferPool.h"
#include "transport/Producer.h"
#include "transport/StreamCounters.h"

namespace Ostrel
{
    namespace Transport
    {
        class StreamModule;

        class Stream
        {
          public:
            /** The default of StreamBufferCountManual. */
            static constexpr uint32_t kDefaultBufferCount = 10;
            /** The bounds of StreamBufferCountManual. */
            static constexpr uint32_t kMinBufferCount = 1;
            static constexpr uint32_t kMaxBufferCount = 1000;

            /**
             * @param id        The stream's identifier ("Stream0").
             * @param type      Its transport technology.
             * @param deviceName The camera's name, for the node map and messages.
             * @param lentCount The camera's count of images in use, shared by its streams.
             */
            Stream(std::string id, StreamTypeEnum type, const std::string& deviceName,
                   std::shared_ptr<std::atomic<unsigned int> > lentCount);
            ~Stream();

            const std::string& Id() const { return m_id; }
            StreamTypeEnum Type() const { return m_type; }

            /** The stream's transport-layer node map. */
            GenApi::INodeMap& NodeMap() const;

            /** StreamBufferCountManual. */
            uint32_t BufferCount() const { return m_bufferCount.load(); }
            void SetBufferCount(uint32_t count);

            /** StreamBufferHandlingMode (a StreamBufferHandlingModeEnum value). */
            int HandlingMode() const { return m_handlingMode->load(); }
            void SetHandlingMode(int mode);

            /**
             * Starts an acquisition into buffers: resets the counters, makes a pool and lets the
             * producer fill it.
             */
            void Start(IDataStream& source, std::vector<StreamBuffer> buffers, std::shared_ptr<void> ownedMemory);

            /**
             * Stops the running acquisition: the producer stops filling and waiting consumers
             * wake. For StopReason::Ended the pool is let go (images keep it while they live);
             * after a loss it stays, so that the frames received before are still handed out,
             * until Stop(Ended).
             */
            void Stop(StopReason reason);

            /** The pool of the running acquisition (or of one stopped by a loss), or null. */
            std::shared_ptr<BufferPool> Pool() const;

            /** Whether an acquisition runs. */
            bool IsGrabbing() const;

            /** The counters of the current or last acquisition. */
            const StreamCounters& Counters() const { return *m_counters; }

            /** The packets of the current or last acquisition (packet-based streams). */
            PacketCounters Packets() const;

            /** Whether missing packets are asked for again; kept for the next acquisitions. */
            bool PacketResend() const { return m_packetResend.load(); }
            void SetPacketResend(bool enable);

            /** Buffers of the running acquisition (0 when none), and queue lengths. */
            size_t AnnouncedBufferCount() const;
            size_t InputBufferCount() const;
            size_t OutputBufferCount() const;

          private:
            std::string m_id;
            StreamTypeEnum m_type;
            std::shared_ptr<std::atomic<int> > m_handlingMode;
            std::atomic<uint32_t> m_bufferCount{kDefaultBufferCount};
            std::shared_ptr<StreamCounters> m_counters;
            std::shared_ptr<std::atomic<unsigned int> > m_lentCount;

            mutable std::mutex m_mutex;
            std::shared_ptr<BufferPool> m_pool;
            IDataStream* m_source = nullptr;
            bool m_grabbing = false;
            PacketCounters m_lastPackets; // of the last acquisition, once it ended
            std::atomic<bool> m_packetResend{true};

            std::unique_ptr<StreamModule> m_module;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
