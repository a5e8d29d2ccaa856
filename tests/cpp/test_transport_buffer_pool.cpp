// The pool of one acquisition's buffers on its own: lending and giving back, stopping with
// buffers lent, loss of the device with frames queued, and allocation.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <memory>
#include <vector>

#include "test_support.h"
#include "transport/BufferPool.h"

using namespace Ostrel;
using namespace Ostrel::Transport;

namespace
{
    // Fixture: each test gets a fresh pool of three 100-byte buffers. The test keeps its own
    // shared handles on the handling mode, counters and lent count, so it can read them or change
    // the mode after the pool is built.
    class Pool : public testing::Test
    {
      protected:
        void SetUp() override
        {
            auto allocated = BufferPool::Allocate(3, 100);
            pool = std::make_shared<BufferPool>(allocated.first, allocated.second, mode, counters, lent);
        }

        /** The producer fills one buffer with a frame id. */
        void Produce(uint64_t frameId)
        {
            // Passing false asks not to wait, so a pool with no empty buffer fails the assertion
            // instead of blocking the test.
            StreamBuffer* buffer = pool->TakeEmptyBuffer(false);
            ASSERT_NE(buffer, nullptr);
            FrameInfo info;
            info.frameId = frameId;
            pool->Deliver(buffer, info);
        }

        std::shared_ptr<std::atomic<int> > mode = std::make_shared<std::atomic<int> >(StreamBufferHandlingMode_OldestFirst);
        std::shared_ptr<StreamCounters> counters = std::make_shared<StreamCounters>();
        std::shared_ptr<std::atomic<unsigned int> > lent = std::make_shared<std::atomic<unsigned int> >(0);
        std::shared_ptr<BufferPool> pool;
    };

    TEST_F(Pool, AllocatesAlignedBuffersOfTheSizeAsked)
    {
        auto allocated = BufferPool::Allocate(4, 1000);
        ASSERT_EQ(allocated.first.size(), 4u);
        for (const StreamBuffer& buffer : allocated.first)
        {
            EXPECT_EQ(buffer.size, 1000u);
            // Each buffer's start address must be a multiple of 64.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data) % 64, 0u);
        }
        EXPECT_EQ(ostrel_test::ExpectOstrelException([] { BufferPool::Allocate(0, 10); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        // SIZE_MAX / 2 buffers of 1000 bytes overflow a size_t total. This must be refused as a
        // parameter error rather than attempted.
        EXPECT_EQ(ostrel_test::ExpectOstrelException([] { BufferPool::Allocate(SIZE_MAX / 2, 1000); }).GetError(),
                  OSTREL_ERR_INVALID_PARAMETER);
    }

    TEST_F(Pool, LentBuffersComeBackOnceEvenAfterStop)
    {
        Produce(0);
        Produce(1);
        TakenFrame first, second;
        // A timeout of 0 is enough here: both frames are already queued, and they come out oldest
        // first.
        ASSERT_EQ(pool->WaitForFrame(0, first), BufferPool::Wait::Frame);
        ASSERT_EQ(pool->WaitForFrame(0, second), BufferPool::Wait::Frame);
        // The lent count is the number of buffers the consumer holds: both are out now.
        EXPECT_EQ(lent->load(), 2u);
        pool->ReturnBuffer(first.buffer);
        // A second return of the same buffer must not lower the count again, so it stays at 1.
        pool->ReturnBuffer(first.buffer); // once only
        EXPECT_EQ(lent->load(), 1u);
        int foreign = 0;
        pool->ReturnBuffer(&foreign); // not this pool's: ignored
        EXPECT_EQ(lent->load(), 1u);
        // The pool stops while the second buffer is still lent.
        pool->Stop(StopReason::Ended);
        EXPECT_EQ(pool->TakeEmptyBuffer(true), nullptr) << "a stopped pool gives the producer nothing";
        // A buffer returned after the stop is still taken back and counted.
        pool->ReturnBuffer(second.buffer);
        EXPECT_EQ(lent->load(), 0u);
        // With the queue empty and the pool stopped, the wait reports Stopped rather than timing
        // out.
        EXPECT_EQ(pool->WaitForFrame(0, first), BufferPool::Wait::Stopped);
    }

    TEST_F(Pool, EndingDropsQueuedFramesLosingTheDeviceKeepsThem)
    {
        Produce(0);
        Produce(1);
        // Stopping for a lost device leaves frames 0 and 1 in the queue for the consumer.
        pool->Stop(StopReason::DeviceLost);
        TakenFrame frame;
        // The queued frame is still handed out after the stop, the oldest first.
        ASSERT_EQ(pool->WaitForFrame(0, frame), BufferPool::Wait::Frame);
        EXPECT_EQ(frame.info.frameId, 0u);
        pool->ReturnBuffer(frame.buffer);
        EXPECT_EQ(pool->Reason(), StopReason::DeviceLost);
        // Ending afterwards drops the frame still queued (frame 1), so dropped becomes 1.
        pool->Stop(StopReason::Ended);
        EXPECT_EQ(pool->WaitForFrame(0, frame), BufferPool::Wait::Stopped);
        EXPECT_EQ(counters->dropped.load(), 1u);
        // Every received frame is either delivered or dropped: 2 received = 1 delivered + 1
        // dropped.
        EXPECT_EQ(counters->received.load(), counters->delivered.load() + counters->dropped.load());
    }

    TEST_F(Pool, NewestOnlyProducerWaitingForTheConsumerWaitsForAnEmptyQueue)
    {
        *mode = StreamBufferHandlingMode_NewestOnly;
        Produce(0);
        // A waiting producer would drop the queued frame; it waits until the consumer takes it.
        std::thread consumer([this] {
            // The delay lets the main thread block in TakeEmptyBuffer before the consumer takes
            // frame 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            TakenFrame frame;
            pool->WaitForFrame(1000, frame);
        });
        // A waiting take in NewestOnly mode with a frame queued returns only once the consumer has
        // emptied the queue.
        StreamBuffer* buffer = pool->TakeEmptyBuffer(true);
        EXPECT_NE(buffer, nullptr);
        EXPECT_EQ(pool->OutputCount(), 0u);
        consumer.join();
        // The producer waited instead of replacing the queued frame, so nothing was dropped.
        EXPECT_EQ(counters->dropped.load(), 0u);
        // The buffer was taken but never delivered; it is handed back to the pool.
        pool->GiveBack(buffer);
    }
} // namespace
