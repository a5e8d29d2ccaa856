// The system singleton, its interfaces and cameras, the lists, simulated arrival and removal
// with their events, event handler registration, the log, and ReleaseInstance refused while
// cameras or interfaces are still referenced.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ArrivalRemovalEventHandlers.h"
#include "EventRegistration.h"
#include "LoggingEventHandler.h"
#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    typedef std::chrono::steady_clock Clock;

    // Polls every 2 ms for up to 10 seconds. The condition is checked once more after the loop, so
    // a condition that turns true right at the deadline still counts.
    bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!condition() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    }

    std::string Serial(const CameraPtr& camera)
    {
        return camera->GetUniqueID().c_str();
    }

    // Three cameras, so that the list operations have a first, a middle and a last entry.
    class ThreeCameras : public SimulatedSystem
    {
      protected:
        int CameraCount() const override { return 3; }
    };

    TEST_F(ThreeCameras, SystemIsOneObjectAndCamerasOneObjectPerDevice)
    {
        SystemPtr again = System::GetInstance();
        // While the system is alive, GetInstance returns the same system, and a second GetCameras
        // hands back the same camera object at each index.
        EXPECT_TRUE(again == system);
        CameraList second = system->GetCameras();
        std::set<std::string> serials;
        for (unsigned i = 0; i < cameras.GetSize(); ++i)
        {
            EXPECT_TRUE(cameras.GetByIndex(i) == second.GetByIndex(i)) << "one camera object per device";
            serials.insert(Serial(cameras[i]));
        }
        EXPECT_EQ(serials.size(), 3u);
        // UpdateCameras returns false because no camera has arrived or left since enumeration.
        EXPECT_FALSE(system->UpdateCameras());
        const LibraryVersion version = system->GetLibraryVersion();
        EXPECT_EQ(version.major, unsigned(KORDO_OSTREL_VERSION_MAJOR));
        EXPECT_EQ(version.build, unsigned(KORDO_OSTREL_VERSION_BUILD));
    }

    TEST_F(ThreeCameras, ListsFindCopyAndRemoveByEveryKey)
    {
        const CameraPtr second = cameras.GetByIndex(1);
        EXPECT_TRUE(cameras.GetBySerial(Serial(second)) == second);
        EXPECT_TRUE(cameras.GetByDeviceID(second->GetDeviceID().c_str()) == second);
        // A lookup by an unknown serial or device ID returns an invalid handle, whereas an index
        // past the end throws OSTREL_ERR_INVALID_INDEX.
        EXPECT_FALSE(cameras.GetBySerial("no such serial").IsValid());
        EXPECT_FALSE(cameras.GetByDeviceID("").IsValid());
        EXPECT_EQ(ExpectOstrelException([&] { cameras.GetByIndex(3); }).GetError(), OSTREL_ERR_INVALID_INDEX);
        EXPECT_EQ(ExpectOstrelException([&] { cameras[3]; }).GetError(), OSTREL_ERR_INVALID_INDEX);

        CameraList copy(cameras);
        // Removing by serial takes out camera 1, which leaves camera 0 at index 0. Removing index
        // 0 then leaves only camera 2, which the device-ID removal takes, so the copy ends up
        // empty.
        copy.RemoveBySerial(Serial(second));
        copy.RemoveByIndex(0);
        copy.RemoveByDeviceID(cameras.GetByIndex(2)->GetDeviceID().c_str());
        EXPECT_EQ(copy.GetSize(), 0u);
        EXPECT_EQ(cameras.GetSize(), 3u) << "a copy is a separate list";
        // On the empty copy, a missing camera gives OSTREL_ERR_NOT_AVAILABLE, a bad index gives
        // OSTREL_ERR_INVALID_INDEX and a null handle gives OSTREL_ERR_INVALID_HANDLE.
        EXPECT_EQ(ExpectOstrelException([&] { copy.RemoveBySerial(Serial(second)); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);
        EXPECT_EQ(ExpectOstrelException([&] { copy.Remove(second); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);
        EXPECT_EQ(ExpectOstrelException([&] { copy.RemoveByIndex(0); }).GetError(), OSTREL_ERR_INVALID_INDEX);
        EXPECT_EQ(ExpectOstrelException([&] { copy.Add(CameraPtr()); }).GetError(), OSTREL_ERR_INVALID_HANDLE);

        // Duplicates are ignored: the second Add and both Appends add only what is missing. The
        // copy ends with three cameras, and second stays first.
        copy.Add(second);
        copy.Add(second);
        copy.Append(cameras);
        copy.Append(copy);
        EXPECT_EQ(copy.GetSize(), 3u) << "a camera is in a list once";
        EXPECT_TRUE(copy.GetByIndex(0) == second);
        copy.Remove(second);
        EXPECT_EQ(copy.GetSize(), 2u);
        copy.Clear();
        EXPECT_EQ(copy.GetSize(), 0u);
        EXPECT_TRUE(second->IsValid()) << "handles taken from a list outlive its Clear()";
    }

    // The system is given back only when nothing refers to its cameras and interfaces; then
    // the old handle refuses work and GetInstance makes a new system.
    TEST_F(ThreeCameras, ReleaseInstanceIsRefusedWhileCamerasOrInterfacesAreReferenced)
    {
        camera = cameras.GetByIndex(0);
        const struct
        {
            const char* holder;
            std::function<void()> drop;
        } holders[] = {
            {"a camera list", [&] { cameras.Clear(); }},
            {"a camera handle", [&] { camera = nullptr; }},
        };
        // On each pass, the system is still in use and its release is refused before that holder
        // is dropped. The list goes first, so the remaining camera handle alone must still block
        // the release.
        for (const auto& holder : holders)
        {
            EXPECT_TRUE(system->IsInUse()) << holder.holder;
            const Ostrel::Exception e = ExpectOstrelException([&] { system->ReleaseInstance(); }, holder.holder);
            EXPECT_EQ(e.GetError(), OSTREL_ERR_RESOURCE_IN_USE) << e.what();
            holder.drop();
        }
        // An interface handle alone also keeps the system in use.
        InterfacePtr iface = system->GetInterfaces().GetByIndex(0);
        EXPECT_EQ(ExpectOstrelException([&] { system->ReleaseInstance(); }).GetError(), OSTREL_ERR_RESOURCE_IN_USE);
        iface = nullptr;
        EXPECT_FALSE(system->IsInUse());
        system->ReleaseInstance();
        // After release, the old handle refuses work with OSTREL_ERR_NOT_INITIALIZED.
        EXPECT_EQ(ExpectOstrelException([&] { system->GetCameras(); }).GetError(), OSTREL_ERR_NOT_INITIALIZED);
        SystemPtr fresh = System::GetInstance();
        EXPECT_FALSE(fresh == system);
        EXPECT_EQ(fresh->GetCameras().GetSize(), 3u);
        // The new system is stored so that TearDown releases it.
        system = fresh;
    }

    TEST_F(ThreeCameras, CameraHeldPastReleaseAttemptKeepsWorking)
    {
        InitFirst();
        cameras.Clear();
        // Only the camera handle is held, yet the release is refused, and the initialised camera
        // keeps working.
        EXPECT_EQ(ExpectOstrelException([&] { system->ReleaseInstance(); }).GetError(), OSTREL_ERR_RESOURCE_IN_USE);
        EXPECT_TRUE(camera->IsInitialized());
        EXPECT_EQ(GetInt(camera->GetNodeMap(), "Width"), 2048);
        camera->DeInit();
    }

    TEST_F(ThreeCameras, InterfaceNodeMapsDescribeTheirCameras)
    {
        // The simulated interface comes first; the GigE Vision and USB3 Vision ones follow.
        InterfaceList interfaces = system->GetInterfaces();
        ASSERT_GE(interfaces.GetSize(), 1u);
        InterfacePtr iface = interfaces.GetByIndex(0);
        GenApi::INodeMap& tl = iface->GetTLNodeMap();
        EXPECT_EQ(GetString(tl, "InterfaceID"), "OstrelSimInterface");
        EXPECT_TRUE(interfaces.GetByInterfaceID("OstrelSimInterface") == iface);
        EXPECT_FALSE(interfaces.GetByInterfaceID("nothing").IsValid());
        EXPECT_EQ(GetInt(tl, "DeviceCount"), 3);
        for (int64_t i = 0; i < 3; ++i)
        {
            // DeviceSelector picks which device the interface's device features describe, in the
            // same order as the camera list.
            SetInt(tl, "DeviceSelector", i);
            EXPECT_EQ(GetString(tl, "DeviceSerialNumber"), Serial(cameras.GetByIndex(unsigned(i))));
            EXPECT_EQ(GetEnum(tl, "DeviceAccessStatus"), "ReadWrite");
        }
        // Selector value 3 is one past the last of the three devices, so it is refused.
        ExpectOstrelException([&] { SetInt(tl, "DeviceSelector", 3); }, "selecting past the last device");
        EXPECT_EQ(iface->GetCameras().GetSize(), 3u);
        EXPECT_EQ(std::string(iface->TLInterface.InterfaceID.GetValue().c_str()), "OstrelSimInterface");

        InitFirst();
        SetInt(tl, "DeviceSelector", 0);
        // After Init, both the interface map and the device's own map report OpenReadWrite.
        EXPECT_EQ(GetEnum(tl, "DeviceAccessStatus"), "OpenReadWrite");
        EXPECT_EQ(GetEnum(camera->GetTLDeviceNodeMap(), "DeviceAccessStatus"), "OpenReadWrite");
        EXPECT_TRUE(iface->IsCameraInUse());
        // Clearing the interface list throws while one of its cameras is initialised. After DeInit
        // and dropping the camera handles, the clear succeeds.
        EXPECT_EQ(ExpectOstrelException([&] { interfaces.Clear(); }).GetError(), OSTREL_ERR_RESOURCE_IN_USE);
        camera->DeInit();
        camera = nullptr;
        cameras.Clear();
        EXPECT_FALSE(iface->IsCameraInUse());
        interfaces.Clear();
        EXPECT_EQ(interfaces.GetSize(), 0u);
    }

    TEST_F(ThreeCameras, SystemNodeMapDescribesTheTransportLayer)
    {
        GenApi::INodeMap& tl = system->GetTLNodeMap();
        EXPECT_EQ(GetString(tl, "TLID"), "Ostrel");
        // The simulated transport (Custom) beside GigE Vision and USB3 Vision.
        EXPECT_EQ(GetEnum(tl, "TLType"), "Mixed");
        EXPECT_NE(GetString(tl, "TLPath").find("libOstrel"), std::string::npos);
        EXPECT_EQ(GetInt(tl, "GenTLVersionMajor"), 1);
        Execute(tl, "InterfaceUpdateList");
        SetInt(tl, "InterfaceSelector", 0);
        EXPECT_EQ(GetString(tl, "InterfaceID"), "OstrelSimInterface");
        EXPECT_EQ(std::string(system->TLSystem.TLVersion.GetValue().c_str()), GetString(tl, "TLVersion"));
        // The typed members of a transport-layer class without such a feature stay unbound.
        EXPECT_EQ(system->TLSystem.GevVersionMajor.GetAccessMode(), GenApi::NI);
    }

    /** Records arrivals and removals, as serial numbers. */
    class Recorder : public InterfaceEventHandler
    {
      public:
        // The mutex guards the three vectors, because the event thread appends to them while the
        // test polls the counts.
        std::mutex mutex;
        std::vector<std::string> arrived, removed;
        std::vector<bool> validOnRemoval;

        void OnDeviceArrival(CameraPtr pCamera) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            arrived.push_back(Serial(pCamera));
        }
        void OnDeviceRemoval(CameraPtr pCamera) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            removed.push_back(Serial(pCamera));
            // Records whether the handle was still valid at callback time. The removal test
            // expects false here, because removal invalidates the camera before handlers hear of
            // it.
            validOnRemoval.push_back(pCamera->IsValid());
        }
        size_t Arrivals()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return arrived.size();
        }
        size_t Removals()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return removed.size();
        }
    };

    // Cameras come and go while the process runs; the interface's and the system's handlers
    // hear of it from the event thread.
    TEST_F(ThreeCameras, SimulatedArrivalAndRemovalReachListsAndHandlers)
    {
        // Both recorders outlive their registrations and are unregistered before the test ends.
        Recorder onInterface, onSystem;
        InterfacePtr iface = system->GetInterfaces().GetByIndex(0);
        iface->RegisterEventHandler(onInterface);
        system->RegisterEventHandler(onSystem);
        GenApi::INodeMap& tl = iface->GetTLNodeMap();

        // The new camera shows up at once in DeviceCount and in the camera list as index 3. The
        // handlers hear of it later, on the event thread, hence WaitFor.
        Execute(tl, "SimulatedCameraArrival");
        EXPECT_EQ(GetInt(tl, "DeviceCount"), 4);
        CameraList four = system->GetCameras();
        ASSERT_EQ(four.GetSize(), 4u);
        const std::string newcomer = Serial(four.GetByIndex(3));
        ASSERT_TRUE(WaitFor([&] { return onInterface.Arrivals() == 1 && onSystem.Arrivals() == 1; }));
        EXPECT_EQ(onInterface.arrived[0], newcomer);

        camera = four.GetByIndex(1);
        // DeviceSelector 1 picks which camera SimulatedCameraRemoval removes. The held handle then
        // becomes invalid, and Init throws OSTREL_ERR_INVALID_CAMERA, but its serial can still be
        // read.
        SetInt(tl, "DeviceSelector", 1);
        Execute(tl, "SimulatedCameraRemoval");
        EXPECT_FALSE(camera->IsValid());
        EXPECT_EQ(ExpectOstrelException([&] { camera->Init(); }).GetError(), OSTREL_ERR_INVALID_CAMERA);
        EXPECT_EQ(system->GetCameras().GetSize(), 3u);
        EXPECT_FALSE(system->GetCameras().GetBySerial(Serial(camera)).IsValid());
        ASSERT_TRUE(WaitFor([&] { return onInterface.Removals() == 1 && onSystem.Removals() == 1; }));
        EXPECT_EQ(onSystem.removed[0], Serial(camera));
        EXPECT_FALSE(onSystem.validOnRemoval[0]);

        iface->UnregisterEventHandler(onInterface);
        system->UnregisterEventHandler(onSystem);
        Execute(tl, "SimulatedCameraArrival");
        // The 50 ms pause gives the event thread time to deliver anything it wrongly still sends.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(onInterface.Arrivals(), 1u) << "no events after unregistering";
        // Drops the handles held in four so that TearDown can release the system.
        four.Clear();
    }

    TEST_F(ThreeCameras, HandlersGoOnlyWhereTheyBelong)
    {
        Recorder recorder;
        InterfacePtr iface = system->GetInterfaces().GetByIndex(0);
        camera = cameras.GetByIndex(0);
        // A camera refuses an interface handler with OSTREL_ERR_INVALID_PARAMETER. Registering the
        // same handler twice gives the same error, and unregistering where it was never registered
        // gives OSTREL_ERR_NOT_AVAILABLE.
        EXPECT_EQ(ExpectOstrelException([&] { camera->RegisterEventHandler(recorder); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        iface->RegisterEventHandler(recorder);
        EXPECT_EQ(ExpectOstrelException([&] { iface->RegisterEventHandler(recorder); }).GetError(), OSTREL_ERR_INVALID_PARAMETER)
            << "registered twice";
        EXPECT_EQ(ExpectOstrelException([&] { system->UnregisterEventHandler(recorder); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);
        iface->UnregisterEventHandler(recorder);
    }

    // Each registration is reported once when it starts and once when it ends, whether the
    // program unregisters or the owner goes away: a language binding keeps its handler objects
    // alive exactly that long.
    std::atomic<int> g_registrations{0};
    // g_registrations counts the registrations that are currently live, while g_reported counts
    // every start and end report.
    std::atomic<int> g_reported{0};

    TEST_F(ThreeCameras, RegistrationsEndWithTheirOwner)
    {
        // The first callback runs when a registration starts and the second when it ends.
        EventRegistration::SetObserver([](EventHandler&) { ++g_registrations, ++g_reported; },
                                       [](EventHandler&) { --g_registrations, ++g_reported; });
        Recorder recorder;
        class Images : public ImageEventHandler
        {
          protected:
            void OnImageEvent(ImagePtr) override {}
        } images;
        InterfacePtr iface = system->GetInterfaces().GetByIndex(0);
        iface->RegisterEventHandler(recorder); // arrival and removal: two registrations
        system->RegisterEventHandler(recorder);
        camera = cameras.GetByIndex(0);
        camera->RegisterEventHandler(images);
        // The interface holds 2 registrations and the image handler 1, which leaves 2 for the
        // system's handler: 5 in all.
        EXPECT_EQ(g_registrations.load(), 5);
        iface->UnregisterEventHandler(recorder);
        // Unregistering from the interface ends its two registrations: 5 - 2 = 3.
        EXPECT_EQ(g_registrations.load(), 3);
        // The camera goes: its registration ends.
        cameras.Clear();
        camera = nullptr;
        iface = nullptr;
        system->GetCameras(); // enumeration keeps the system's own reference, so the camera stays
        // The camera's registration is still live, so the count stays at 3.
        EXPECT_EQ(g_registrations.load(), 3);
        system->ReleaseInstance();
        EXPECT_EQ(g_registrations.load(), 0) << "the system's and its cameras' registrations end with it";
        // Five registrations started and five ended, which makes 10 reports.
        EXPECT_EQ(g_reported.load(), 10);
        EventRegistration::SetObserver(nullptr, nullptr);
        // The observer is cleared and a new system is obtained, so that TearDown has a system to
        // release.
        system = System::GetInstance();
    }

    class LogCollector : public LoggingEventHandler
    {
      public:
        std::mutex mutex;
        std::vector<std::string> messages;
        std::vector<int> priorities;

        // Can run on whichever thread logs, hence the lock. Every delivered record must carry a
        // timestamp and the Ostrel.Camera category.
        void OnLogEvent(LoggingEventDataPtr eventPtr) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back(eventPtr->GetLogMessage());
            priorities.push_back(eventPtr->GetPriority());
            EXPECT_STRNE(eventPtr->GetTimestamp(), "");
            EXPECT_STREQ(eventPtr->GetCategoryName(), "Ostrel.Camera");
        }
    };

    TEST_F(ThreeCameras, LogRecordsAtOrAboveTheLevelReachTheHandlers)
    {
        LogCollector log;
        system->RegisterLoggingEventHandler(log);
        system->SetLoggingEventPriorityLevel(OSTREL_LOG_LEVEL_WARN);
        EXPECT_EQ(system->GetLoggingEventPriorityLevel(), OSTREL_LOG_LEVEL_WARN);
        InitFirst();
        camera->DeInit();
        // At WARN level, the INFO records of Init and DeInit are not delivered. At INFO level,
        // Init yields exactly one record containing "initialized". Once the handler is
        // unregistered, DeInit adds nothing.
        EXPECT_TRUE(log.messages.empty()) << "INFO records stay below a WARN level";
        system->SetLoggingEventPriorityLevel(OSTREL_LOG_LEVEL_INFO);
        camera->Init();
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find("initialized"), std::string::npos);
        EXPECT_EQ(log.priorities[0], int(OSTREL_LOG_LEVEL_INFO));
        system->UnregisterLoggingEventHandler(log);
        camera->DeInit();
        EXPECT_EQ(log.messages.size(), 1u);
    }

    struct EnvironmentCase
    {
        const char* value; // null: unset
        int cameras;       // -1: GetInstance refuses it
    };

    // Not derived from SimulatedSystem: each case sets the variable itself and releases its own
    // system.
    class Environment : public testing::TestWithParam<EnvironmentCase>
    {
    };

    TEST_P(Environment, OstrelSimCamerasSetsTheSimulatedCameras)
    {
        if (GetParam().value == nullptr)
            unsetenv("OSTREL_SIM_CAMERAS");
        else
            setenv("OSTREL_SIM_CAMERAS", GetParam().value, 1);
        if (GetParam().cameras < 0)
        {
            const Ostrel::Exception e = ExpectOstrelException([] { System::GetInstance(); });
            EXPECT_EQ(e.GetError(), OSTREL_ERR_INVALID_PARAMETER);
            EXPECT_NE(std::string(e.GetErrorMessage()).find("OSTREL_SIM_CAMERAS"), std::string::npos) << e.what();
            return;
        }
        SystemPtr system = System::GetInstance();
        EXPECT_EQ(system->GetCameras().GetSize(), unsigned(GetParam().cameras));
        // The simulated interface exists whenever the variable is set, even to "0", and is absent
        // when it is unset.
        EXPECT_EQ(system->GetInterfaces().GetByInterfaceID("OstrelSimInterface").IsValid(), GetParam().value != nullptr);
        system->ReleaseInstance();
    }

    // The cases cover unset, 0 and 5, each giving that many cameras, and "abc", "-1", "65" and ""
    // as refused values.
    INSTANTIATE_TEST_SUITE_P(Values, Environment,
                             testing::Values(EnvironmentCase{nullptr, 0}, EnvironmentCase{"0", 0}, EnvironmentCase{"5", 5},
                                             EnvironmentCase{"abc", -1}, EnvironmentCase{"-1", -1}, EnvironmentCase{"65", -1},
                                             EnvironmentCase{"", -1}),
                             [](const testing::TestParamInfo<EnvironmentCase>& info) {
                                 // Cases are named by index, because values such as "-1" and ""
                                 // cannot form test names.
                                 return info.param.value == nullptr ? std::string("unset")
                                                                    : "value" + std::to_string(info.index);
                             });
} // namespace
