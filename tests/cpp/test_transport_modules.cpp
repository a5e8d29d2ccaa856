// The descriptions of the SDK's transport-layer modules and of the simulated camera against
// the registers the SDK serves: every readable feature of every node map reads, so no node of
// a description points at a register that is not there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    /** Reads every readable value node; returns the names that failed, with why. */
    std::vector<std::string> Unreadable(GenApi::INodeMap& map)
    {
        GenApi::NodeList_t nodes;
        map.GetNodes(nodes);
        std::vector<std::string> failed;
        for (GenApi::INode* node : nodes)
        {
            GenApi::IValue* value = dynamic_cast<GenApi::IValue*>(node);
            if (value == nullptr || !GenApi::IsReadable(node->GetAccessMode()))
                continue;
            try
            {
                value->ToString();
            }
            catch (const Ostrel::Exception& e)
            {
                failed.push_back(std::string(node->GetName().c_str()) + ": " + e.what());
            }
        }
        return failed;
    }

    size_t Readable(GenApi::INodeMap& map)
    {
        GenApi::NodeList_t nodes;
        map.GetNodes(nodes);
        size_t count = 0;
        for (GenApi::INode* node : nodes)
            count += dynamic_cast<GenApi::IValue*>(node) != nullptr && GenApi::IsReadable(node->GetAccessMode()) ? 1 : 0;
        return count;
    }

    class Modules : public SimulatedSystem
    {
      protected:
        int CameraCount() const override { return 1; }
    };

    TEST_F(Modules, EveryReadableFeatureReads)
    {
        InitFirst();
        InterfacePtr iface = system->GetInterfaces().GetByIndex(0);
        camera->BeginAcquisition(); // the stream's statistics are live
        const struct
        {
            const char* name;
            GenApi::INodeMap* map;
            size_t atLeast;
        } maps[] = {
            {"system", &system->GetTLNodeMap(), 15},
            {"interface", &iface->GetTLNodeMap(), 12},
            {"device", &camera->GetTLDeviceNodeMap(), 12},
            {"stream", &camera->GetTLStreamNodeMap(), 20},
            {"camera", &camera->GetNodeMap(), 40},
        };
        for (const auto& m : maps)
        {
            EXPECT_EQ(Unreadable(*m.map), std::vector<std::string>()) << m.name;
            EXPECT_GE(Readable(*m.map), m.atLeast) << m.name << " publishes fewer features than it should";
        }
        camera->EndAcquisition();
    }
} // namespace
