#ifndef OSTREL_IMAGE_CODECS_CONTAINERFORMAT_H
#define OSTREL_IMAGE_CODECS_CONTAINERFORMAT_H

// The SDK's own image file (.osi): one or more images of any pixel format, each with its whole
// description, so that loading gives back exactly what was saved. All numbers are little-endian.
//
// File header, 32 bytes:
//     0  magic            8 bytes  89 'O' 'S' 'I' 0D 0A 1A 0A (a text-mode copy breaks it visibly)
//     8  version          u16      1, or 2 when an image keeps its chunk values; a reader
//                                  refuses a version it does not know
//    10  file header size u16      32
//    12  image header size u16     176 (version 2: 192); a later version may append fields,
//                                  which older readers skip
//    14  reserved         u16      0
//    16  image count      u32
//    20  reserved         12 bytes 0
//
// Then, for each image, its header and its data:
//     0  pixel format     32 bytes its name (Mono8, BayerRG12p, ...), NUL-padded: names, unlike
//                                  enumeration values, stay the same across SDK versions
//    32  width, height, offset X, offset Y, padding X, padding Y   u64 each
//    80  transport-layer pixel format                               u64
//    88  its namespace, transport-layer payload type, colour
//        processing, image status                                   i32 each
//   104  frame ID, time stamp, buffer ID, stream index, chunk layout ID   u64 each
//   144  data size        u64      bytes of data that follow the header
//   152  data CRC-32      u32      zlib's CRC-32 of the data
//   156  flags            u32      bit 0: the image is incomplete
//   160  valid payload size u64
//   168  image size       u64      bytes of the pixels proper (rows with padding) at the data's start
//   176  version 2 only:  chunk values size u64, their CRC-32 u32, reserved u32 0
//   176 or 192  data      the image's buffer: rows with padding, then anything the transport
//                         layer put behind them (chunk data)
//   then, version 2 only, the values read from the image's chunks (chunk/ChunkValuesFile.h),
//                         chunk values size bytes; 0 when the image has none

#include <cstddef>
#include <cstdint>

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace Container
        {
            constexpr uint8_t kMagic[8] = {0x89, 'O', 'S', 'I', 0x0D, 0x0A, 0x1A, 0x0A};
            constexpr uint16_t kVersion = 1;
            // Written only when an image keeps chunk values, so that other files stay readable
            // by readers of version 1.
            constexpr uint16_t kVersionWithChunkValues = 2;
            constexpr size_t kFileHeaderSize = 32;
            constexpr size_t kImageHeaderSize = 176;
            constexpr size_t kImageHeaderSizeWithChunkValues = 192;
            constexpr size_t kPixelFormatNameSize = 32;
            constexpr uint32_t kFlagIncomplete = 1;
        } // namespace Container
    } // namespace ImageFiles
} // namespace Ostrel

#endif
