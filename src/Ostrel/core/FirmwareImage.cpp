/*
 * Reads and checks the firmware file laid out in FirmwareImage.h. ReadHeader tests the magic, the
 * header size, the format version, the payload cap and the two names, in that order. Check runs
 * ReadHeader first, then compares the file size with header plus payload and the payload's CRC-32
 * with the header's. Each failure returns false with a sentence in problem, and header may already
 * be partly filled when a later test fails.
 */
#include "core/FirmwareImage.h"

#include <array>
#include <cstring>

namespace Ostrel
{
    namespace Firmware
    {
        namespace
        {
            constexpr char kMagic[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'F', 'W'};

            // Entry i is the remainder of byte i after eight shift steps, so that Crc32 can then
            // handle a whole byte per lookup.
            std::array<uint32_t, 256> MakeTable()
            {
                std::array<uint32_t, 256> table{};
                for (uint32_t i = 0; i < 256; ++i)
                {
                    uint32_t c = i;
                    for (int k = 0; k < 8; ++k)
                        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                    table[i] = c;
                }
                return table;
            }

            uint32_t ReadU32(const uint8_t* p)
            {
                // Little-endian: the bytes 01 02 00 00 give 0x0201, that is 513.
                return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            }

            std::string ReadText(const uint8_t* p)
            {
                size_t length = 0;
                // A field with no NUL yields all 32 bytes, and the read never goes past the field.
                while (length < kTextField && p[length] != 0)
                    ++length;
                return std::string(reinterpret_cast<const char*>(p), length);
            }
        } // namespace

        uint32_t Crc32(const uint8_t* data, size_t size)
        {
            // The table is built on the first call only. An empty input gives 0, since the
            // starting value and the final XOR cancel.
            static const std::array<uint32_t, 256> table = MakeTable();
            uint32_t crc = 0xFFFFFFFFu;
            for (size_t i = 0; i < size; ++i)
                crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
            return crc ^ 0xFFFFFFFFu;
        }

        bool ReadHeader(const uint8_t* data, size_t size, Header& header, std::string& problem)
        {
            // The magic is tested before the length, so a foreign file of any size is reported as
            // not firmware, and so is any input shorter than 8 bytes.
            if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
            {
                problem = "not an Ostrel firmware file (it does not start with \"OSTRELFW\")";
                return false;
            }
            if (size < kHeaderSize)
            {
                problem = "the firmware file is truncated: " + std::to_string(size) + " bytes, shorter than its " +
                          std::to_string(kHeaderSize) + "-byte header";
                return false;
            }
            // The fields are read before the version test, so a file with an unknown version still
            // fills header.
            header.formatVersion = ReadU32(data + 8);
            header.model = ReadText(data + 12);
            header.version = ReadText(data + 44);
            header.payloadSize = ReadU32(data + 76);
            header.crc32 = ReadU32(data + 80);
            if (header.formatVersion != kFormatVersion)
            {
                problem = "the firmware file has format version " + std::to_string(header.formatVersion) + "; this software reads version " +
                          std::to_string(kFormatVersion);
                return false;
            }
            // Capping the payload size here also keeps kHeaderSize plus payloadSize in Check from
            // overflowing.
            if (header.payloadSize > kMaxPayload)
            {
                problem = "the firmware file declares " + std::to_string(header.payloadSize) + " bytes of firmware, more than the " +
                          std::to_string(kMaxPayload) + " a camera takes";
                return false;
            }
            if (header.model.empty() || header.version.empty())
            {
                problem = "the firmware file names no target model or no version";
                return false;
            }
            return true;
        }

        bool Check(const uint8_t* data, size_t size, Header& header, std::string& problem)
        {
            if (!ReadHeader(data, size, header, problem))
                return false;
            // A payload of 1000 bytes needs exactly 1084 bytes: 1083 is truncated, and 1090 has 6
            // bytes after the end.
            const size_t expected = kHeaderSize + header.payloadSize;
            if (size < expected)
            {
                problem = "the firmware file is truncated: " + std::to_string(size) + " of " + std::to_string(expected) + " bytes";
                return false;
            }
            if (size > expected)
            {
                problem = "the firmware file has " + std::to_string(size - expected) + " bytes after its declared end";
                return false;
            }
            // The CRC covers only the payload, not the header.
            if (Crc32(data + kHeaderSize, header.payloadSize) != header.crc32)
            {
                problem = "the firmware file is corrupt: the checksum of its " + std::to_string(header.payloadSize) +
                          " bytes of firmware does not match its header";
                return false;
            }
            return true;
        }
    } // namespace Firmware
} // namespace Ostrel
