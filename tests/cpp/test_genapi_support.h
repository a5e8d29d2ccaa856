#ifndef OSTREL_TESTS_TEST_GENAPI_SUPPORT_H
#define OSTREL_TESTS_TEST_GENAPI_SUPPORT_H

// Shared by the GenICam engine tests: where the test descriptions live, how to list a folder
// of them, and a fixture that loads one into a standalone node map over an in-memory port.
// The general test helpers of test_support.h come with it.

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OstrelGenApi/GenApi.h"
#include "genapi/MemoryPort.h"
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
