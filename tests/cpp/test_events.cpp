// Events through the SDK: the simulated camera's device events with their data in the node map,
// handlers that cannot hurt (unregistered or destroyed while called, no callback after
// Unregister returns), log records never delivered under a lock of the SDK, and the payload
// records.

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceEventData.h"
#include "DeviceEventHandler.h"
#include "EventRegistration.h"
#include "ImageEventHandler.h"
#include "LoggingEventHandler.h"
#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    // steady_clock cannot be set back or forward, so a change of the wall clock neither ends a
    // wait early nor stretches it.
    typedef std::chrono::steady_clock Clock;

    /** Waits up to ten seconds for a condition. */
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        // The condition is tested before the deadline on each pass, so a condition that becomes
        // true within the ten seconds is still reported true; polling every millisecond keeps the
        // added delay small.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Holds copies of what a callback saw, so the test can check them after the callback has
    // returned and the event's data is gone from the handler.
    struct ReceivedEvent
    {
        std::string name;
        uint64_t id;
        std::vector<uint8_t> payload;
        // Both stay -1 when the recorder was made without a node map, or, for frameId, when the
        // event has no FrameID node.
        int64_t frameId = -1;   // read from the node map inside the callback
        int64_t timestamp = -1; // likewise
    };

    /** Records every device event with the data its nodes show inside the callback. */
    class EventRecorder : public DeviceEventHandler
    {
      public:
        // With no map only the name, id and payload are recorded.
        explicit EventRecorder(GenApi::INodeMap* map = nullptr) : m_map(map) {}

        // Returns a copy taken under the lock, so the test can walk it while the event thread
        // keeps appending.
        std::vector<ReceivedEvent> Events()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_events;
        }

        size_t Count()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_events.size();
        }

        // The record is built before the lock is taken, so the node reads never run while the test
        // waits on m_mutex; only the push is guarded.
        void OnDeviceEvent(GenICam::gcstring eventName) override
        {
            ReceivedEvent event;
            event.name = eventName.c_str();
            event.id = GetDeviceEventId();
            const uint8_t* bytes = static_cast<const uint8_t*>(GetEventPayloadData());
            event.payload.assign(bytes, bytes + GetEventPayloadDataSize());
            if (m_map != nullptr)
            {
                // Data nodes are named after the event, e.g. "EventTest" gives "EventTestFrameID"
                // and "EventTestTimestamp".
                const std::string prefix = event.name;
                // GetNode gives null for an event without a FrameID node, such as EventTest; the
                // dynamic_cast to a reference throws std::bad_cast if the node is not an integer.
                if (GenApi::INode* node = m_map->GetNode((prefix + "FrameID").c_str()))
                    event.frameId = dynamic_cast<GenApi::IInteger&>(*node).GetValue();
                event.timestamp = GetInt(*m_map, (prefix + "Timestamp").c_str());
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
        }

      private:
        GenApi::INodeMap* m_map;
        std::mutex m_mutex;
        std::vector<ReceivedEvent> m_events;
    };

    // memcpy reads eight bytes in host byte order without an aligned load; the caller must keep
    // offset + 8 within the vector.
    uint64_t U64At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        uint64_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 8);
        return value;
    }

    // One camera with small 64 by 8 frames, so each acquisition finishes quickly.
    class DeviceEvents : public SimulatedSystem
    {
      protected:
        int CameraCount() const override { return 1; }

        void SetUp() override
        {
            SimulatedSystem::SetUp();
            InitFirst();
            SetInt(Map(), "Width", 64);
            SetInt(Map(), "Height", 8);
        }

        // Ends a stream an aborted test left running before the base fixture tears the system
        // down.
        void TearDown() override
        {
            if (camera && camera->IsStreaming())
                camera->EndAcquisition();
            SimulatedSystem::TearDown();
        }

        GenApi::INodeMap& Map() { return camera->GetNodeMap(); }

        // The selector comes first because EventNotification applies to whichever event is
        // selected.
        void Notify(const char* event)
        {
            SetEnum(Map(), "EventSelector", event);
            SetEnum(Map(), "EventNotification", "On");
        }

        /** A MultiFrame acquisition of count frames, taken and released. */
        void Acquire(int count)
        {
            // MultiFrame stops on its own after count frames; releasing each image at once returns
            // its buffer to the stream.
            SetEnum(Map(), "AcquisitionMode", "MultiFrame");
            SetInt(Map(), "AcquisitionFrameCount", count);
            camera->BeginAcquisition();
            for (int i = 0; i < count; ++i)
                camera->GetNextImage(5000)->Release();
            camera->EndAcquisition();
        }
    };

    TEST_F(DeviceEvents, EveryKindArrivesWithItsDataInTheNodeMap)
    {
        // Notification is turned on for every kind before the handler is registered and before any
        // frame is taken.
        for (const char* event : {"AcquisitionStart", "AcquisitionEnd", "FrameStart", "ExposureStart", "ExposureEnd", "FrameEnd", "Test"})
            Notify(event);
        EventRecorder recorder(&Map());
        camera->RegisterEventHandler(recorder);
        Acquire(3);
        Execute(Map(), "TestEventGenerate");
        // Start, 4 per frame, end, test.
        ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 1 + 3 * 4 + 1 + 1; })) << recorder.Count();
        const std::vector<ReceivedEvent> events = recorder.Events();
        std::vector<std::string> names;
        for (const ReceivedEvent& event : events)
            names.push_back(event.name);
        std::vector<std::string> expected{"EventAcquisitionStart"};
        for (int i = 0; i < 3; ++i)
            for (const char* name : {"EventFrameStart", "EventExposureStart", "EventExposureEnd", "EventFrameEnd"})
                expected.push_back(name);
        expected.push_back("EventAcquisitionEnd");
        expected.push_back("EventTest");
        EXPECT_EQ(names, expected);
        for (const ReceivedEvent& event : events)
        {
            SCOPED_TRACE(event.name);
            // The payload and the nodes read inside the callback tell the same event.
            EXPECT_EQ(uint64_t(event.timestamp), U64At(event.payload, event.payload.size() - 8));
            if (event.name != "EventTest")
                EXPECT_EQ(uint64_t(event.frameId), U64At(event.payload, 0));
            // The node named like the event itself, e.g. "EventTest", reads back the id the
            // handler got from GetDeviceEventId.
            EXPECT_EQ(int64_t(event.id), GetInt(Map(), event.name.c_str()));
        }
        // The frame events of frame n lie in order between its start and the next frame's.
        for (size_t i = 1; i + 1 < events.size(); ++i)
            EXPECT_LE(events[i - 1].timestamp, events[i].timestamp) << events[i].name;
        camera->UnregisterEventHandler(recorder);
    }

    // Only FrameStart and ExposureEnd are on, so four events arrive, alternating per frame, and
    // indexing by 2 * frame relies on that order.
    TEST_F(DeviceEvents, ExposureEndCarriesItsRecordAndMatchesTheImage)
    {
        Notify("ExposureEnd");
        Notify("FrameStart");
        EventRecorder recorder(&Map());
        camera->RegisterEventHandler(recorder);
        SetEnum(Map(), "AcquisitionMode", "MultiFrame");
        SetInt(Map(), "AcquisitionFrameCount", 2);
        camera->BeginAcquisition();
        std::vector<uint64_t> imageStamps;
        for (int i = 0; i < 2; ++i)
        {
            ImagePtr image = camera->GetNextImage(5000);
            imageStamps.push_back(image->GetTimeStamp());
        }
        camera->EndAcquisition();
        ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 4; }));
        const std::vector<ReceivedEvent> events = recorder.Events();
        for (uint64_t frame = 0; frame < 2; ++frame)
        {
            const ReceivedEvent& start = events[2 * frame];
            const ReceivedEvent& end = events[2 * frame + 1];
            EXPECT_EQ(start.name, "EventFrameStart");
            EXPECT_EQ(end.name, "EventExposureEnd");
            // A frame's FrameStart timestamp is the timestamp of the image it starts.
            EXPECT_EQ(uint64_t(start.timestamp), imageStamps[frame]);
            DeviceEventExposureEndData record;
            // The ExposureEnd payload decodes to a record whose frameID counts frames from zero.
            ASSERT_TRUE(record.Decode(end.payload.data(), end.payload.size()));
            EXPECT_EQ(record.frameID, frame);
            EXPECT_GT(end.timestamp, start.timestamp);
            if (frame == 0)
                EXPECT_LT(uint64_t(end.timestamp), imageStamps[1]) << "the exposure ends before the next frame starts";
        }
        camera->UnregisterEventHandler(recorder);
    }

    TEST_F(DeviceEvents, InferencePayloadDecodesToTheRecord)
    {
        Notify("Inference");
        EventRecorder recorder;
        // The name filter lets only EventInference reach the recorder; with no node map the
        // payload is all that is checked.
        camera->RegisterEventHandler(recorder, "EventInference");
        Acquire(6);
        ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 6; }));
        for (const ReceivedEvent& event : recorder.Events())
        {
            DeviceEventInferenceData record;
            ASSERT_TRUE(record.Decode(event.payload.data(), event.payload.size()));
            // For frame 7, result is 7 % 10 = 7 and confidence is 1 - (7 % 5) * 0.125 = 0.75.
            EXPECT_EQ(record.result, uint32_t(record.frameID % 10));
            EXPECT_FLOAT_EQ(record.confidence, 1.0f - float(record.frameID % 5) * 0.125f);
        }
        DeviceEventInferenceData tooShort;
        // Fifteen bytes, one short of the 16-byte record, so Decode must fail and leave result at
        // its zero default.
        const uint8_t bytes[15] = {1};
        EXPECT_FALSE(tooShort.Decode(bytes, sizeof bytes));
        EXPECT_EQ(tooShort.result, 0u);
        camera->UnregisterEventHandler(recorder);
    }

    TEST_F(DeviceEvents, NothingArrivesWhileNotificationIsOff)
    {
        EventRecorder recorder;
        camera->RegisterEventHandler(recorder);
        // Neither this acquisition nor the first TestEventGenerate may produce an event, since no
        // notification is on yet; only the generation after Notify("Test") counts.
        Acquire(2);
        Execute(Map(), "TestEventGenerate");
        Notify("Test");
        Execute(Map(), "TestEventGenerate");
        ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 1; }));
        EXPECT_EQ(recorder.Events()[0].name, "EventTest");
        camera->UnregisterEventHandler(recorder);
    }

    // A node callback on an event's data node runs for each event of its kind, as GenApi
    // programs wait for events.
    TEST_F(DeviceEvents, NodeCallbacksOfEventDataRunPerEvent)
    {
        Notify("Test");
        std::atomic<int> calls{0};
        // The local struct gives GenApi::Register an object and member function to bind; calls is
        // atomic because the callback runs on the event thread.
        struct Counter
        {
            std::atomic<int>* calls;
            void Called(GenApi::INode*) { ++*calls; }
        } counter{&calls};
        GenApi::INode* node = Map().GetNode("EventTestTimestamp");
        ASSERT_NE(node, nullptr);
        // The data node stays unreadable until the first event fills it.
        EXPECT_FALSE(GenApi::IsReadable(node->GetAccessMode())) << "no event has arrived yet";
        GenApi::CallbackHandleType handle = GenApi::Register(node, counter, &Counter::Called);
        for (int i = 0; i < 3; ++i)
            Execute(Map(), "TestEventGenerate");
        EXPECT_TRUE(WaitFor([&] { return calls == 3; })) << calls;
        EXPECT_TRUE(GenApi::IsReadable(node->GetAccessMode()));
        // Deregistered before counter leaves scope, so no later event can call into it.
        GenApi::Deregister(handle);
    }

    // -------------------------------------------------------------------------------------------
    // Handlers that cannot hurt.

    class Images : public SimulatedSystem
    {
      protected:
        int CameraCount() const override { return 1; }

        void SetUp() override
        {
            SimulatedSystem::SetUp();
            InitFirst();
            SetInt(camera->GetNodeMap(), "Width", 64);
            SetInt(camera->GetNodeMap(), "Height", 8);
        }

        void TearDown() override
        {
            if (camera && camera->IsStreaming())
                camera->EndAcquisition();
            SimulatedSystem::TearDown();
        }
    };

    /** Sleeps in its callback so that a test can act while it runs. */
    class SlowHandler : public ImageEventHandler
    {
      public:
        // entered counts callbacks begun; running is how many are inside the callback at that
        // moment; destroyed, if set, is raised by the destructor.
        std::atomic<int> entered{0};
        std::atomic<int> running{0};
        std::atomic<bool>* destroyed = nullptr;
        ~SlowHandler() override
        {
            if (destroyed != nullptr)
                *destroyed = true;
        }

      protected:
        void OnImageEvent(ImagePtr) override
        {
            ++running;
            ++entered;
            // The sleep holds each call open long enough for the test to act while it runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --running;
        }
    };

    TEST_F(Images, NoCallbackRunsOrStartsAfterUnregisterReturns)
    {
        SlowHandler handler;
        camera->RegisterEventHandler(handler);
        camera->BeginAcquisition();
        ASSERT_TRUE(WaitFor([&] { return handler.entered > 0; }));
        // Once Unregister returns, no call may be inside the handler, and the unchanged entered
        // count over the next 100 ms shows none starts later.
        camera->UnregisterEventHandler(handler);
        EXPECT_EQ(handler.running.load(), 0);
        const int entered = handler.entered;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(handler.entered.load(), entered);
        // The frames go to GetNextImage again.
        camera->GetNextImage(5000)->Release();
    }

    TEST_F(Images, ADestroyedHandlerGoesWhenItsRunningCallbackReturns)
    {
        std::atomic<bool> destroyed{false};
        // Allocated on the heap because DestroyHandler is expected to delete it; the destroyed
        // flag shows when that happens.
        SlowHandler* handler = new SlowHandler;
        handler->destroyed = &destroyed;
        camera->RegisterEventHandler(*handler);
        camera->BeginAcquisition();
        // Waiting until a callback is running makes the destroy request overlap a call in
        // progress.
        ASSERT_TRUE(WaitFor([&] { return handler->running > 0; }));
        EventRegistration::DestroyHandler(handler);
        EXPECT_FALSE(destroyed) << "destroyed under its running callback";
        EXPECT_TRUE(WaitFor([&] { return destroyed.load(); }));
        // Its registration ended with it: the frames go to GetNextImage again.
        EXPECT_TRUE(camera->GetNextImage(5000).IsValid());
    }

    /** Counts the threads of the process. */
    size_t ThreadCount()
    {
        // Each thread of a Linux process has an entry in /proc/self/task; "." and ".." are
        // skipped, and 0 is returned if the directory cannot be opened.
        size_t count = 0;
        if (DIR* tasks = opendir("/proc/self/task"))
        {
            while (dirent* entry = readdir(tasks))
                count += entry->d_name[0] != '.' ? 1 : 0;
            closedir(tasks);
        }
        return count;
    }

    TEST_F(Images, AStreamWithoutImageHandlersHasNoDispatcher)
    {
        SetEnum(camera->GetNodeMap(), "TriggerMode", "On");
        const size_t before = ThreadCount();
        camera->BeginAcquisition();
        // The counts are exact only if no other thread of the process starts or ends during the
        // test.
        EXPECT_EQ(ThreadCount(), before + 1) << "the camera's frame thread only";
        SlowHandler handler;
        camera->RegisterEventHandler(handler);
        EXPECT_EQ(ThreadCount(), before + 2) << "the dispatcher starts with the first image handler";
        camera->UnregisterEventHandler(handler);
        EXPECT_EQ(ThreadCount(), before + 1) << "and ends with the last";
        camera->EndAcquisition();
    }

    // -------------------------------------------------------------------------------------------
    // Log records.

    /** Uses the camera from inside its callback, as a log handler of a program might. */
    class CameraReadingLog : public LoggingEventHandler
    {
      public:
        // Keeps its own CameraPtr so the callback can reach the camera while the test's thread
        // changes its state.
        explicit CameraReadingLog(CameraPtr camera) : m_camera(std::move(camera)) {}
        std::atomic<int> records{0};

        void OnLogEvent(LoggingEventDataPtr) override
        {
            ++records;
            try
            {
                // The camera may be deinitialised when the record arrives, so an Ostrel::Exception
                // from the call is ignored.
                m_camera->GetNodeMap();
            }
            catch (const Ostrel::Exception&)
            {
            }
        }

      private:
        CameraPtr m_camera;
    };

    TEST_F(Images, ALogHandlerMayUseTheCameraThatLogs)
    {
        CameraReadingLog log(camera);
        // Debug level makes Init, DeInit and acquisition log, so the handler runs during every
        // step.
        system->SetLoggingEventPriorityLevel(OSTREL_LOG_LEVEL_DEBUG);
        system->RegisterLoggingEventHandler(log);
        // Run on its own thread so wait_for can bound the sequence to 20 seconds and report a
        // deadlock between the handler and the camera.
        std::future<void> lifecycle = std::async(std::launch::async, [&] {
            camera->DeInit();
            camera->Init();
            camera->BeginAcquisition();
            camera->EndAcquisition();
            camera->DeInit();
        });
        ASSERT_EQ(lifecycle.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the log handler and the camera wait for each other";
        lifecycle.get();
        EXPECT_GE(log.records.load(), 4);
        system->UnregisterLoggingEventHandler(log);
        // Restores the error level so later tests are not flooded with records.
        system->SetLoggingEventPriorityLevel(OSTREL_LOG_LEVEL_ERROR);
    }

    TEST(DeviceEventData, RecordsStartAtZeroAndHaveTheirLayout)
    {
        // The records must keep these sizes, since Decode copies their bytes from event payloads.
        static_assert(sizeof(DeviceEventInferenceData) == 16, "the inference record is 16 bytes");
        static_assert(sizeof(DeviceEventExposureEndData) == 8, "the exposure end record is 8 bytes");
        DeviceEventInferenceData inference;
        EXPECT_EQ(inference.result, 0u);
        EXPECT_EQ(inference.confidence, 0.0f);
        EXPECT_EQ(inference.frameID, 0u);
        DeviceEventExposureEndData exposure;
        // All bits set must decode to exactly the same 64-bit frame id.
        const uint64_t frame = 0xFFFFFFFFFFFFFFFFull;
        ASSERT_TRUE(exposure.Decode(&frame, sizeof frame));
        EXPECT_EQ(exposure.frameID, frame);
        // Null data fails to decode even with a size that would fit.
        EXPECT_FALSE(exposure.Decode(nullptr, 8));
    }
} // namespace
