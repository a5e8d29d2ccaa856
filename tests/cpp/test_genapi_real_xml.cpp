// Every real device description in the shared folder loads into a standalone node map; every
// node is reachable by name, categories and enumeration entries resolve, and every node that
// needs no port reads to a value or a clean Ostrel::Exception.

#include <chrono>
#include <string>

#include "test_genapi_support.h"

using namespace genapi_test;

namespace
{
    // Reads whatever the node offers; a failure must be an Ostrel::Exception.
    void Exercise(INode* node, size_t& values, size_t& refusals)
    {
        // Runs one query and counts the outcome: a return adds to values, an Ostrel::Exception
        // adds to refusals. Any other exception type is not caught here, so it leaves Exercise and
        // the test framework reports it as a failure.
        auto attempt = [&](auto f) {
            try
            {
                f();
                ++values;
            }
            catch (const Ostrel::Exception&)
            {
                ++refusals;
            }
        };
        // These five queries run for every node whatever its kind, so each node adds at least five
        // to values plus refusals.
        attempt([&] { node->GetAccessMode(); });
        attempt([&] { node->GetVisibility(); });
        attempt([&] { node->GetDisplayName(); });
        attempt([&] { node->GetCachingMode(); });
        attempt([&] {
            gcstring_vector names;
            node->GetPropertyNames(names);
        });
        // Each cast that succeeds adds its own queries, so one node can be queried through more
        // than one interface.
        if (IValue* v = dynamic_cast<IValue*>(node))
            attempt([&] { v->ToString(); });
        if (IInteger* i = dynamic_cast<IInteger*>(node))
        {
            attempt([&] { i->GetMin(); });
            attempt([&] { i->GetMax(); });
            attempt([&] { i->GetInc(); });
        }
        if (IFloat* f = dynamic_cast<IFloat*>(node))
        {
            attempt([&] { f->GetMin(); });
            attempt([&] { f->GetMax(); });
        }
        if (IEnumeration* e = dynamic_cast<IEnumeration*>(node))
        {
            NodeList_t entries;
            // Listing the entries is not wrapped in attempt, so a throw here fails the test
            // instead of counting as a refusal.
            e->GetEntries(entries);
            for (size_t k = 0; k < entries.size(); ++k)
            {
                CEnumEntryPtr entry(entries[k]);
                // In a void helper a failed ASSERT returns from Exercise only, which skips the
                // rest of this node and leaves the file loop running.
                ASSERT_TRUE(entry.IsValid()) << node->GetName();
                // Looking an entry up by its symbolic name must give back the same entry object
                // that the list held.
                EXPECT_EQ(e->GetEntryByName(entry->GetSymbolic()), dynamic_cast<IEnumEntry*>(entries[k]))
                    << node->GetName() << " " << entry->GetSymbolic();
            }
            attempt([&] {
                gcstring_vector symbolics;
                e->GetSymbolics(symbolics);
            });
        }
        if (ICategory* c = dynamic_cast<ICategory*>(node))
        {
            FeatureList_t features;
            // Like the entry list, listing features is not wrapped, so a failure here is not
            // counted as a refusal.
            c->GetFeatures(features);
            for (size_t k = 0; k < features.size(); ++k)
                EXPECT_NE(features[k], nullptr) << node->GetName();
        }
    }

    TEST(RealDeviceXml, EveryNodeLoadsResolvesAndReadsOrRefusesCleanly)
    {
        SKIP_WITHOUT_SHARED_XML();
        const std::vector<std::string> files = SharedXmlFiles();
        for (const std::string& file : files)
        {
            SCOPED_TRACE(file);
            // A fresh node map for each file, so no nodes from one description carry over into the
            // next.
            NodeMap nodeMap;
            // The clock starts before loading, so the 30-second limit covers loading, the walk
            // over every node and the store to the bag.
            const auto start = std::chrono::steady_clock::now();
            ASSERT_NO_THROW(nodeMap.LoadXMLFromFile(gcstring(file.c_str())));
            NodeList_t nodes;
            nodeMap.GetNodes(nodes);
            ASSERT_GT(nodes.size(), 10u);
            EXPECT_EQ(nodes.size(), nodeMap.GetNumNodes());
            ASSERT_NE(nodeMap.GetNode("Root"), nullptr);
            size_t values = 0, refusals = 0;
            for (size_t k = 0; k < nodes.size(); ++k)
            {
                INode* node = nodes[k];
                // Every listed node must be found again under its own name, which also means no
                // two nodes share a name.
                EXPECT_EQ(nodeMap.GetNode(node->GetName()), node) << node->GetName();
                Exercise(node, values, refusals);
            }
            // A file with 100 nodes gets at least 500 attempts, and this requires only that more
            // than 100 of them answer with a value.
            EXPECT_GT(values, nodes.size()) << "most descriptive queries answer";
            // Storing settings without a device stores nothing, and says so without failing.
            CFeatureBag bag;
            EXPECT_NO_THROW(bag.StoreToBag(nodeMap._Ptr));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 30.0) << "loading and walking must not take ages";
        }
    }

    // Facts about the descriptions that the EMVA reference GenApi reports the same way.
    TEST(RealDeviceXml, AgreesWithTheReferenceWithoutADevice)
    {
        SKIP_WITHOUT_SHARED_XML();
        struct Fact
        {
            const char* file;
            const char* node;
            EAccessMode access;
            const char* text; // ToString when readable, else null
        };
        // Each row gives a file in the shared folder, a node in it, the access mode expected
        // without a device, and the expected text where the node is readable.
        const Fact facts[] = {
            {"Basler-acA1920-25gm.xml", "Root", RO, "Root"},
            {"Basler-acA1920-25gm.xml", "AnalogControls", RO, "Analog Controls"},
            {"Basler-acA1920-25gm.xml", "Width", NI, nullptr},
            {"Basler-acA1920-25gm.xml", "TLParamsLocked", RW, "0"},
            {"Basler-acA1920-25gm.xml", "ChunkTimestamp", NA, nullptr},
            {"Basler-acA1920-25gm.xml", "ChunkData", RO, "Chunk Data"},
            {"AVT_Mako_G125B.xml", "TriggerSelector", NI, nullptr},
            {"Euresys_Coaxlink_TLDevice.xml", "EventNotificationAll", NI, nullptr},
        };
        for (const Fact& f : facts)
        {
            NodeMap nodeMap;
            // The file is reloaded into a new map for every row, and the load is not guarded, so a
            // missing file throws and fails the test.
            nodeMap.LoadXMLFromFile(gcstring((SharedXmlDir() + "/" + f.file).c_str()));
            INode* node = nodeMap.GetNode(f.node);
            ASSERT_NE(node, nullptr) << f.file << " " << f.node;
            EXPECT_EQ(node->GetAccessMode(), f.access) << f.file << " " << f.node;
            // Only readable rows carry text; the NI and NA rows stop after the access-mode check.
            if (f.text != nullptr)
                EXPECT_EQ(CValuePtr(node)->ToString(), f.text) << f.file << " " << f.node;
        }
    }
} // namespace
