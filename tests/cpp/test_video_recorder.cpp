// The video recorder from C++: one recorder shared by several threads, and the names of the
// files a recording split by size goes on in.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Image.h"
#include "OstrelVideo.h"
#include "SplitFileNames.h"
#include "test_support.h"

using namespace Ostrel;
using ostrel_test::ExpectOstrelException;

namespace
{
    // Frames of the file's one video stream, counted by reading every packet.
    int CountFrames(const std::string& path)
    {
        // Counts every packet the demuxer returns, across all streams; -1 on a failed open makes
        // the frame-count comparisons fail instead of passing vacuously.
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        {
            return -1;
        }
        int frames = 0;
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0)
        {
            ++frames;
            // The packet is reused for the next read, so its payload is released each time round.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&context);
        return frames;
    }

    std::string TempPath(const std::string& name)
    {
        // The process id keeps parallel test processes from writing to the same file.
        return ::testing::TempDir() + "ostrel_video_" + std::to_string(::getpid()) + "_" + name;
    }

    ImagePtr GreyImage(uint8_t value)
    {
        // Mono8 is one byte per pixel, so 64 * 48 bytes fill the whole image.
        ImagePtr image = Image::Create(64, 48, 0, 0, PixelFormat_Mono8, nullptr);
        std::fill_n(static_cast<uint8_t*>(image->GetData()), 64 * 48, value);
        return image;
    }
} // namespace

TEST(VideoSplitFileName, NumbersGoBeforeTheExtensionOfTheFileName)
{
    struct Case
    {
        const char* first;
        unsigned int index;
        const char* expected;
    } cases[] = {
        {"run.avi", 0, "run.avi"},
        {"run.avi", 1, "run-0001.avi"},
        {"run.mp4", 12345, "run-12345.mp4"},
        {"run", 2, "run-0002"},
        {"/data/day.1/run", 3, "/data/day.1/run-0003"},
        {"/data/day.1/run.avi", 3, "/data/day.1/run-0003.avi"},
        {".avi", 1, ".avi-0001"},
        {"dir/.hidden", 1, "dir/.hidden-0001"},
        {"run.final.avi", 1, "run.final-0001.avi"},
    };
    // Index 0 keeps the first name unchanged; higher indices insert "-" and the number,
    // zero-padded to four digits, before the last dot of the file name only, so dots in
    // directories or a leading dot do not count as an extension.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Video::SplitFileName(c.first, c.index), c.expected) << c.first << " #" << c.index;
    }
}

TEST(VideoRecorder, ThreadsAppendingToOneRecorderEachGetTheirFramesIn)
{
    const std::string path = TempPath("threads.avi");
    Video::OstrelVideo recorder;
    Video::MJPGOption option;
    recorder.Open(path.c_str(), option);
    // Four threads each append 25 frames, so the file must hold exactly 100.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&recorder, t] {
            const ImagePtr image = GreyImage(static_cast<uint8_t>(t * 60));
            for (int n = 0; n < 25; ++n)
            {
                recorder.Append(image);
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    recorder.Close();
    EXPECT_EQ(CountFrames(path), 100);
    std::remove(path.c_str());
}

TEST(VideoRecorder, CloseWhileOtherThreadsAppendKeepsEveryFrameThatWasTaken)
{
    for (const bool h264 : {false, true})
    {
        const std::string path = TempPath(h264 ? "closing.mp4" : "closing.avi");
        Video::OstrelVideo recorder;
        if (h264)
        {
            Video::H264Option option;
            option.useMP4 = true;
            recorder.Open(path.c_str(), option);
        }
        else
        {
            Video::AVIOption option;
            recorder.Open(path.c_str(), option);
        }
        recorder.Append(GreyImage(1));
        // The count starts at 1 for the frame appended before any thread starts.
        std::atomic<int> taken(1);
        std::atomic<bool> refused(false);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
        {
            threads.emplace_back([&] {
                const ImagePtr image = GreyImage(100);
                // One thread seeing the closed recorder stops all of them through the shared flag.
                for (int n = 0; n < 200 && !refused; ++n)
                {
                    try
                    {
                        recorder.Append(image);
                        // Counted only after Append returns, so taken holds the frames the
                        // recorder accepted.
                        ++taken;
                    }
                    catch (const Exception& e)
                    {
                        // Once closed, the recorder refuses appends with not-initialized.
                        EXPECT_EQ(e.GetError(), OSTREL_ERR_NOT_INITIALIZED) << e.what();
                        refused = true;
                    }
                }
            });
        }
        // Waiting for ten accepted frames makes Close happen while the threads are still
        // appending.
        while (taken < 10)
        {
            std::this_thread::yield();
        }
        recorder.Close();
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Every accepted frame must be in the file, and none beyond them.
        EXPECT_EQ(CountFrames(path), taken.load()) << path;
        std::remove(path.c_str());
    }
}

TEST(VideoRecorder, AnEmptyHandleIsRefusedAndTheRecordingGoesOn)
{
    const std::string path = TempPath("empty.avi");
    Video::OstrelVideo recorder;
    Video::AVIOption option;
    recorder.Open(path.c_str(), option);
    // A null image is refused with invalid-parameter but leaves the recorder open, so the next
    // frame is still written and the file holds exactly one.
    const Exception e = ExpectOstrelException([&] { recorder.Append(ImagePtr()); });
    EXPECT_EQ(e.GetError(), OSTREL_ERR_INVALID_PARAMETER);
    recorder.Append(GreyImage(3));
    recorder.Close();
    EXPECT_EQ(CountFrames(path), 1);
    std::remove(path.c_str());
}
