// A camera's lifecycle in right and wrong orders: what works before Init, Init and DeInit
// repeated, the node map only between them, the transport-layer members, and the operations a
// simulated camera refuses.

#include <gtest/gtest.h>

#include <string>

#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    // Fixture with one simulated camera, taken from the list but not initialised.
    class Lifecycle : public SimulatedSystem
    {
      protected:
        int CameraCount() const override { return 1; }
        void SetUp() override
        {
            SimulatedSystem::SetUp();
            camera = cameras.GetByIndex(0);
        }
    };

    TEST_F(Lifecycle, TransportLayerMapsWorkBeforeInitTheNodeMapOnlyAfter)
    {
        EXPECT_FALSE(camera->IsInitialized());
        // NA before Init, RW after it, as the next test checks.
        EXPECT_EQ(camera->GetAccessMode(), GenApi::NA);
        // The device and stream transport-layer maps answer before Init.
        EXPECT_EQ(GetString(camera->GetTLDeviceNodeMap(), "DeviceSerialNumber"), std::string(camera->GetUniqueID().c_str()));
        EXPECT_EQ(GetEnum(camera->GetTLStreamNodeMap(), "StreamBufferHandlingMode"), "OldestFirst");
        const Ostrel::Exception e = ExpectOstrelException([&] { camera->GetNodeMap(); });
        EXPECT_EQ(e.GetError(), OSTREL_ERR_NOT_INITIALIZED);
        EXPECT_NE(std::string(e.GetErrorMessage()).find("Init()"), std::string::npos) << "the message says what to do";
        EXPECT_EQ(ExpectOstrelException([&] { camera->BeginAcquisition(); }).GetError(), OSTREL_ERR_NOT_INITIALIZED);
        EXPECT_EQ(ExpectOstrelException([&] { camera->GetGuiXml(); }).GetError(), OSTREL_ERR_NOT_INITIALIZED);
        // Left unset, since the read is refused before touching it.
        uint32_t word;
        EXPECT_EQ(ExpectOstrelException([&] { camera->ReadPort(0, &word, 4); }).GetError(), OSTREL_ERR_NOT_INITIALIZED);
    }

    TEST_F(Lifecycle, InitAndDeInitMayBeRepeated)
    {
        // DeInit on a camera never initialised does nothing and raises nothing.
        camera->DeInit(); // not initialised: nothing to do
        for (int round = 0; round < 2; ++round)
        {
            // A second Init and a second DeInit each leave the state as the first one did.
            camera->Init();
            camera->Init();
            EXPECT_TRUE(camera->IsInitialized());
            EXPECT_EQ(camera->GetAccessMode(), GenApi::RW);
            EXPECT_EQ(GetString(camera->GetNodeMap(), "DeviceModelName"), "Ostrel Simulated Camera");
            EXPECT_NE(std::string(camera->GetGuiXml().c_str()).find("OstrelSimulatedCamera"), std::string::npos);
            camera->DeInit();
            camera->DeInit();
            EXPECT_FALSE(camera->IsInitialized());
        }
    }

    // De-initialising a streaming camera ends its acquisition first.
    TEST_F(Lifecycle, DeInitWhileStreamingEndsTheAcquisition)
    {
        camera->Init();
        // The same 64 by 8 size the acquisition tests use.
        SetInt(camera->GetNodeMap(), "Width", 64);
        SetInt(camera->GetNodeMap(), "Height", 8);
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        camera->DeInit();
        EXPECT_FALSE(camera->IsStreaming());
        EXPECT_FALSE(camera->TLStream.StreamIsGrabbing.GetValue());
        // The image taken before DeInit stays in use until it is released.
        EXPECT_EQ(camera->GetNumImagesInUse(), 1u);
        image->Release();
        EXPECT_EQ(camera->GetNumImagesInUse(), 0u);
        // And it starts again after a new Init.
        camera->Init();
        camera->BeginAcquisition();
        // After a new Init, frame IDs start again at 0.
        EXPECT_EQ(camera->GetNextImage(5000)->GetFrameID(), 0u);
        camera->EndAcquisition();
    }

    TEST_F(Lifecycle, TransportLayerMembersAreTheNodeMapsNodes)
    {
        // The member is bound to the same node the map returns, so a value set through the member
        // is read back through the map.
        EXPECT_EQ(camera->TLStream.StreamBufferHandlingMode.GetNode(), camera->GetTLStreamNodeMap().GetNode("StreamBufferHandlingMode"));
        camera->TLStream.StreamBufferHandlingMode.SetValue(StreamBufferHandlingMode_NewestOnly);
        EXPECT_EQ(GetEnum(camera->GetTLStreamNodeMap(), "StreamBufferHandlingMode"), "NewestOnly");
        EXPECT_EQ(camera->TLDevice.DeviceType.GetValue(), DeviceType_Custom);
        // A maximum selector of 0 means the one stream, Stream0.
        EXPECT_EQ(camera->TLDevice.StreamSelector.GetMax(), 0);
        EXPECT_EQ(std::string(camera->TLDevice.StreamID.GetValue().c_str()), "Stream0");
        EXPECT_EQ(camera->TLStream.StreamBufferCountMode.GetValue(), StreamBufferCountMode_Manual);
        // GigE Vision features are not offered: their members are unbound.
        EXPECT_EQ(camera->TLDevice.GevDeviceIPAddress.GetAccessMode(), GenApi::NI);
        // An unbound member reports NI, and reading it raises a GenICam access error.
        EXPECT_EQ(ExpectOstrelException([&] { camera->TLDevice.GevDeviceIPAddress.GetValue(); }).GetError(), OSTREL_ERR_GENICAM_ACCESS);
    }

    TEST_F(Lifecycle, GigEVisionOperationsAreRefusedWithAReason)
    {
        // Unary + turns each captureless lambda into a plain function pointer, so the list has one
        // element type.
        for (auto call : {+[](CameraPtr& c) { c->DiscoverMaxPacketSize(); }, +[](CameraPtr& c) { c->ForceIP(); }})
        {
            // Each is refused as not available, with a message naming GigE Vision.
            const Ostrel::Exception e = ExpectOstrelException([&] { call(camera); });
            EXPECT_EQ(e.GetError(), OSTREL_ERR_NOT_AVAILABLE);
            EXPECT_NE(std::string(e.GetErrorMessage()).find("GigE Vision"), std::string::npos) << e.what();
        }
    }

    TEST_F(Lifecycle, EmptyHandleRefusesEveryOperation)
    {
        // A default-constructed handle is empty. Every call through it raises invalid-handle, and
        // a handle made from 0 compares equal to nullptr.
        CameraPtr empty;
        EXPECT_FALSE(empty.IsValid());
        EXPECT_EQ(ExpectOstrelException([&] { empty->Init(); }).GetError(), OSTREL_ERR_INVALID_HANDLE);
        EXPECT_TRUE(CameraPtr(0) == nullptr);
    }
} // namespace
