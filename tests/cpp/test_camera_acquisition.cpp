// Acquisition from simulated cameras through the SDK: the four buffer handling modes and the
// stream statistics, timeouts, waits that another thread's EndAcquisition, DeInit or a removal
// wakes, images held across EndAcquisition and DeInit, user buffers and image events.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <tuple>
#include <vector>

#include "ImageEventHandler.h"
#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    // Steady clock, so the deadlines and the measured waits below are not moved by changes to the
    // wall clock.
    typedef std::chrono::steady_clock Clock;

    // Fixture with one simulated camera, initialised, at 64 by 8 pixels with the Increment
    // pattern, so every frame has the fixed payload the user-buffer tests size their memory for
    // and the contents HoldsPattern checks.
    class Acquisition : public SimulatedSystem
    {
      protected:
        int CameraCount() const override { return 1; }

        // The size and pattern are set after InitFirst because the camera's node map refuses
        // access before Init.
        void SetUp() override
        {
            SimulatedSystem::SetUp();
            InitFirst();
            SetInt(Map(), "Width", 64);
            SetInt(Map(), "Height", 8);
            SetEnum(Map(), "TestPattern", "Increment");
        }

        // Tests that destroy the camera leave the handle null, so it is checked before ending an
        // acquisition still running; the acquisition is ended before the base tears the system
        // down.
        void TearDown() override
        {
            if (camera && camera->IsStreaming())
                camera->EndAcquisition();
            SimulatedSystem::TearDown();
        }

        GenApi::INodeMap& Map() { return camera->GetNodeMap(); }
        GenApi::INodeMap& Stream() { return camera->GetTLStreamNodeMap(); }

        // With a software trigger a frame starts only when Trigger fires one, so a test decides
        // exactly how many frames arrive and when.
        void UseSoftwareTrigger()
        {
            SetEnum(Map(), "TriggerMode", "On");
            SetEnum(Map(), "TriggerSource", "Software");
        }

        /** Fires n software triggers and waits until the stream has seen every frame. */
        void Trigger(int n)
        {
            // The count is taken relative to its value now, so the helper also works in the middle
            // of an acquisition. It polls every 2 ms for up to 10 s. The ASSERT fails the test if
            // the count ends anywhere but before + n, but it returns only from this helper.
            const int64_t before = GetInt(Stream(), "StreamStartedFrameCount");
            for (int i = 0; i < n; ++i)
                Execute(Map(), "TriggerSoftware");
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (GetInt(Stream(), "StreamStartedFrameCount") < before + n && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_EQ(GetInt(Stream(), "StreamStartedFrameCount"), before + n);
        }

        // Drains the frames the stream holds for output and returns their IDs in the order handed
        // out. Each image is released at once, so its buffer goes back to the pool before the next
        // call.
        std::vector<uint64_t> TakeAll()
        {
            std::vector<uint64_t> ids;
            while (GetInt(Stream(), "StreamOutputBufferCount") > 0)
            {
                ImagePtr image = camera->GetNextImage(1000);
                ids.push_back(image->GetFrameID());
                image->Release();
            }
            return ids;
        }

        // Checks that every started frame is either received or lost, and that every received
        // frame is either delivered or dropped. For example, in OldestFirst with 10 frames into 3
        // buffers: 10 started = 3 received + 7 lost, and 3 received = 3 delivered + 0 dropped.
        void ExpectAccounted()
        {
            const int64_t started = GetInt(Stream(), "StreamStartedFrameCount");
            const int64_t received = GetInt(Stream(), "StreamReceivedFrameCount");
            EXPECT_EQ(started, received + GetInt(Stream(), "StreamLostFrameCount"));
            EXPECT_EQ(received, GetInt(Stream(), "StreamDeliveredFrameCount") + GetInt(Stream(), "StreamDroppedFrameCount"));
        }
    };

    struct ModeCase
    {
        const char* mode;
        // The frame IDs TakeAll returns, in hand-out order.
        std::vector<uint64_t> handedOut; // after 10 triggers into 3 buffers
        // Expected StreamDroppedFrameCount and StreamLostFrameCount after the ten frames.
        int64_t dropped, lost;
    };

    class HandlingMode : public Acquisition, public testing::WithParamInterface<ModeCase>
    {
    };

    // Ten frames arrive while the program takes none; three buffers hold what the mode keeps.
    TEST_P(HandlingMode, DecidesWhichFramesAreKeptAndCountsTheRest)
    {
        const ModeCase& c = GetParam();
        SetInt(Stream(), "StreamBufferCountManual", 3);
        SetEnum(Stream(), "StreamBufferHandlingMode", c.mode);
        EXPECT_EQ(camera->TLStream.StreamBufferHandlingMode.ToString(), GenICam::gcstring(c.mode));
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        // The manual count set before BeginAcquisition is what the stream announces once it
        // starts.
        EXPECT_EQ(GetInt(Stream(), "StreamAnnouncedBufferCount"), 3);
        Trigger(10);
        EXPECT_EQ(GetInt(Stream(), "StreamDroppedFrameCount"), c.dropped);
        EXPECT_EQ(GetInt(Stream(), "StreamLostFrameCount"), c.lost);
        EXPECT_EQ(TakeAll(), c.handedOut);
        // Every frame kept in a buffer is delivered by the drain, so the delivered count equals
        // the IDs taken.
        EXPECT_EQ(GetInt(Stream(), "StreamDeliveredFrameCount"), int64_t(c.handedOut.size()));
        camera->EndAcquisition();
        ExpectAccounted();
    }

    // Worked cases for 10 frames into 3 buffers. OldestFirst keeps 0, 1, 2 and loses the 7 that
    // find no free buffer. OldestFirstOverwrite keeps the last three, 7, 8, 9, oldest first, and
    // drops 7. NewestOnly keeps only 9 and drops 9. NewestFirst hands out 9, 8, 7 and drops 7. The
    // test name is the mode.
    INSTANTIATE_TEST_SUITE_P(Modes, HandlingMode,
                             testing::Values(ModeCase{"OldestFirst", {0, 1, 2}, 0, 7}, ModeCase{"OldestFirstOverwrite", {7, 8, 9}, 7, 0},
                                             ModeCase{"NewestOnly", {9}, 9, 0}, ModeCase{"NewestFirst", {9, 8, 7}, 7, 0}),
                             [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.mode); });

    // Unpaced, the camera waits for the program instead of losing frames.
    TEST_F(Acquisition, UnpacedCameraWaitsForASlowConsumer)
    {
        // No trigger is set, so the camera runs freely into two buffers while each image is held
        // 10 ms before release.
        SetInt(Stream(), "StreamBufferCountManual", 2);
        camera->BeginAcquisition();
        for (uint64_t n = 0; n < 8; ++n)
        {
            ImagePtr image = camera->GetNextImage(5000);
            // IDs 0 to 7 with none skipped show that no frame was lost while both buffers were
            // lent.
            EXPECT_EQ(image->GetFrameID(), n);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            image->Release();
        }
        EXPECT_EQ(GetInt(Stream(), "StreamLostFrameCount"), 0);
        camera->EndAcquisition();
        ExpectAccounted();
    }

    TEST_F(Acquisition, HandlingModeMayChangeDuringAcquisition)
    {
        // Two frames wait under the default mode. The third, arriving under NewestOnly, displaces
        // both waiting frames, which are counted as dropped, so only frame 2 is handed out.
        SetInt(Stream(), "StreamBufferCountManual", 3);
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        Trigger(2);
        SetEnum(Stream(), "StreamBufferHandlingMode", "NewestOnly");
        Trigger(1);
        EXPECT_EQ(TakeAll(), (std::vector<uint64_t>{2}));
        EXPECT_EQ(GetInt(Stream(), "StreamDroppedFrameCount"), 2);
    }

    TEST_F(Acquisition, BufferSettingsAreLockedWhileGrabbing)
    {
        camera->BeginAcquisition();
        EXPECT_TRUE(camera->TLStream.StreamIsGrabbing.GetValue());
        // The buffer count is refused while StreamIsGrabbing is true and accepted once acquisition
        // ends. After that, 0 is still refused as below the range and 1001 as above it.
        ExpectOstrelException([&] { SetInt(Stream(), "StreamBufferCountManual", 4); }, "buffer count while grabbing");
        camera->EndAcquisition();
        EXPECT_FALSE(camera->TLStream.StreamIsGrabbing.GetValue());
        SetInt(Stream(), "StreamBufferCountManual", 4);
        ExpectOstrelException([&] { SetInt(Stream(), "StreamBufferCountManual", 0); }, "below the minimum");
        ExpectOstrelException([&] { SetInt(Stream(), "StreamBufferCountManual", 1001); }, "above the maximum");
    }

    TEST_F(Acquisition, TimeoutRaisesAfterAboutTheTimeAsked)
    {
        // No trigger is fired, so every wait ends by timing out.
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        // A timeout of 0 must still raise a timeout, not return an image. The bounds checked are
        // at least 90% of the timeout and at most the timeout plus a 3 s margin: for 150 ms that
        // is 135 ms to 3150 ms.
        for (uint64_t timeout : {uint64_t(0), uint64_t(150)})
        {
            const Clock::time_point start = Clock::now();
            const Ostrel::Exception e = ExpectOstrelException([&] { camera->GetNextImage(timeout); });
            const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            EXPECT_EQ(e.GetError(), OSTREL_ERR_TIMEOUT) << e.what();
            EXPECT_GE(waited, double(timeout) * 0.9);
            EXPECT_LT(waited, double(timeout) + 3000.0);
        }
    }

    // A way of stopping a wait, done on the test thread, with the error the waiting thread must
    // receive.
    struct WakeCase
    {
        const char* name;
        Ostrel::Error expected;
        void (*act)(CameraPtr& camera, SystemPtr& system);
    };

    class WakeUp : public Acquisition, public testing::WithParamInterface<WakeCase>
    {
    };

    // A wait without limit ends with an exception, never a hang, when another thread stops what
    // it waits for.
    TEST_P(WakeUp, InfiniteWaitRaisesWhenAnotherThreadStopsIt)
    {
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        std::atomic<bool> waiting{false};
        // Waits without a timeout, and returns the error code instead of throwing, so the test
        // thread can compare it.
        std::future<Ostrel::Error> waiter = std::async(std::launch::async, [&] {
            waiting = true;
            try
            {
                camera->GetNextImage();
                return OSTREL_ERR_SUCCESS;
            }
            catch (const Ostrel::Exception& e)
            {
                return e.GetError();
            }
        });
        // The flag is set just before the call and the 50 ms sleep follows, so the action most
        // likely reaches a waiter already inside GetNextImage.
        while (!waiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        GetParam().act(camera, system);
        // The 10 s limit turns a wait that never ends into a failure with a message.
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "GetNextImage still waits";
        EXPECT_EQ(waiter.get(), GetParam().expected);
    }

    // Selects device 0 on the first interface's transport-layer map and fires its simulated
    // removal. It takes the camera only to match the WakeCase signature.
    void RemoveFirstCamera(CameraPtr&, SystemPtr& system)
    {
        InterfaceList interfaces = system->GetInterfaces();
        GenApi::INodeMap& tl = interfaces.GetByIndex(0)->GetTLNodeMap();
        SetInt(tl, "DeviceSelector", 0);
        Execute(tl, "SimulatedCameraRemoval");
    }

    // EndAcquisition and DeInit end the wait with an abort, while removal ends it with an
    // invalid-camera error.
    INSTANTIATE_TEST_SUITE_P(
        Actions, WakeUp,
        testing::Values(WakeCase{"EndAcquisition", OSTREL_ERR_ABORT, [](CameraPtr& c, SystemPtr&) { c->EndAcquisition(); }},
                        WakeCase{"DeInit", OSTREL_ERR_ABORT, [](CameraPtr& c, SystemPtr&) { c->DeInit(); }},
                        WakeCase{"Removal", OSTREL_ERR_INVALID_CAMERA, RemoveFirstCamera}),
        [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

    // Frames received before the camera was unplugged are still handed out; then the loss is
    // reported, and the camera can be ended and de-initialised cleanly.
    TEST_F(Acquisition, DeviceLossHandsOutWhatArrivedThenReportsTheLoss)
    {
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        // Two frames are fully started before removal, so both are waiting in the stream.
        Trigger(2);
        RemoveFirstCamera(camera, system);
        EXPECT_FALSE(camera->IsValid());
        EXPECT_FALSE(camera->IsStreaming());
        EXPECT_EQ(camera->GetNextImage(1000)->GetFrameID(), 0u);
        EXPECT_EQ(camera->GetNextImage(1000)->GetFrameID(), 1u);
        // The frames that arrived are handed out in order first; only the third call reports the
        // loss.
        EXPECT_EQ(ExpectOstrelException([&] { camera->GetNextImage(1000); }).GetError(), OSTREL_ERR_INVALID_CAMERA);
        camera->EndAcquisition();
        camera->DeInit();
        // After removal, Init fails and the access mode is NI, even though EndAcquisition and
        // DeInit succeeded.
        EXPECT_EQ(ExpectOstrelException([&] { camera->Init(); }).GetError(), OSTREL_ERR_INVALID_CAMERA);
        EXPECT_EQ(camera->GetAccessMode(), GenApi::NI);
    }

    // Reads row by row through the stride, which can be wider than the row, and compares each byte
    // with x + y + frame ID truncated to 8 bits. For example, frame 3 at x 5, y 2 must hold 10,
    // and frame 250 at x 10, y 0 must hold 4.
    bool HoldsPattern(const ImagePtr& image)
    {
        const uint8_t* data = static_cast<const uint8_t*>(image->GetData());
        const uint64_t n = image->GetFrameID();
        for (size_t y = 0; y < image->GetHeight(); ++y)
            for (size_t x = 0; x < image->GetWidth(); ++x)
                if (data[y * image->GetStride() + x] != uint8_t(x + y + n))
                    return false;
        return true;
    }

    // Ending acquisition or de-initialising with images held is a documented clean-up: the
    // images keep their buffers, intact, until released.
    TEST_F(Acquisition, ImagesOutliveEndAcquisitionDeInitAndTheirCamera)
    {
        camera->BeginAcquisition();
        std::vector<ImagePtr> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(camera->GetNextImage(5000));
        // The three images are held and not released, so they stay in use across EndAcquisition.
        EXPECT_EQ(camera->GetNumImagesInUse(), 3u);
        camera->EndAcquisition();
        EXPECT_EQ(camera->GetNumImagesInUse(), 3u);
        // A new acquisition does not reuse the buffers still held.
        camera->BeginAcquisition();
        ImagePtr next = camera->GetNextImage(5000);
        // The new acquisition's frame IDs restart at 0, and the count of 4 shows the held buffers
        // were not reused for it.
        EXPECT_EQ(next->GetFrameID(), 0u);
        EXPECT_EQ(camera->GetNumImagesInUse(), 4u);
        camera->DeInit();
        held.push_back(next);
        // Clearing the list and the handle drops the test's references to the camera after DeInit;
        // the five images must still hold their intact patterns.
        cameras.Clear();
        camera = nullptr; // the camera goes; its images stay readable
        for (const ImagePtr& image : held)
        {
            EXPECT_TRUE(HoldsPattern(image));
            image->Release();
        }
    }

    TEST_F(Acquisition, ReleasingImagesGivesTheirBuffersBack)
    {
        // Unpaced with two buffers: once both images are held, no further frame can arrive, as the
        // 100 ms timeout shows.
        SetInt(Stream(), "StreamBufferCountManual", 2);
        camera->BeginAcquisition();
        ImagePtr first = camera->GetNextImage(5000);
        ImagePtr second = camera->GetNextImage(5000);
        EXPECT_EQ(camera->GetNumImagesInUse(), 2u);
        // Both buffers are lent: nothing more can arrive until one comes back.
        EXPECT_EQ(ExpectOstrelException([&] { camera->GetNextImage(100); }).GetError(), OSTREL_ERR_TIMEOUT);
        first->Release();
        // The count drops by one only, whatever the number of Release calls on the same image.
        first->Release(); // a second release gives nothing back twice
        EXPECT_EQ(camera->GetNumImagesInUse(), 1u);
        second = nullptr; // dropping the last handle releases too
        EXPECT_EQ(camera->GetNumImagesInUse(), 0u);
        // Frame 2 is the next one, so no frame was lost while both buffers were lent.
        EXPECT_EQ(camera->GetNextImage(5000)->GetFrameID(), 2u);
    }

    // Runs in order. The last case leaves the camera streaming, and TearDown ends that
    // acquisition.
    TEST_F(Acquisition, WrongOrderIsRefusedClearly)
    {
        const struct
        {
            const char* what;
            Ostrel::Error expected;
            std::function<void()> call;
        } cases[] = {
            {"GetNextImage before BeginAcquisition", OSTREL_ERR_NOT_AVAILABLE, [&] { camera->GetNextImage(0); }},
            {"EndAcquisition before BeginAcquisition", OSTREL_ERR_NOT_AVAILABLE, [&] { camera->EndAcquisition(); }},
            {"GetNextImage of a stream the camera lacks", OSTREL_ERR_INVALID_PARAMETER, [&] { camera->GetNextImage(0, 1); }},
            {"BeginAcquisition twice", OSTREL_ERR_BUSY, [&] {
                 camera->BeginAcquisition();
                 camera->BeginAcquisition();
             }},
        };
        for (const auto& c : cases)
            EXPECT_EQ(ExpectOstrelException(c.call, c.what).GetError(), c.expected) << c.what;
    }

    TEST_F(Acquisition, GetNextImageSyncGivesOneImagePerStream)
    {
        camera->BeginAcquisition();
        // One active stream gives a list with exactly one image.
        ImageList images = camera->GetNextImageSync(5000);
        ASSERT_EQ(images.GetSize(), 1u);
        EXPECT_EQ(images.GetByIndex(0)->GetFrameID(), 0u);
        EXPECT_EQ(camera->GetActiveNumDataStreams(), 1u);
        EXPECT_EQ(camera->GetNumDataStreams(), 1u);
    }

    class UserBuffers : public Acquisition
    {
      protected:
        // 64 by 8 pixels at one byte each, as HoldsPattern reads them, is 512 bytes per frame.
        static constexpr size_t kPayload = 64 * 8;
    };

    TEST_F(UserBuffers, OneBlockIsDividedIntoFrames)
    {
        // 3 × 512 + 100 = 1636 bytes: room for three whole frames, with the 100 left over unused
        // by frames but counted in the total size.
        std::vector<uint8_t> block(kPayload * 3 + 100);
        camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_USER);
        camera->SetUserBuffers(block.data(), block.size());
        camera->BeginAcquisition();
        EXPECT_EQ(camera->GetUserBufferCount(), 3u);
        EXPECT_EQ(camera->GetUserBufferTotalSize(), block.size());
        // Five images cycle through the three slices; each must lie wholly inside the block and
        // hold its frame's pattern.
        for (int i = 0; i < 5; ++i)
        {
            ImagePtr image = camera->GetNextImage(5000);
            const uint8_t* data = static_cast<const uint8_t*>(image->GetData());
            EXPECT_GE(data, block.data());
            EXPECT_LE(data + kPayload, block.data() + block.size());
            EXPECT_TRUE(HoldsPattern(image));
            image->Release();
        }
        camera->EndAcquisition();
    }

    TEST_F(UserBuffers, SeparateBuffersAreUsedInPlace)
    {
        // Four 512-byte buffers. Each image's data pointer must equal one of them, so frames are
        // written in place.
        std::vector<std::vector<uint8_t> > memory(4, std::vector<uint8_t>(kPayload));
        std::vector<void*> buffers;
        for (auto& m : memory)
            buffers.push_back(m.data());
        camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_USER);
        camera->SetUserBuffers(buffers.data(), buffers.size(), kPayload);
        EXPECT_EQ(camera->GetUserBufferCount(), 4u);
        EXPECT_EQ(camera->GetUserBufferSize(), kPayload);
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        EXPECT_NE(std::find(buffers.begin(), buffers.end(), image->GetData()), buffers.end());
        // User memory holds one acquisition's images at a time.
        camera->EndAcquisition();
        // With an image still held from the user memory, a new acquisition is refused until that
        // image is released.
        EXPECT_EQ(ExpectOstrelException([&] { camera->BeginAcquisition(); }).GetError(), OSTREL_ERR_RESOURCE_IN_USE);
        image->Release();
        camera->BeginAcquisition();
        // Acquisition is ended while the vectors still exist, because the camera writes into them.
        camera->EndAcquisition(); // before the memory goes
    }

    TEST_F(UserBuffers, WrongBuffersAreRefused)
    {
        std::vector<uint8_t> small(kPayload - 1);
        void* one = small.data();
        camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_USER);
        // User ownership with no buffers set is refused at BeginAcquisition. A 511-byte block, or
        // one 511-byte buffer, cannot take a 512-byte frame, so both are refused there too.
        EXPECT_EQ(ExpectOstrelException([&] { camera->BeginAcquisition(); }).GetError(), OSTREL_ERR_INVALID_BUFFER);
        camera->SetUserBuffers(small.data(), small.size());
        EXPECT_EQ(ExpectOstrelException([&] { camera->BeginAcquisition(); }).GetError(), OSTREL_ERR_BUFFER_TOO_SMALL);
        camera->SetUserBuffers(&one, 1, small.size());
        EXPECT_EQ(ExpectOstrelException([&] { camera->BeginAcquisition(); }).GetError(), OSTREL_ERR_BUFFER_TOO_SMALL);
        // A null pointer, a count of zero and an ownership value outside the enum are refused by
        // the setter itself.
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetUserBuffers(nullptr, 100); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetUserBuffers(&one, 0, 100); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetBufferOwnership(BufferOwnership(7)); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        EXPECT_FALSE(camera->IsStreaming());
    }

    // User memory given with an owner: the camera holds the owner while it may write or read
    // the memory, and the pool of an acquisition holds it while images lent from it live.
    /** The moments at which the camera lets go of user memory that has an owner. */
    enum class LetGo
    {
        // Replaced by other memory that has its own owner.
        ReplacedWithOwner,
        // Replaced by other memory given without an owner.
        ReplacedWithout,
        // Camera, camera list and system released after EndAcquisition.
        CameraDestroyed,
        // The same release, but with the acquisition never ended.
        CameraDestroyedWhileStreaming,
    };

    class OwnedUserMemory : public UserBuffers
    {
      protected:
        // Three frames' worth of memory in each form.
        static constexpr size_t kBuffers = 3;

        /** An owner of block (or of the separate buffers) that counts its releases. */
        std::shared_ptr<void> Owner(void* memory)
        {
            // The deleter does not free the memory; it only counts. It holds its own reference to
            // the counter, and the counter is atomic so the count can be read wherever the deleter
            // runs.
            std::shared_ptr<std::atomic<int> > releases = m_releases;
            return std::shared_ptr<void>(memory, [releases](void*) { ++*releases; });
        }

        // 1 means the last copy of one owner has gone once.
        int Releases() const { return m_releases->load(); }

        /** Gives the camera the memory in one of the two forms, with a counting owner. */
        void Lend(bool oneBlock)
        {
            // Ownership is switched to user first. Both forms get a counting owner, but the memory
            // given differs: the block, or the array of separate buffer addresses.
            camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_USER);
            if (oneBlock)
                camera->SetUserBuffers(block.data(), block.size(), Owner(block.data()));
            else
                camera->SetUserBuffers(addresses.data(), addresses.size(), kPayload, Owner(addresses.data()));
        }

        // True if the image's data lies wholly inside the block, or starts exactly at one of the
        // separate buffers.
        bool InUserMemory(const ImagePtr& image) const
        {
            const uint8_t* data = static_cast<const uint8_t*>(image->GetData());
            if (data >= block.data() && data + kPayload <= block.data() + block.size())
                return true;
            return std::find(addresses.begin(), addresses.end(), image->GetData()) != addresses.end();
        }

        void Do(LetGo moment)
        {
            switch (moment)
            {
            case LetGo::ReplacedWithOwner:
                // other is 1024 bytes, two frames' worth, and its owner is a fresh shared int, so
                // only the first owner's releases are counted.
                camera->SetUserBuffers(other.data(), other.size(), std::make_shared<int>(0));
                break;
            case LetGo::ReplacedWithout:
                camera->SetUserBuffers(other.data(), other.size());
                break;
            case LetGo::CameraDestroyed:
            case LetGo::CameraDestroyedWhileStreaming:
                // Releases every reference the test holds to the camera, then the system instance.
                cameras.Clear();
                camera = nullptr;
                system->ReleaseInstance();
                break;
            }
        }

        std::vector<uint8_t> block = std::vector<uint8_t>(kPayload * kBuffers + 100);
        std::vector<std::vector<uint8_t> > separate = std::vector<std::vector<uint8_t> >(kBuffers, std::vector<uint8_t>(kPayload));
        // Built from separate, which is declared earlier and is therefore initialised before this
        // member.
        std::vector<void*> addresses = {separate[0].data(), separate[1].data(), separate[2].data()};
        std::vector<uint8_t> other = std::vector<uint8_t>(kPayload * 2);

      private:
        // Shared with every deleter Owner makes, so the count lives as long as the last of them.
        std::shared_ptr<std::atomic<int> > m_releases = std::make_shared<std::atomic<int> >(0);
    };

    struct LetGoCase
    {
        LetGo moment;
        const char* name;
    };

    // Parameters: the moment, one block versus separate buffers, and whether an image is still
    // held. That makes 4 × 2 × 2 = 16 cases.
    class OwnerLetGo : public OwnedUserMemory, public testing::WithParamInterface<std::tuple<LetGoCase, bool, bool> >
    {
      protected:
        LetGo Moment() const { return std::get<0>(GetParam()).moment; }
        bool OneBlock() const { return std::get<1>(GetParam()); }
        bool HoldImage() const { return std::get<2>(GetParam()); }
    };

    // Neither acquisition nor its end lets go of the memory; the moment does, unless an image
    // lent from the memory is still held: then its release does, and until then the image
    // reads its frame intact.
    TEST_P(OwnerLetGo, AtItsMomentOrWhenTheLastImageIsReleased)
    {
        Lend(OneBlock());
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        ASSERT_TRUE(InUserMemory(image));
        // Without a held image, the handle is dropped at once, so the image is released before the
        // moment.
        if (!HoldImage())
            image = nullptr;
        // The while-streaming case reaches its moment with the acquisition still running.
        if (Moment() != LetGo::CameraDestroyedWhileStreaming)
            camera->EndAcquisition();
        // Neither BeginAcquisition, GetNextImage nor EndAcquisition releases the owner.
        EXPECT_EQ(Releases(), 0) << "let go before its moment";

        Do(Moment());
        if (HoldImage())
        {
            // A held image keeps the owner alive past the moment; its own release then lets go.
            EXPECT_EQ(Releases(), 0) << "let go while an image from the memory is held";
            EXPECT_TRUE(InUserMemory(image));
            EXPECT_TRUE(HoldsPattern(image));
            image->Release();
        }
        // In every case the owner goes exactly once.
        EXPECT_EQ(Releases(), 1);
    }

    INSTANTIATE_TEST_SUITE_P(
        Moments,
        OwnerLetGo,
        testing::Combine(
            testing::Values(
                LetGoCase{LetGo::ReplacedWithOwner, "ReplacedWithOwner"},
                LetGoCase{LetGo::ReplacedWithout, "ReplacedWithout"},
                LetGoCase{LetGo::CameraDestroyed, "CameraDestroyed"},
                LetGoCase{LetGo::CameraDestroyedWhileStreaming, "CameraDestroyedWhileStreaming"}),
            testing::Bool(),
            testing::Bool()),
        [](const testing::TestParamInfo<std::tuple<LetGoCase, bool, bool> >& info) {
            // For example, CameraDestroyed_OneBlock_ImageHeld.
            return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_OneBlock" : "_Separate") +
                   (std::get<2>(info.param) ? "_ImageHeld" : "_NoImage");
        });

    // The memory stays set across acquisitions, and a call that is refused changes nothing.
    TEST_F(OwnedUserMemory, KeptAcrossAcquisitionsAndRefusedCalls)
    {
        Lend(true);
        for (int i = 0; i < 3; ++i)
        {
            // Each image here is a temporary released at the end of its statement, so every
            // acquisition ends with nothing held.
            camera->BeginAcquisition();
            EXPECT_TRUE(InUserMemory(camera->GetNextImage(5000)));
            camera->EndAcquisition();
        }
        // A refused replacement keeps the block and never releases its owner.
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetUserBuffers(nullptr, 100, std::make_shared<int>(0)); }).GetError(),
                  OSTREL_ERR_INVALID_PARAMETER);
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetBufferOwnership(BufferOwnership(7)); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        camera->BeginAcquisition();
        // While acquisition runs, both replacement and a change of ownership are busy errors.
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetUserBuffers(other.data(), other.size(), std::make_shared<int>(0)); }).GetError(),
                  OSTREL_ERR_BUSY);
        EXPECT_EQ(ExpectOstrelException([&] { camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_SYSTEM); }).GetError(), OSTREL_ERR_BUSY);
        EXPECT_TRUE(InUserMemory(camera->GetNextImage(5000)));
        camera->EndAcquisition();
        EXPECT_EQ(Releases(), 0);
        // The total size is still that of the first block.
        EXPECT_EQ(camera->GetUserBufferTotalSize(), block.size());
    }

    // Memory with an owner stays set as memory without one does: across a change of ownership
    // and back, and across DeInit/Init, in both forms; only new buffers or the camera's end let
    // go of it.
    TEST_F(OwnedUserMemory, KeptAcrossOwnershipChangesAndDeInit)
    {
        for (const bool oneBlock : {true, false})
        {
            SCOPED_TRACE(oneBlock ? "one block" : "separate buffers");
            // The first round replaces nothing. The second replaces the block with separate
            // buffers, releasing the block's owner, hence 0 and then 1 at the check below.
            Lend(oneBlock);
            // Switching to system ownership, then DeInit and Init, do not release the memory; the
            // camera uses it again once ownership is back to user.
            camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_SYSTEM);
            camera->DeInit();
            camera->Init();
            // Width and Height are set again after Init, to the 512-byte frame the memory was
            // sized for.
            SetInt(Map(), "Width", 64);
            SetInt(Map(), "Height", 8);
            camera->SetBufferOwnership(OSTREL_BUFFER_OWNERSHIP_USER);
            EXPECT_EQ(Releases(), oneBlock ? 0 : 1);
            camera->BeginAcquisition();
            EXPECT_TRUE(InUserMemory(camera->GetNextImage(5000)));
            camera->EndAcquisition();
        }
        // New memory without an owner releases the separate buffers' owner, bringing the count to
        // 2.
        camera->SetUserBuffers(other.data(), other.size());
        EXPECT_EQ(Releases(), 2);
    }

    /** Counts the images it receives and the threads it receives them on. */
    class CountingHandler : public ImageEventHandler
    {
      public:
        // Atomic so the test thread can poll it without the mutex; the other fields are read only
        // under the mutex.
        std::atomic<int> images{0};
        std::mutex mutex;
        std::vector<uint64_t> ids;
        std::thread::id thread;
        ImagePtr kept;

      protected:
        void OnImageEvent(ImagePtr image) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            ids.push_back(image->GetFrameID());
            thread = std::this_thread::get_id();
            // Holding the last image keeps one buffer in use until the test clears kept.
            kept = image; // a handler may keep the image after the callback
            ++images;
        }
    };

    TEST_F(Acquisition, ImageEventsComeFromTheStreamsDispatchThread)
    {
        CountingHandler handler;
        // Registered for stream 0. While a handler is registered, GetNextImage is refused as busy.
        camera->RegisterEventHandler(handler, 0);
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        EXPECT_EQ(ExpectOstrelException([&] { camera->GetNextImage(0); }).GetError(), OSTREL_ERR_BUSY);
        Trigger(4);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (handler.images < 4 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard<std::mutex> lock(handler.mutex);
            EXPECT_EQ(handler.ids, (std::vector<uint64_t>{0, 1, 2, 3}));
            // The callback ran on a thread other than the test's.
            EXPECT_NE(handler.thread, std::this_thread::get_id());
            EXPECT_TRUE(HoldsPattern(handler.kept));
        }
        camera->UnregisterEventHandler(handler);
        // A second unregister finds no handler and is refused.
        EXPECT_EQ(ExpectOstrelException([&] { camera->UnregisterEventHandler(handler); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);
        Trigger(1);
        // After unregistering, frames go back to GetNextImage, and frame 4 follows the four the
        // handler saw.
        EXPECT_EQ(camera->GetNextImage(5000)->GetFrameID(), 4u);
        camera->EndAcquisition();
        handler.kept = nullptr;
        // The image from GetNextImage was a temporary, so clearing kept leaves no image in use.
        EXPECT_EQ(camera->GetNumImagesInUse(), 0u);
    }
    /** Uses its camera from inside the callback, slowly. */
    class CameraUsingHandler : public ImageEventHandler
    {
      public:
        // The handler keeps its own camera handle, used from the callback thread.
        explicit CameraUsingHandler(CameraPtr camera) : m_camera(std::move(camera)) {}
        std::atomic<bool> entered{false};
        std::atomic<bool> done{false};

      protected:
        void OnImageEvent(ImagePtr) override
        {
            entered = true;
            // The 100 ms sleep makes EndAcquisition arrive while the callback is still running.
            // The node-map call then uses the camera during the ending, and any refusal is
            // ignored.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            try
            {
                m_camera->GetNodeMap();
            }
            catch (const Ostrel::Exception&)
            {
            }
            done = true;
        }

      private:
        CameraPtr m_camera;
    };

    // Ending acquisition waits for the image handler to return; the handler may use the camera
    // meanwhile without the two waiting for each other.
    TEST_F(Acquisition, EndAcquisitionDuringACallbackThatUsesTheCamera)
    {
        CameraUsingHandler handler(camera);
        camera->RegisterEventHandler(handler);
        UseSoftwareTrigger();
        camera->BeginAcquisition();
        Execute(Map(), "TriggerSoftware");
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!handler.entered && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(handler.entered);
        // Ended from another thread, so a mutual wait shows up as a timeout instead of hanging the
        // test thread.
        std::future<void> ending = std::async(std::launch::async, [&] { camera->EndAcquisition(); });
        ASSERT_EQ(ending.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "EndAcquisition and the handler wait for each other";
        ending.get();
        // done being true when EndAcquisition returns shows it waited for the running callback.
        EXPECT_TRUE(handler.done) << "EndAcquisition returned before the running callback";
        camera->UnregisterEventHandler(handler);
    }
} // namespace
