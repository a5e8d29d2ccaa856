/*
 * Parses and builds the chunk trailer layout. ParseChunkTrailer walks backward from the payload's
 * end, reading one 8-byte big-endian tag at a time. It throws with the location whenever the tags
 * fail to tile the payload. AppendChunk and WriteChunkTag write the same layout, so a payload
 * built with AppendChunk parses back to its chunks in order.
 */
#include "genapi/ports/ChunkTrailer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "OstrelException.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace
        {
            uint32_t BigEndian32(const uint8_t* at)
            {
                // Bytes 00 00 01 02 give 258.
                return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
            }

            [[noreturn]] void Damaged(const std::string& why)
            {
                OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, ("The chunk data of the payload is damaged: " + why).c_str());
            }

            std::string Hex(uint32_t id)
            {
                char text[16];
                // Always "0x" plus eight uppercase hex digits: 10 characters and the terminator
                // fit in 16.
                std::snprintf(text, sizeof text, "0x%08X", id);
                return text;
            }
        } // namespace

        std::vector<ChunkSpan> ParseChunkTrailer(const uint8_t* payload, size_t size)
        {
            if (payload == nullptr || size == 0)
                Damaged("the payload is empty, so it holds no chunk");
            std::vector<ChunkSpan> chunks;
            size_t end = size;
            // The loop ends normally only when the chunks cover the payload down to byte 0.
            // Example: size 20, last tag length 4 at bytes 12..19, data 8..11. The next tag is
            // length 0 at bytes 0..7, with data at offset 0.
            while (end > 0)
            {
                if (end < kChunkTagBytes)
                    Damaged(std::to_string(end) + " bytes at the start of the payload belong to no chunk (a chunk's tag takes " +
                            std::to_string(kChunkTagBytes) + ")");
                const uint8_t* tag = payload + end - kChunkTagBytes;
                const uint32_t id = BigEndian32(tag);
                const uint32_t length = BigEndian32(tag + 4);
                const size_t before = end - kChunkTagBytes;
                // Checking against the bytes before the tag keeps before - length from
                // underflowing.
                if (length > before)
                    Damaged("chunk " + Hex(id) + " ending at byte " + std::to_string(end) + " declares " + std::to_string(length) +
                            " bytes of data, but only " + std::to_string(before) + " precede its tag (a truncated or corrupted payload)");
                chunks.push_back(ChunkSpan{id, before - length, length});
                end = before - length;
            }
            // Chunks are found last first, so reversing gives payload order: in the example,
            // {offset 0, length 0} then {offset 8, length 4}.
            std::reverse(chunks.begin(), chunks.end());
            return chunks;
        }

        void WriteChunkTag(uint8_t* at, uint32_t id, uint32_t length)
        {
            for (int i = 0; i < 4; ++i)
            {
                at[i] = uint8_t(id >> (24 - 8 * i));
                at[4 + i] = uint8_t(length >> (24 - 8 * i));
            }
        }

        void AppendChunk(std::vector<uint8_t>& payload, uint32_t id, const void* data, size_t length)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            payload.insert(payload.end(), bytes, bytes + length);
            // resize adds zero bytes that WriteChunkTag then overwrites with the tag.
            payload.resize(payload.size() + kChunkTagBytes);
            WriteChunkTag(payload.data() + payload.size() - kChunkTagBytes, id, uint32_t(length));
        }
    } // namespace GenApi
} // namespace Ostrel
