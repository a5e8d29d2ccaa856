#ifndef OSTREL_CORE_FIRMWAREIMAGE_H
#define OSTREL_CORE_FIRMWAREIMAGE_H

// The Ostrel firmware file: what the update library sends to a camera and what the camera
// checks before it installs it. Little-endian throughout:
//
//   offset  size  field
//        0     8  magic "OSTRELFW"
//        8     4  format version (1)
//       12    32  target model name, NUL-padded (the camera's DeviceModelName)
//       44    32  firmware version, NUL-padded (what DeviceFirmwareVersion reads once installed)
//       76     4  payload size in bytes
//       80     4  CRC-32 (IEEE 802.3, as zlib computes it) of the payload
//       84     n  payload
//
// A file is whole when its size is exactly the header plus the payload size, and intact when the
// payload's CRC-32 matches. (Compiled into libOstrel for the simulated camera and into
// libOstrelUpdate for the updater.)

#include <cstddef>
#include <cstdint>
#include <string>

namespace Ostrel
{
    namespace Firmware
    {
        constexpr size_t kHeaderSize = 84;
        constexpr size_t kTextField = 32;
        constexpr uint32_t kFormatVersion = 1;
        /** The largest file a camera takes (16 MiB of payload). */
        constexpr size_t kMaxPayload = size_t(16) << 20;

        struct Header
        {
            uint32_t formatVersion = 0;
            std::string model;
            std::string version;
            uint32_t payloadSize = 0;
            uint32_t crc32 = 0;
        };

        /** CRC-32 (IEEE 802.3) of size bytes. */
        uint32_t Crc32(const uint8_t* data, size_t size);

        /**
         * Reads the header of a file of size bytes; false with the problem (not a firmware file,
         * an unknown format version, too short for a header) when it cannot.
         */
        bool ReadHeader(const uint8_t* data, size_t size, Header& header, std::string& problem);

        /**
         * Checks a whole file: its header, its size against the payload size (truncated or with
         * bytes after the end) and the payload's CRC-32. False with the problem when it fails.
         */
        bool Check(const uint8_t* data, size_t size, Header& header, std::string& problem);
    } // namespace Firmware
} // namespace Ostrel

#endif
