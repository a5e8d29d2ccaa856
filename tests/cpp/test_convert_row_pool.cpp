// The threads that share a conversion's rows: every row is worked once, a failing band is
// reported after the others finished, and conversions one after another never hang on the
// hand-over between the caller and its helpers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "image/convert/RowPool.h"

using namespace Ostrel::Convert;

namespace
{
    struct Split
    {
        size_t rows;
        unsigned threads;
    };

    class EveryRowOnce : public ::testing::TestWithParam<Split>
    {
    };

    TEST_P(EveryRowOnce, ByOneBandOnly)
    {
        const Split split = GetParam();
        std::vector<std::atomic<int>> worked(split.rows);
        ForEachBand(split.rows, split.threads, [&](size_t begin, size_t end) {
            ASSERT_LT(begin, end);
            for (size_t row = begin; row < end; ++row)
                worked[row].fetch_add(1);
        });
        for (size_t row = 0; row < split.rows; ++row)
            ASSERT_EQ(worked[row].load(), 1) << "row " << row;
    }

    INSTANTIATE_TEST_SUITE_P(Splits, EveryRowOnce,
                             ::testing::Values(Split{0, 2}, Split{1, 2}, Split{15, 4}, Split{17, 2}, Split{1536, 1}, Split{1536, 2},
                                               Split{1536, 64}, Split{1000, 1000}));

    TEST(RowPool, AFailingBandIsRethrownAfterTheOthersFinished)
    {
        std::atomic<size_t> rowsDone{0}, rowsFailed{0};
        EXPECT_THROW(ForEachBand(1024, 2,
                                 [&](size_t begin, size_t end) {
                                     if (begin == 0)
                                     {
                                         rowsFailed = end - begin;
                                         throw std::runtime_error("band 0 failed");
                                     }
                                     rowsDone.fetch_add(end - begin);
                                 }),
                     std::runtime_error);
        // Every other band ran to its end before the call returned.
        EXPECT_GT(rowsFailed.load(), 0u);
        EXPECT_EQ(rowsDone.load() + rowsFailed.load(), 1024u);
    }

    TEST(RowPool, ConversionsOneAfterAnotherNeverHang)
    {
        constexpr int kConversions = 100000;
        // Small, quick jobs make the race between the caller seeing the last band done and the
        // helper that did it saying so as likely as it gets. A hang is reported, not waited out.
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!finished.wait_for(lock, std::chrono::seconds(120), [&] { return done; }))
            {
                std::fprintf(stderr, "ForEachBand hung: a conversion never returned\n");
                std::_Exit(1);
            }
        });
        // Each band takes a moment, so that the helper does bands too and often the last one.
        std::atomic<size_t> rows{0};
        for (int i = 0; i < kConversions; ++i)
            ForEachBand(64, 2, [&](size_t begin, size_t end) {
                for (volatile int spin = 0; spin < 200; spin = spin + 1)
                {
                }
                rows.fetch_add(end - begin, std::memory_order_relaxed);
            });
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        watchdog.join();
        EXPECT_EQ(rows.load(), size_t(kConversions) * 64);
    }
} // namespace
