#ifndef OSTREL_TRANSPORT_GEV_ARAVISSTREAM_H
#define OSTREL_TRANSPORT_GEV_ARAVISSTREAM_H

// A GigE Vision or USB3 Vision data stream received by Aravis into the SDK's own buffers: the
// pool's memory is lent to Aravis as it is (no copy on the way to the image), a thread of ours
// keeps Aravis supplied with free buffers and hands each filled one to the pool with what the
// frame's leader and trailer said. A frame with packets missing after the resend requests is
// delivered marked incomplete with the reason in its status, never as a good frame.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "transport/Producer.h"

typedef struct _ArvDevice ArvDevice;
typedef struct _ArvStream ArvStream;
typedef struct _ArvBuffer ArvBuffer;

namespace Ostrel
{
    namespace Transport
    {
        class AravisStream : public IDataStream
        {
          public:
            /**
             * @param device The open device (a reference is kept).
             * @param gev    Whether it is a GigE Vision stream (packets, resends).
             * @param name   The camera's name, for messages.
             * @param readOnly Whether the device was opened read-only: then it does not stream.
             */
            AravisStream(ArvDevice* device, bool gev, std::string name, bool readOnly);
            ~AravisStream() override;

            std::string Id() const override { return "Stream0"; }
            uint64_t PayloadSize() override;
            void Start(IBufferSink& sink) override;
            void Stop() override;
            PacketCounters Packets() const override;
            void SetPacketResend(bool enable) override;

          private:
            void Run(IBufferSink& sink);
            void Supply(IBufferSink& sink);   // queues free buffers with Aravis
            void Receive(IBufferSink& sink, ArvBuffer* received);
            void ReadPackets() const;          // with m_streamMutex held

            ArvDevice* m_device;
            IBufferSink* m_sink = nullptr;
            const bool m_gev;
            const std::string m_name;
            const bool m_readOnly;
            std::atomic<bool> m_resend{true};

            std::mutex m_controlMutex; // serialises Start and Stop
            std::thread m_thread;
            std::atomic<bool> m_stopping{false};

            mutable std::mutex m_streamMutex; // guards m_stream and the counters
            ArvStream* m_stream = nullptr;
            mutable PacketCounters m_packets;
            uint64_t m_underruns = 0;
            FrameInfo m_geometry; // of the last complete frame of this acquisition

            // The pool's buffers Aravis holds now, by their Aravis wrapper, and the wrappers of
            // this acquisition (Aravis's own buffer objects over the pool's memory).
            std::unordered_map<ArvBuffer*, StreamBuffer*> m_queued;
            std::unordered_map<StreamBuffer*, ArvBuffer*> m_wrappers;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
