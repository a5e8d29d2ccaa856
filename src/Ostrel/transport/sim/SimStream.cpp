/*
 * Runs the simulated camera's data stream on a thread of its own. Start launches Run, and Run asks
 * the camera model for each frame order. For each order it takes an empty buffer from the sink,
 * fills it with the generated image and any chunk trailer, raises the frame's events, delivers the
 * buffer and tells the model the frame is done. Stop clears the model's running flag and joins the
 * thread, and the destructor calls Stop, so the thread never outlives the model and sink it
 * references.
 */
#include "transport/sim/SimStream.h"

#include <algorithm>

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        SimStream::~SimStream()
        {
            // Joining here keeps Run from using this object or its model after destruction.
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
            // A joinable thread means an earlier Start has not been followed by Stop; a Stop joins
            // the thread, and after that Start is allowed again.
            if (m_thread.joinable())
                OSTREL_THROW(OSTREL_ERR_BUSY, "The simulated camera's stream runs already");
            m_model.SetStreamRunning(true);
            // The sink is captured by reference, so it must stay alive until Stop has joined the
            // thread.
            m_thread = std::thread([this, &sink] { Run(sink); });
        }

        void SimStream::Stop()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The model is told about the stop before the join. Run only returns when WaitForFrame
            // returns false or when the sink reports that it is stopping.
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
                // No buffer: leave at once if the sink is stopping. Otherwise the model decides
                // whether the frame is lost; if so, the loss is reported and the order is
                // finished, and if not, the loop goes round again without calling FrameDone.
                if (buffer == nullptr)
                {
                    if (sink.IsStopping())
                        return;
                    if (m_model.FrameWithoutBuffer(order))
                    {
                        sink.FrameLost();
                        m_model.FrameDone(order);
                    }
                    continue;
                }
                SimFrameSetup setup;
                FrameInfo info;
                // The model declined the frame, so the buffer goes back unused and FrameDone is
                // not called.
                if (!m_model.BeginFrame(order, setup, info))
                {
                    sink.GiveBack(buffer);
                    continue;
                }
                // A frame's events in the order a sensor has them, stamped on the device clock:
                // it starts and begins its exposure at the frame's timestamp; the exposure ends
                // once the frame is made, and the frame ends when it is sent, both before the
                // next frame starts.
                const bool events = m_model.SendsEvents();
                if (events)
                {
                    m_model.RaiseEvent(kEventFrameStart, info.frameId, info.timestamp);
                    m_model.RaiseEvent(kEventExposureStart, info.frameId, info.timestamp);
                }
                generator.Prepare(setup);
                // Fill returns the bytes it wrote, which can be fewer than FrameBytes when the
                // buffer is too small.
                info.validPayloadSize = generator.Fill(buffer->data, buffer->size, info.frameId);
                size_t frameBytes = generator.FrameBytes();
                if (setup.chunks != 0)
                {
                    // Chunks are written only when the whole image fit, but the expected size
                    // grows by the trailer either way. For example, with a 1000-byte image and an
                    // 800-byte buffer, 800 bytes are valid, no chunks are written, and the frame
                    // is marked incomplete.
                    if (info.validPayloadSize == frameBytes)
                        info.validPayloadSize = WriteSimChunks(buffer->data, buffer->size, frameBytes, setup.chunks, setup.chunkValues);
                    frameBytes += SimChunkTrailerBytes(setup.chunks);
                }
                info.incomplete = info.validPayloadSize < frameBytes;
                // ExposureEnd is at least one tick after the frame's timestamp, and FrameEnd is no
                // earlier than ExposureEnd, so the event stamps never go backwards.
                const uint64_t exposed = events ? std::max(m_model.Now(), info.timestamp + 1) : 0;
                if (events)
                    m_model.RaiseEvent(kEventExposureEnd, info.frameId, exposed);
                sink.Deliver(buffer, info);
                if (events)
                {
                    const uint64_t sent = std::max(m_model.Now(), exposed);
                    m_model.RaiseEvent(kEventFrameEnd, info.frameId, sent);
                    m_model.RaiseEvent(kEventInference, info.frameId, sent);
                }
                m_model.FrameDone(order);
            }
        }
    } // namespace Transport
} // namespace Ostrel
