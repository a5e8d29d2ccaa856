#ifndef OSTREL_TRANSPORT_BUFFERPOOL_H
#define OSTREL_TRANSPORT_BUFFERPOOL_H

// The buffers of one acquisition of one stream, shared by the producer that fills them, the
// program that takes frames out of them, and the images that borrow them. A pool lives as
// long as the stream's acquisition or the last image lent from it, whichever is longer, so an
// image that outlives its acquisition, its camera or its system gives its buffer back to a
// pool that still exists.
//
// Queues: free buffers wait in the input queue for the producer; filled ones in the output
// queue for the program; a buffer handed out is lent until its image is released. The
// handling mode decides which frame the program gets and what happens when the producer finds
// no free buffer:
//   OldestFirst           program gets the oldest frame; a frame without a free buffer is lost
//   OldestFirstOverwrite  program gets the oldest frame; without a free buffer the oldest
//                         queued frame is dropped and its buffer refilled
//   NewestOnly            at most one frame is queued: a new frame drops the queued one
//   NewestFirst           program gets the newest frame; without a free buffer the oldest
//                         queued frame is dropped and its buffer refilled

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ImagePtr.h"
#include "OstrelDefs.h"
#include "TransportLayerDefs.h"
#include "image/LentImage.h"
#include "image/chunk/ChunkDecoder.h"
#include "transport/Producer.h"
#include "transport/StreamCounters.h"

namespace Ostrel
{
    namespace Transport
    {
        /** Why a pool stopped: tells a waiting consumer what to report. */
        enum class StopReason
        {
            None,
            Ended,       // the program ended acquisition or de-initialised the camera
            DeviceLost,  // the device went away
        };

        /** The name of a buffer handling mode (a StreamBufferHandlingModeEnum value), for messages. */
        const char* HandlingModeName(int mode);

        /** A filled buffer taken out of the output queue. */
        struct TakenFrame
        {
            StreamBuffer* buffer = nullptr;
            FrameInfo info;
        };

        class BufferPool : public IBufferSink,
                           public ImageInternal::IBufferLender,
                           public std::enable_shared_from_this<BufferPool>
        {
          public:
            /**
             * A pool over buffers.
             *
             * @param buffers      The buffers: memory of ownedMemory or of the program.
             * @param ownedMemory  Memory the pool frees when it goes, or the owner of user
             *                     buffers, which the pool holds as long as it lives (null for
             *                     user buffers that the program manages).
             * @param handlingMode The stream's handling mode, read at every frame (it may change
             *                     during acquisition).
             * @param counters     Where the pool counts frames.
             * @param lentCount    The camera's count of images in use, shared by its pools.
             */
            BufferPool(std::vector<StreamBuffer> buffers,
                       std::shared_ptr<void> ownedMemory,
                       std::shared_ptr<const std::atomic<int> > handlingMode,
                       std::shared_ptr<StreamCounters> counters,
                       std::shared_ptr<std::atomic<unsigned int> > lentCount);
            ~BufferPool() override;

            /**
             * Allocates count buffers of size bytes each, aligned for vector code.
             *
             * @throws Exception OSTREL_ERR_OUT_OF_MEMORY when the memory is not there.
             */
            static std::pair<std::vector<StreamBuffer>, std::shared_ptr<void> > Allocate(size_t count, size_t size);

            // The producer's side.
            StreamBuffer* TakeEmptyBuffer(bool waitForConsumer) override;
            void Deliver(StreamBuffer* buffer, const FrameInfo& info) override;
            void GiveBack(StreamBuffer* buffer) override;
            void FrameLost() override;
            bool IsStopping() const override;
            StreamBuffer* TakeFreeBuffer() override;

            /** What WaitForFrame found. */
            enum class Wait
            {
                Frame,
                Timeout,
                Stopped,
                Interrupted, // the waiting thread's WaitInterruption check asked to stop
                Cancelled,   // the caller's cancel flag was set (see CancelWaits)
            };

            /**
             * Takes the next frame as the handling mode orders them, waiting up to timeoutMs
             * (UINT64_MAX: without limit). The buffer is lent from then on: give it back with
             * ReturnBuffer (through the image it is lent to). After a device loss the frames
             * received before it are still handed out.
             */
            Wait WaitForFrame(uint64_t timeoutMs, TakenFrame& frame);

            /**
             * The same, for a consumer that may be told to stop waiting without the pool
             * stopping (an image dispatcher whose handlers went): returns Cancelled once cancel is
             * set and CancelWaits was called.
             */
            Wait WaitForFrame(uint64_t timeoutMs, TakenFrame& frame, const std::atomic<bool>& cancel);

            /** Wakes the consumers waiting with a cancel flag, so that they look at it. */
            void CancelWaits();

            /**
             * Lends a frame taken with WaitForFrame to a new image, without copying: the image
             * gives the buffer back to the pool at Release() or when its last handle goes (also
             * when making the image fails).
             */
            ImagePtr LendFrame(const TakenFrame& frame, uint64_t streamIndex);

            /** Who reads the chunk data of the frames that carry some (null: nobody can). */
            void SetChunkDecoder(std::shared_ptr<ImageInternal::IChunkDecoder> decoder);

            /**
             * Puts a frame taken with WaitForFrame back where it was, not handed out after all
             * (its taker found nobody to give it to).
             */
            void PutBack(const TakenFrame& frame);

            /** Why the pool stopped (None while it runs). */
            StopReason Reason() const;

            /**
             * Stops the pool: the producer gets no more buffers, waiting consumers wake. Frames
             * still queued are dropped unless the device was lost.
             */
            void Stop(StopReason reason);

            /** Gives back a buffer lent to an image; any thread, exactly once per lent buffer. */
            void ReturnBuffer(void* cookie) noexcept override;

            /** A buffer's position in the pool (its identity in the stream). */
            size_t IndexOf(const StreamBuffer* buffer) const;

            size_t BufferCount() const;
            /** Buffers lent to images that have not been released yet. */
            size_t LentCount() const;
            size_t InputCount() const;
            size_t OutputCount() const;

          private:
            int Mode() const;
            void DropQueuedFrames(); // with m_mutex held

            std::vector<StreamBuffer> m_buffers;
            std::shared_ptr<void> m_ownedMemory;
            std::shared_ptr<const std::atomic<int> > m_handlingMode;
            std::shared_ptr<StreamCounters> m_counters;
            std::shared_ptr<std::atomic<unsigned int> > m_lentCount;

            mutable std::mutex m_mutex;
            std::shared_ptr<ImageInternal::IChunkDecoder> m_chunkDecoder; // guarded by m_mutex
            std::condition_variable m_producerWake;
            std::condition_variable m_consumerWake;
            std::deque<size_t> m_input;
            struct Queued
            {
                size_t index;
                FrameInfo info;
            };
            std::deque<Queued> m_output;
            std::vector<bool> m_lent;
            StopReason m_stopped = StopReason::None;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
