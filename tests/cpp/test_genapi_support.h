#ifndef OSTREL_TESTS_TEST_GENAPI_SUPPORT_H
#define OSTREL_TESTS_TEST_GENAPI_SUPPORT_H

// Shared by the GenICam engine tests: where the test descriptions live, how to list a folder
// of them, and a fixture that loads one into a standalone node map over an in-memory port.
// The general test helpers of test_support.h come with it.

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OstrelGenApi/GenApi.h"
#include "OstrelGenApi/MemoryPort.h"
#include "test_support.h"

namespace genapi_test
{
    using namespace Ostrel::GenApi;
    using Ostrel::GenICam::gcstring;
    using Ostrel::GenICam::gcstring_vector;
    using namespace ostrel_test;

    inline std::string DataPath(const std::string& file)
    {
        return std::string(OSTREL_TEST_DATA_DIR) + "/genicam/" + file;
    }

    // The paths of the .xml files directly in dir, sorted; none when dir cannot be read.
    inline std::vector<std::string> XmlFilesIn(const std::string& dir)
    {
        std::vector<std::string> files;
        if (DIR* d = opendir(dir.c_str()))
        {
            while (dirent* entry = readdir(d))
            {
                const std::string name = entry->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                    files.push_back(dir + "/" + name);
            }
            closedir(d);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Real devices' descriptions are test inputs kept outside the repository: the folder named
    // by OSTREL_SHARED_XML_DIR, else ../shared/genicam-xml beside the checkout. A clone on its
    // own has neither, and the tests that need them skip.
    inline std::string SharedXmlDir()
    {
        const char* configured = std::getenv("OSTREL_SHARED_XML_DIR");
        if (configured != nullptr && *configured != '\0')
            return configured;
        return std::string(OSTREL_SOURCE_DIR) + "/../shared/genicam-xml";
    }

    inline std::vector<std::string> SharedXmlFiles()
    {
        return XmlFilesIn(SharedXmlDir());
    }

    constexpr const char* kNoSharedXml = "set OSTREL_SHARED_XML_DIR to a folder of real GenICam device descriptions";

// Skips the current test when the real devices' descriptions are not there.
#define SKIP_WITHOUT_SHARED_XML()                       \
    if (::genapi_test::SharedXmlFiles().empty())        \
    GTEST_SKIP() << ::genapi_test::kNoSharedXml

    class NodeMapFixture : public ::testing::Test
    {
      protected:
        void Load(const std::string& file, size_t memory = 0x100)
        {
            port.reset(new MemoryPort(memory));
            nodeMap.LoadXMLFromFile(gcstring(DataPath(file).c_str()));
            ASSERT_TRUE(nodeMap.Connect(port.get(), "Device"));
        }

        void Poke(int64_t address, std::initializer_list<uint8_t> bytes)
        {
            std::vector<uint8_t> b(bytes);
            port->Write(b.data(), address, static_cast<int64_t>(b.size()));
            nodeMap.InvalidateNodes();
        }

        std::vector<uint8_t> Peek(int64_t address, int64_t length)
        {
            std::vector<uint8_t> b(static_cast<size_t>(length));
            port->Read(b.data(), address, length);
            return b;
        }

        template <class T>
        T* Get(const char* name)
        {
            T* node = dynamic_cast<T*>(nodeMap.GetNode(name));
            EXPECT_NE(node, nullptr) << name;
            return node;
        }

        NodeMap nodeMap;
        std::unique_ptr<MemoryPort> port;
    };
} // namespace genapi_test

#endif
