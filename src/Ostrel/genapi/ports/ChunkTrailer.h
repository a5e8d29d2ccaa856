#ifndef OSTREL_GENAPI_PORTS_CHUNKTRAILER_H
#define OSTREL_GENAPI_PORTS_CHUNKTRAILER_H

// The GenICam chunk layout of GigE Vision payloads: a payload is a sequence of chunks, each
// its data followed by a tag of the chunk's ID and data length (4 bytes each, big-endian).
// It is read from the end: the last 8 bytes are the tag of the last chunk, whose data comes
// just before, and so on back to the start of the payload, which the first chunk (usually the
// image) begins. A payload whose chunks do not add up to exactly its size is damaged.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrel
{
    namespace GenApi
    {
        struct ChunkSpan
        {
            uint32_t id;
            size_t offset; // of the chunk's data in the payload
            size_t length;
        };

        /** Bytes of a chunk's tag. */
        constexpr size_t kChunkTagBytes = 8;

        /**
         * The chunks of a payload, in payload order.
         *
         * @throws Exception OSTREL_ERR_PARSING_CHUNK_DATA, saying where, when a tag declares more
         *     data than precedes it, when bytes are left over before the first chunk, or when
         *     the payload is empty.
         */
        std::vector<ChunkSpan> ParseChunkTrailer(const uint8_t* payload, size_t size);

        /** Appends one chunk (its data, then its tag) to a payload being built. */
        void AppendChunk(std::vector<uint8_t>& payload, uint32_t id, const void* data, size_t length);

        /** Writes the tag of a chunk of length bytes at `at` (kChunkTagBytes bytes). */
        void WriteChunkTag(uint8_t* at, uint32_t id, uint32_t length);
    } // namespace GenApi
} // namespace Ostrel

#endif
