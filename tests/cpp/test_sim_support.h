/*
 * Gives each test a fresh system of simulated cameras, plus short typed accessors for features by
 * name. SetUp writes OSTREL_SIM_CAMERAS from CameraCount before calling System::GetInstance, so a
 * fixture picks its number of cameras by overriding CameraCount. TearDown drops the camera list
 * and the camera handle before releasing the system, because ReleaseInstance is refused while
 * cameras are still referenced. Each accessor looks a node up, casts it to its typed interface and
 * reads or writes it; a cast to the wrong interface throws std::bad_cast.
 */
#ifndef OSTREL_TESTS_TEST_SIM_SUPPORT_H
#define OSTREL_TESTS_TEST_SIM_SUPPORT_H

// What the tests of the system, the cameras and acquisition share: a system of simulated
// cameras made fresh for each test (ctest runs every test in its own process), and short ways
// to set and read features by name.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Ostrel.h"
#include "test_support.h"

namespace ostrel_test
{
    using namespace Ostrel;

    /** A system with `count` simulated cameras; released again after the test. */
    class SimulatedSystem : public ::testing::Test
    {
      protected:
        virtual int CameraCount() const { return 2; }

        void SetUp() override
        {
            // The final argument 1 overwrites any value that an earlier test in the same process
            // left behind.
            setenv("OSTREL_SIM_CAMERAS", std::to_string(CameraCount()).c_str(), 1);
            system = System::GetInstance();
            cameras = system->GetCameras();
            // This asserts that the simulator made exactly as many cameras as requested.
            ASSERT_EQ(cameras.GetSize(), unsigned(CameraCount()));
        }

        void TearDown() override
        {
            cameras.Clear();
            camera = nullptr;
            if (system.IsValid())
            {
                // A failed release is reported as a test failure rather than thrown, so TearDown
                // still finishes.
                try
                {
                    system->ReleaseInstance();
                }
                catch (const Ostrel::Exception& e)
                {
                    ADD_FAILURE() << "the system could not be released after the test: " << e.what();
                }
            }
        }

        /** The first camera, initialised. */
        CameraPtr InitFirst()
        {
            camera = cameras.GetByIndex(0);
            camera->Init();
            return camera;
        }

        SystemPtr system;
        CameraList cameras;
        CameraPtr camera;
    };

    inline GenApi::INode* Node(GenApi::INodeMap& map, const char* name)
    {
        GenApi::INode* node = map.GetNode(name);
        // EXPECT rather than ASSERT: the missing node is reported and the null pointer is still
        // returned to the caller.
        EXPECT_NE(node, nullptr) << "no node " << name;
        return node;
    }

    inline void SetInt(GenApi::INodeMap& map, const char* name, int64_t value)
    {
        dynamic_cast<GenApi::IInteger&>(*Node(map, name)).SetValue(value);
    }

    inline int64_t GetInt(GenApi::INodeMap& map, const char* name)
    {
        return dynamic_cast<GenApi::IInteger&>(*Node(map, name)).GetValue();
    }

    inline void SetFloat(GenApi::INodeMap& map, const char* name, double value)
    {
        dynamic_cast<GenApi::IFloat&>(*Node(map, name)).SetValue(value);
    }

    inline double GetFloat(GenApi::INodeMap& map, const char* name)
    {
        return dynamic_cast<GenApi::IFloat&>(*Node(map, name)).GetValue();
    }

    inline void SetEnum(GenApi::INodeMap& map, const char* name, const char* entry)
    {
        dynamic_cast<GenApi::IEnumeration&>(*Node(map, name)).FromString(entry);
    }

    inline std::string GetEnum(GenApi::INodeMap& map, const char* name)
    {
        return dynamic_cast<GenApi::IEnumeration&>(*Node(map, name)).ToString().c_str();
    }

    inline void Execute(GenApi::INodeMap& map, const char* name)
    {
        dynamic_cast<GenApi::ICommand&>(*Node(map, name)).Execute();
    }

    inline std::string GetString(GenApi::INodeMap& map, const char* name)
    {
        return dynamic_cast<GenApi::IString&>(*Node(map, name)).GetValue().c_str();
    }
} // namespace ostrel_test

#endif
