#ifndef OSTREL_TESTS_TEST_ZIP_SUPPORT_H
#define OSTREL_TESTS_TEST_ZIP_SUPPORT_H

// Zip archives made by hand for the tests that load zipped descriptions, so that unzipping is
// checked against the format itself rather than against the library that reads it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel_test
{
    inline uint32_t Crc32(const std::string& data)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : data)
        {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    inline void Put16(std::string& out, uint32_t v)
    {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    }

    inline void Put32(std::string& out, uint32_t v)
    {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    }

    // A zip archive of uncompressed ("stored") files, laid out by hand so that the test
    // checks the engine's unzipping against the format itself.
    inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::string out, central;
        for (const auto& f : files)
        {
            const uint32_t offset = static_cast<uint32_t>(out.size());
            const uint32_t crc = Crc32(f.second);
            const uint32_t size = static_cast<uint32_t>(f.second.size());
            Put32(out, 0x04034b50);
            Put16(out, 20);
            Put16(out, 0);
            Put16(out, 0); // stored
            Put32(out, 0); // time, date
            Put32(out, crc);
            Put32(out, size);
            Put32(out, size);
            Put16(out, static_cast<uint32_t>(f.first.size()));
            Put16(out, 0);
            out += f.first;
            out += f.second;
            Put32(central, 0x02014b50);
            Put16(central, 20);
            Put16(central, 20);
            Put16(central, 0);
            Put16(central, 0);
            Put32(central, 0);
            Put32(central, crc);
            Put32(central, size);
            Put32(central, size);
            Put16(central, static_cast<uint32_t>(f.first.size()));
            Put16(central, 0);
            Put16(central, 0);
            Put16(central, 0);
            Put16(central, 0);
            Put32(central, 0);
            Put32(central, offset);
            central += f.first;
        }
        const uint32_t centralOffset = static_cast<uint32_t>(out.size());
        out += central;
        Put32(out, 0x06054b50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<uint32_t>(files.size()));
        Put16(out, static_cast<uint32_t>(files.size()));
        Put32(out, static_cast<uint32_t>(central.size()));
        Put32(out, centralOffset);
        Put16(out, 0);
        return out;
    }
} // namespace ostrel_test

#endif
