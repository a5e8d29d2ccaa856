#ifndef OSTREL_IMAGE_CHUNK_CHUNKVALUESFILE_H
#define OSTREL_IMAGE_CHUNK_CHUNKVALUESFILE_H

// A frame's chunk values as bytes, so that the SDK's own image file can keep them beside the
// chunk bytes: reading those bytes again needs the camera's description, the values do not.
// Little-endian:
//     0  record count   u32
//     4  the records, one per value the chunk data holds or failed to read:
//          name length u8, the name (without the Chunk prefix), state u8 (1 read, 2 failed),
//          then for state 1: integer i64, real f64, byte count u32 and the bytes;
//          for state 2: message length u32 and the message.
// A reader skips records whose name it does not know (a later SDK may read more chunks).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ChunkData.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        std::vector<uint8_t> EncodeChunkValues(const ChunkData& data);

        /**
         * The chunk data encoded in size bytes at bytes.
         *
         * @throws Exception OSTREL_ERR_PARSING_CHUNK_DATA, saying where, when the bytes end
         *     within a record or a record's state is unknown.
         */
        std::shared_ptr<const ChunkData> DecodeChunkValues(const uint8_t* bytes, size_t size);
    } // namespace ImageInternal
} // namespace Ostrel

#endif
