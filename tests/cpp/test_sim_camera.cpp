// The simulated camera's features: geometry with binning, payload sizes, acquisition modes and
// frame counts, triggers, frame rate pacing, the device clock, temperature, user sets that
// survive DeInit and Init, the scene's response to exposure and gain, and raw register access.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    // Fixture for the one-camera tests. The camera handle stays null until InitFirst, so every
    // test calls InitFirst before it uses Map.
    class SimCamera : public SimulatedSystem
    {
      protected:
        // This replaces the base count of 2. SetUp then asks the simulator for a single camera and
        // asserts that the list holds exactly one.
        int CameraCount() const override { return 1; }

        // This is valid only after InitFirst has set camera.
        GenApi::INodeMap& Map() { return camera->GetNodeMap(); }

        /** Takes `count` frames, waiting generously for each; returns their frame IDs. */
        std::vector<uint64_t> Take(size_t count)
        {
            // The IDs are kept in arrival order, so tests can compare them with a sequence such as
            // {0, 1, 2}.
            std::vector<uint64_t> ids;
            for (size_t i = 0; i < count; ++i)
            {
                ImagePtr image = camera->GetNextImage(10000);
                // The ID is read before Release hands the buffer back.
                ids.push_back(image->GetFrameID());
                image->Release();
            }
            return ids;
        }

        /** Whether no frame comes within a short while. */
        bool NoMoreFrames()
        {
            try
            {
                // Any frame arriving within 200 ms means the acquisition has not stopped or is not
                // being held back.
                camera->GetNextImage(200);
                return false;
            }
            catch (const Ostrel::Exception& e)
            {
                // Any error other than a timeout still returns true, but the test fails through
                // this check, with the message attached.
                EXPECT_EQ(e.GetError(), OSTREL_ERR_TIMEOUT) << e.what();
                return true;
            }
        }

        // A 64 x 8 region keeps the acquisition tests quick. Both values are legal: 64 is a
        // multiple of the width increment 4 and 8 meets the height minimum.
        void SmallFrames()
        {
            SetInt(Map(), "Width", 64);
            SetInt(Map(), "Height", 8);
        }
    };

    // Holds one binning factor and the WidthMax and HeightMax expected under it. At factor 1 these
    // are the full sensor, 2048 x 1536.
    struct BinningCase
    {
        int64_t binning;
        int64_t widthMax, heightMax;
    };

    class Binning : public SimCamera, public testing::WithParamInterface<BinningCase>
    {
    };

    // The largest region follows the binning, and the region keeps its place on the sensor.
    TEST_P(Binning, ScalesTheRegionAndItsBounds)
    {
        // Width and Height are shrunk before the offsets are set. At the full width of 2048, any
        // nonzero OffsetX would push the region off the sensor and be refused.
        const BinningCase& c = GetParam();
        InitFirst();
        SetInt(Map(), "Width", 1024);
        SetInt(Map(), "Height", 768);
        SetInt(Map(), "OffsetX", 512);
        SetInt(Map(), "OffsetY", 384);
        SetInt(Map(), "BinningHorizontal", c.binning);
        SetInt(Map(), "BinningVertical", c.binning);
        // The expected values are all the binning-1 values divided by the factor. At binning 2:
        // WidthMax 1024, Width 512, OffsetX 256 and PayloadSize 512 * 384 = 196608.
        EXPECT_EQ(GetInt(Map(), "WidthMax"), c.widthMax);
        EXPECT_EQ(GetInt(Map(), "HeightMax"), c.heightMax);
        EXPECT_EQ(GetInt(Map(), "Width"), 1024 / c.binning);
        EXPECT_EQ(GetInt(Map(), "Height"), 768 / c.binning);
        EXPECT_EQ(GetInt(Map(), "OffsetX"), 512 / c.binning);
        EXPECT_EQ(GetInt(Map(), "OffsetY"), 384 / c.binning);
        auto& width = dynamic_cast<GenApi::IInteger&>(*Map().GetNode("Width"));
        // Width's own maximum is what is left to the right of the offset, in binned pixels. At
        // binning 4 that is 512 - 128 = 384.
        EXPECT_EQ(width.GetMax(), c.widthMax - 512 / c.binning);
        // The width increment stays 4 at every binning factor.
        EXPECT_EQ(width.GetInc(), 4);
        // The expected payload is one byte per pixel, matching the default pixel format.
        EXPECT_EQ(GetInt(Map(), "PayloadSize"), (1024 / c.binning) * (768 / c.binning));
    }

    // Each case is the 2048 x 1536 sensor divided by the factor.
    INSTANTIATE_TEST_SUITE_P(Factors, Binning, testing::Values(BinningCase{1, 2048, 1536}, BinningCase{2, 1024, 768}, BinningCase{4, 512, 384}));

    TEST_F(SimCamera, RefusesRegionsOffTheSensorAndBinningItCannotDo)
    {
        // A width of 1024 at OffsetX 1024 exactly fills the right half of the sensor. Any wider
        // region or larger offset therefore ends past column 2048.
        InitFirst();
        SetInt(Map(), "Width", 1024);
        SetInt(Map(), "OffsetX", 1024);
        // Each entry is a feature and a value that the camera must refuse by throwing
        // Ostrel::Exception.
        const struct
        {
            const char* feature;
            int64_t value;
        } refused[] = {
            {"Width", 1028},           // past the sensor's edge at this offset
            {"Width", 642},            // not a multiple of 4
            {"Width", 12},             // below the minimum
            {"OffsetX", 1028},         // pushes the region off the sensor
            {"Height", 7},             // odd and below the minimum
            {"BinningHorizontal", 3},  // the camera bins 1, 2 or 4
            {"BinningVertical", 5},
        };
        for (const auto& r : refused)
        {
            // The value is read first so the test can check that a refused write changes nothing
            // at all.
            const int64_t before = GetInt(Map(), r.feature);
            ExpectOstrelException([&] { SetInt(Map(), r.feature, r.value); }, std::string(r.feature) + " = " + std::to_string(r.value));
            EXPECT_EQ(GetInt(Map(), r.feature), before) << r.feature;
        }
    }

    struct PayloadCase
    {
        const char* format;
        // These are 64 * 8 = 512 pixels. Mono8 gives 512 bytes, Mono10 and Mono16 use two bytes
        // each for 1024, and Mono10p packs 10 bits for 512 * 10 / 8 = 640. RGB8 uses three bytes
        // for 1536, and YCbCr422_8 uses two for 1024.
        int64_t bytes; // of a 64 x 8 frame
    };

    class Payload : public SimCamera, public testing::WithParamInterface<PayloadCase>
    {
    };

    TEST_P(Payload, FollowsThePixelFormat)
    {
        InitFirst();
        SetInt(Map(), "Width", 64);
        SetInt(Map(), "Height", 8);
        SetEnum(Map(), "PixelFormat", GetParam().format);
        EXPECT_EQ(GetInt(Map(), "PayloadSize"), GetParam().bytes);
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        // The delivered buffer must match the advertised PayloadSize, not just the node's value.
        EXPECT_EQ(image->GetImageSize(), size_t(GetParam().bytes));
        image->Release();
        camera->EndAcquisition();
    }

    INSTANTIATE_TEST_SUITE_P(Formats, Payload,
                             testing::Values(PayloadCase{"Mono8", 512}, PayloadCase{"Mono10", 1024}, PayloadCase{"Mono10p", 640},
                                             PayloadCase{"Mono12p", 768}, PayloadCase{"Mono16", 1024}, PayloadCase{"BayerRG12p", 768},
                                             PayloadCase{"RGB8", 1536}, PayloadCase{"BGR8", 1536}, PayloadCase{"YCbCr422_8", 1024},
                                             PayloadCase{"Polarized8", 512}),
                             [](const testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.format); });

    TEST_F(SimCamera, LocksSizeAndFormatDuringAcquisition)
    {
        InitFirst();
        camera->BeginAcquisition();
        // While the camera acquires, these features report read-only access and a write throws.
        // After EndAcquisition, the same write succeeds.
        for (const char* feature : {"Width", "Height", "BinningHorizontal", "PixelFormat", "AcquisitionMode"})
        {
            const GenApi::EAccessMode mode = Map().GetNode(feature)->GetAccessMode();
            EXPECT_EQ(mode, GenApi::RO) << feature;
        }
        ExpectOstrelException([&] { SetInt(Map(), "Width", 1024); }, "Width while acquiring");
        camera->EndAcquisition();
        SetInt(Map(), "Width", 1024);
        EXPECT_EQ(GetInt(Map(), "Width"), 1024);
    }

    // expected is the number of frames the mode should make. SingleFrame ignores
    // AcquisitionFrameCount, so its case with a count of 5 still expects 1.
    struct ModeCase
    {
        const char* mode;
        int64_t frameCount;
        size_t expected;
    };

    class AcquisitionMode : public SimCamera, public testing::WithParamInterface<ModeCase>
    {
    };

    // SingleFrame and MultiFrame stop by themselves; the stream keeps waiting for more.
    TEST_P(AcquisitionMode, MakesItsNumberOfFrames)
    {
        InitFirst();
        SmallFrames();
        SetEnum(Map(), "AcquisitionMode", GetParam().mode);
        SetInt(Map(), "AcquisitionFrameCount", GetParam().frameCount);
        // The expected frame IDs run from 0 to expected - 1. For example, MultiFrame with a count
        // of 3 gives {0, 1, 2}.
        std::vector<uint64_t> expected(GetParam().expected);
        std::iota(expected.begin(), expected.end(), 0);
        camera->BeginAcquisition();
        EXPECT_EQ(Take(expected.size()), expected);
        // After the last frame, no further frame arrives, yet the camera still reports streaming
        // until EndAcquisition.
        EXPECT_TRUE(NoMoreFrames());
        EXPECT_TRUE(camera->IsStreaming());
        camera->EndAcquisition();
        // The next acquisition counts again from frame 0.
        camera->BeginAcquisition();
        EXPECT_EQ(Take(expected.size()), expected);
        EXPECT_TRUE(NoMoreFrames());
        camera->EndAcquisition();
    }

    INSTANTIATE_TEST_SUITE_P(Modes, AcquisitionMode,
                             testing::Values(ModeCase{"SingleFrame", 5, 1}, ModeCase{"MultiFrame", 1, 1}, ModeCase{"MultiFrame", 3, 3},
                                             ModeCase{"MultiFrame", 7, 7}),
                             [](const testing::TestParamInfo<ModeCase>& info) {
                                 // Mode plus count gives each case a unique name, such as
                                 // MultiFrame3.
                                 return std::string(info.param.mode) + std::to_string(info.param.frameCount);
                             });

    TEST_F(SimCamera, SoftwareTriggerMakesOneFramePerExecution)
    {
        InitFirst();
        SmallFrames();
        // FrameStart is selected so that the mode and source set below apply to each frame.
        SetEnum(Map(), "TriggerSelector", "FrameStart");
        auto& trigger = dynamic_cast<GenApi::ICommand&>(*Map().GetNode("TriggerSoftware"));
        // TriggerSoftware is unavailable while TriggerMode is Off, and becomes writable once the
        // mode is On with a Software source.
        EXPECT_FALSE(GenApi::IsAvailable(trigger.GetAccessMode())) << "TriggerSoftware needs TriggerMode On";
        SetEnum(Map(), "TriggerMode", "On");
        SetEnum(Map(), "TriggerSource", "Software");
        EXPECT_TRUE(GenApi::IsWritable(trigger.GetAccessMode()));
        camera->BeginAcquisition();
        EXPECT_TRUE(NoMoreFrames()) << "no frame before the trigger";
        // All three triggers fire before any frame is read. The three frames must then be queued,
        // with IDs 0, 1 and 2, and none of them dropped.
        for (int i = 0; i < 3; ++i)
            trigger.Execute();
        EXPECT_EQ(Take(3), (std::vector<uint64_t>{0, 1, 2}));
        EXPECT_TRUE(NoMoreFrames());
        camera->EndAcquisition();
    }

    TEST_F(SimCamera, AcquisitionStartTriggerHoldsBackTheAcquisition)
    {
        InitFirst();
        SmallFrames();
        SetEnum(Map(), "AcquisitionMode", "MultiFrame");
        SetInt(Map(), "AcquisitionFrameCount", 2);
        // Trigger settings are kept per selector. Turning AcquisitionStart on leaves FrameStart
        // Off, and the selector is set back to AcquisitionStart before TriggerSoftware is
        // executed.
        SetEnum(Map(), "TriggerSelector", "AcquisitionStart");
        SetEnum(Map(), "TriggerMode", "On");
        // The frame start trigger keeps its own settings.
        SetEnum(Map(), "TriggerSelector", "FrameStart");
        EXPECT_EQ(GetEnum(Map(), "TriggerMode"), "Off");
        SetEnum(Map(), "TriggerSelector", "AcquisitionStart");
        camera->BeginAcquisition();
        EXPECT_TRUE(NoMoreFrames());
        // One execution releases the whole MultiFrame run of two frames, and nothing follows it.
        Execute(Map(), "TriggerSoftware");
        EXPECT_EQ(Take(2), (std::vector<uint64_t>{0, 1}));
        EXPECT_TRUE(NoMoreFrames());
        camera->EndAcquisition();
    }

    TEST_F(SimCamera, LineTriggerWaitsForASignalThatNeverComes)
    {
        InitFirst();
        SmallFrames();
        SetEnum(Map(), "TriggerMode", "On");
        SetEnum(Map(), "TriggerSource", "Line0");
        // With a Line0 source, the software trigger is not available. With no line signal, no
        // frame ever arrives.
        EXPECT_FALSE(GenApi::IsAvailable(Map().GetNode("TriggerSoftware")->GetAccessMode()));
        camera->BeginAcquisition();
        EXPECT_TRUE(NoMoreFrames());
        camera->EndAcquisition();
    }

    // Pacing in real time: frames come about 1/rate apart on the device clock (generous bounds;
    // the measurement itself belongs to the benchmarks).
    TEST_F(SimCamera, FrameRatePacesFramesOnTheDeviceClock)
    {
        InitFirst();
        SetInt(Map(), "Width", 64);
        SetInt(Map(), "Height", 8);
        dynamic_cast<GenApi::IBoolean&>(*Map().GetNode("AcquisitionFrameRateEnable")).SetValue(true);
        SetFloat(Map(), "AcquisitionFrameRate", 50.0);
        camera->BeginAcquisition();
        std::vector<uint64_t> stamps;
        for (int i = 0; i < 6; ++i)
        {
            ImagePtr image = camera->GetNextImage(5000);
            stamps.push_back(image->GetTimeStamp());
            image->Release();
        }
        camera->EndAcquisition();
        // Six stamps give five intervals. The timestamps are in nanoseconds, hence the division by
        // 1e6. At 50 Hz the mean should be near 20 ms, and the 15 to 200 ms window leaves room for
        // a loaded machine.
        const double meanMs = double(stamps.back() - stamps.front()) / (stamps.size() - 1) / 1e6;
        EXPECT_GT(meanMs, 15.0);
        EXPECT_LT(meanMs, 200.0);
    }

    TEST_F(SimCamera, TimestampLatchReadsTheDeviceClock)
    {
        InitFirst();
        SetInt(Map(), "Width", 64);
        SetInt(Map(), "Height", 8);
        Execute(Map(), "TimestampLatch");
        // The latched values before and after the acquisition bracket the frame's timestamp, which
        // shows that frame stamps and the latch read the same clock.
        const int64_t first = GetInt(Map(), "TimestampLatchValue");
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        const uint64_t frameStamp = image->GetTimeStamp();
        image->Release();
        camera->EndAcquisition();
        Execute(Map(), "TimestampLatch");
        const int64_t second = GetInt(Map(), "TimestampLatchValue");
        EXPECT_LE(uint64_t(first), frameStamp);
        EXPECT_LE(frameStamp, uint64_t(second));
        Execute(Map(), "TimestampReset");
        Execute(Map(), "TimestampLatch");
        // After TimestampReset, the clock restarts lower than the value latched just before.
        EXPECT_LT(GetInt(Map(), "TimestampLatchValue"), second);
    }

    TEST_F(SimCamera, TemperatureIsPlausible)
    {
        InitFirst();
        const double celsius = GetFloat(Map(), "DeviceTemperature");
        EXPECT_GT(celsius, 20.0);
        EXPECT_LT(celsius, 70.0);
    }

    // Saved sets live in the camera (in the process), so they survive DeInit and Init, and the
    // set chosen by UserSetDefault is loaded at Init.
    TEST_F(SimCamera, UserSetsSurviveDeInitAndInit)
    {
        InitFirst();
        // Width, Gain and PixelFormat are saved into UserSet1, and UserSetDefault then makes Init
        // load that set. DeviceUserID is set afterwards, so its survival does not depend on the
        // saved set.
        SetInt(Map(), "Width", 800);
        SetFloat(Map(), "Gain", 6.0);
        SetEnum(Map(), "PixelFormat", "Mono12p");
        SetEnum(Map(), "UserSetSelector", "UserSet1");
        Execute(Map(), "UserSetSave");
        SetEnum(Map(), "UserSetDefault", "UserSet1");
        dynamic_cast<GenApi::IString&>(*Map().GetNode("DeviceUserID")).SetValue("left camera");
        camera->DeInit();

        camera->Init();
        EXPECT_EQ(GetInt(Map(), "Width"), 800);
        EXPECT_DOUBLE_EQ(GetFloat(Map(), "Gain"), 6.0);
        EXPECT_EQ(GetEnum(Map(), "PixelFormat"), "Mono12p");
        EXPECT_EQ(GetString(Map(), "DeviceUserID"), "left camera");
        // The transport-layer device node map reports the same user ID as the camera's node map.
        EXPECT_EQ(std::string(camera->TLDevice.DeviceUserID.GetValue().c_str()), "left camera");

        SetEnum(Map(), "UserSetSelector", "Default");
        Execute(Map(), "UserSetLoad");
        // Loading Default brings back the initial values: full width 2048, gain 0 and Mono8.
        EXPECT_EQ(GetInt(Map(), "Width"), 2048);
        EXPECT_DOUBLE_EQ(GetFloat(Map(), "Gain"), 0.0);
        EXPECT_EQ(GetEnum(Map(), "PixelFormat"), "Mono8");
        // Default cannot be overwritten. Saving while it is selected throws an error whose message
        // names Default.
        const Ostrel::Exception refused = ExpectOstrelException([&] { Execute(Map(), "UserSetSave"); }, "saving over Default");
        EXPECT_NE(std::string(refused.GetErrorMessage()).find("Default"), std::string::npos) << refused.what();

        SetEnum(Map(), "UserSetSelector", "UserSet1");
        Execute(Map(), "UserSetLoad");
        EXPECT_EQ(GetInt(Map(), "Width"), 800);
    }

    // Runs one whole acquisition per call, because size and format are locked while acquiring. The
    // mean is taken over every byte of the buffer, so for multi-byte formats it averages bytes,
    // not samples.
    double MeanOfFrame(CameraPtr& camera)
    {
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        const uint8_t* data = static_cast<const uint8_t*>(image->GetData());
        const double mean = std::accumulate(data, data + image->GetImageSize(), 0.0) / double(image->GetImageSize());
        image->Release();
        camera->EndAcquisition();
        return mean;
    }

    // The scene of TestPattern Off answers to the lighting features.
    TEST_F(SimCamera, SceneBrightensWithExposureGainAndBlackLevel)
    {
        InitFirst();
        SetInt(Map(), "Width", 256);
        SetInt(Map(), "Height", 64);
        SetFloat(Map(), "ExposureTime", 2000.0);
        // Each feature is changed between acquisitions, since MeanOfFrame starts and ends its own
        // acquisition.
        const double dark = MeanOfFrame(camera);
        SetFloat(Map(), "ExposureTime", 8000.0);
        const double longer = MeanOfFrame(camera);
        SetFloat(Map(), "Gain", 6.0);
        const double gained = MeanOfFrame(camera);
        // Gain goes back to 0 first, so that lifted differs from longer only by the black level.
        SetFloat(Map(), "Gain", 0.0);
        SetFloat(Map(), "BlackLevel", 5.0);
        const double lifted = MeanOfFrame(camera);
        EXPECT_LT(dark, longer);
        EXPECT_LT(longer, gained);
        EXPECT_LT(longer, lifted);
        // The exposure still reads back 8000 after the gain and black-level changes.
        EXPECT_NEAR(GetFloat(Map(), "ExposureTime"), 8000.0, 1e-6);
    }

    // Raw register access goes to the same registers the node map reads; a write through the
    // port is seen by the node map at once.
    TEST_F(SimCamera, PortAccessReachesTheRegisters)
    {
        InitFirst();
        uint32_t sensorWidth = 0;
        // Address 0x200 holds the sensor width, 2048, and it is read-only. Address 0x208 is the
        // Width register that the node map reads and writes.
        camera->ReadPort(0x200, &sensorWidth, 4);
        EXPECT_EQ(sensorWidth, 2048u);
        EXPECT_EQ(GetInt(Map(), "Width"), 2048);
        const uint32_t width = 1000;
        camera->WritePort(0x208, &width, 4);
        EXPECT_EQ(GetInt(Map(), "Width"), 1000);
        const Ostrel::Exception gap = ExpectOstrelException([&] {
            uint8_t byte;
            // Address 0x0F00 is not mapped, so reading it throws OSTREL_ERR_INVALID_ADDRESS.
            camera->ReadPort(0x0F00, &byte, 1);
        });
        EXPECT_EQ(gap.GetError(), OSTREL_ERR_INVALID_ADDRESS) << gap.what();
        const Ostrel::Exception readOnly = ExpectOstrelException([&] { camera->WritePort(0x200, &width, 4); });
        EXPECT_EQ(readOnly.GetError(), OSTREL_ERR_ACCESS_DENIED) << readOnly.what();
    }

    // Keeps the base count of 2 cameras.
    class TwoCameras : public SimulatedSystem
    {
    };

    TEST_F(TwoCameras, HaveTheirOwnIdentity)
    {
        CameraPtr first = cameras.GetByIndex(0), second = cameras.GetByIndex(1);
        // The two simulated cameras must differ in both their serial (unique ID) and their device
        // ID.
        EXPECT_NE(std::string(first->GetUniqueID().c_str()), std::string(second->GetUniqueID().c_str()));
        EXPECT_NE(std::string(first->GetDeviceID().c_str()), std::string(second->GetDeviceID().c_str()));
        first->Init();
        // Once the camera is initialised, its DeviceSerialNumber feature equals its unique ID. The
        // typed TLDevice members agree, and on the second camera they are read without calling
        // Init.
        EXPECT_EQ(GetString(first->GetNodeMap(), "DeviceSerialNumber"), std::string(first->GetUniqueID().c_str()));
        EXPECT_EQ(std::string(first->TLDevice.DeviceSerialNumber.GetValue().c_str()), std::string(first->GetUniqueID().c_str()));
        EXPECT_EQ(std::string(second->TLDevice.DeviceID.GetValue().c_str()), std::string(second->GetDeviceID().c_str()));
        // The camera is deinitialised before TearDown releases the system.
        first->DeInit();
    }
} // namespace
