#include "transport/sim/SimStream.h"

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        SimStream::~SimStream()
        {
            Stop();
        }

        std::string SimStream::Id() const
        {
            return "Stream0";
        }

        uint64_t SimStream::PayloadSize()
        {
            return m_model.PayloadSize();
        }

        void SimStream::Start(IBufferSink& sink)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_model.IsLost())
                m_model.ThrowLost();
            if (m_thread.joinable())
                OSTREL_THROW(OSTREL_ERR_BUSY, "The simulated camera's stream runs already");
            m_model.SetStreamRunning(true);
            m_thread = std::thread([this, &sink] { Run(sink); });
        }

        void SimStream::Stop()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_model.SetStreamRunning(false);
            if (m_thread.joinable())
                m_thread.join();
        }

        void SimStream::Run(IBufferSink& sink)
        {
            SimFrameGenerator generator;
            SimFrameOrder order;
            while (m_model.WaitForFrame(order))
            {
                StreamBuffer* buffer = sink.TakeEmptyBuffer(order.waitForConsumer);
                if (buffer == nullptr)
                {
                    if (sink.IsStopping())
                        return;
                    if (m_model.FrameWithoutBuffer(order))
                        sink.FrameLost();
                    continue;
                }
                SimFrameSetup setup;
                FrameInfo info;
                if (!m_model.BeginFrame(order, setup, info))
                {
                    sink.GiveBack(buffer);
                    continue;
                }
                generator.Prepare(setup);
                info.validPayloadSize = generator.Fill(buffer->data, buffer->size, info.frameId);
                info.incomplete = info.validPayloadSize < generator.FrameBytes();
                sink.Deliver(buffer, info);
            }
        }
    } // namespace Transport
} // namespace Ostrel
