/*
 * Builds the chunk trailer that follows a simulated frame's image. A fixed table gives each chunk
 * its ID and data length. PutChunk encodes one chunk's value little-endian from the SimChunkValues
 * the camera recorded. WriteSimChunks assembles the image's tag plus every enabled chunk in a
 * separate vector, then copies it behind the image. SimChunkTrailerBytes sizes the same trailer
 * from the table alone, so the table's lengths and PutChunk's output must agree. The bounding-box
 * chunk follows from the frame ID only and has one size whatever its box count.
 */
#include "transport/sim/SimChunks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "genapi/ports/ChunkTrailer.h"
#include "transport/sim/SimEvents.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // Each box record is padded to this size whatever its shape needs: 8 bytes of class,
            // type and confidence, plus 6 for a circle, 8 for a rectangle or 10 for a rotated
            // rectangle.
            constexpr uint32_t kBoxBytes = 20;
            // A 4-byte header (version, box size, count) and room for the most boxes, so the chunk
            // takes 4 + 3 × 20 = 64 bytes for every frame.
            constexpr uint32_t kBoxesBytes = 4 + kSimMaxInferenceBoxes * kBoxBytes;

            // Indexed by SimChunk, so the entries must stay in the enum's order. Each length is
            // what PutChunk writes for that chunk. The image's 0 is not used for its size, because
            // its data is the frame itself.
            const SimChunkKind kChunks[] = {
                {"Image", 0x4F534300, 0},
                {"Timestamp", 0x4F534301, 8},
                {"FrameID", 0x4F534302, 8},
                {"ExposureTime", 0x4F534303, 8},
                {"Gain", 0x4F534304, 8},
                {"BlackLevel", 0x4F534305, 8},
                {"Width", 0x4F534306, 4},
                {"Height", 0x4F534307, 4},
                {"OffsetX", 0x4F534308, 4},
                {"OffsetY", 0x4F534309, 4},
                {"PixelFormat", 0x4F53430A, 4},
                {"CounterValue", 0x4F53430B, 8},
                {"InferenceFrameId", 0x4F53430C, 8},
                {"InferenceResult", 0x4F53430D, 4},
                {"InferenceConfidence", 0x4F53430E, 4},
                {"InferenceBoundingBoxResult", 0x4F53430F, kBoxesBytes},
            };
            static_assert(sizeof(kChunks) / sizeof(kChunks[0]) == kSimChunkCount, "one kind per chunk");

            // Writes the low `bytes` bytes of value, least significant first, and drops the bits
            // above them; Put(out, 0x0102, 2) appends 02 01.
            void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes)
            {
                for (size_t i = 0; i < bytes; ++i)
                    out.push_back(uint8_t(value >> (8 * i)));
            }

            void PutDouble(std::vector<uint8_t>& out, double value)
            {
                uint64_t bits;
                // memcpy takes the double's bit pattern without breaking aliasing rules; Put then
                // lays those bits out little-endian.
                std::memcpy(&bits, &value, sizeof bits);
                Put(out, bits, 8);
            }

            void PutFloat(std::vector<uint8_t>& out, float value)
            {
                uint32_t bits;
                // As in PutDouble, for the 4-byte float the confidences use.
                std::memcpy(&bits, &value, sizeof bits);
                Put(out, bits, 4);
            }

            void PutBoxes(std::vector<uint8_t>& out, uint64_t frameId)
            {
                // For frame 6 this gives 6 mod 4 = 2 boxes; box 1 is then a circle of class 7 with
                // confidence 0.625 at (32, 16) and radius 21.
                const uint32_t count = uint32_t(frameId % (kSimMaxInferenceBoxes + 1));
                // Remembered so that the whole chunk can be padded to kBoxesBytes at the end.
                const size_t start = out.size();
                Put(out, 1, 1);         // version
                Put(out, kBoxBytes, 1); // box size
                Put(out, count, 2);
                for (uint32_t i = 0; i < count; ++i)
                {
                    const uint32_t type = i % 3;
                    const int16_t x = int16_t(16 * (i + 1)), y = int16_t(8 * (i + 1));
                    // Start of this box, so it can be padded to kBoxBytes whatever its shape
                    // wrote.
                    const size_t box = out.size();
                    Put(out, (frameId + i) % 10, 2);
                    Put(out, type, 2);
                    PutFloat(out, 0.5f + 0.125f * float(i));
                    if (type == 1)
                    {
                        Put(out, uint16_t(x), 2);
                        Put(out, uint16_t(y), 2);
                        Put(out, 20 + i, 2);
                    }
                    else
                    {
                        Put(out, uint16_t(x), 2);
                        Put(out, uint16_t(y), 2);
                        Put(out, uint16_t(x + 64), 2);
                        Put(out, uint16_t(y + 48), 2);
                        if (type == 2)
                            Put(out, 15 * i, 2);
                    }
                    // Zero-fills the unused tail of the record, so a circle's 14 bytes become 20.
                    out.resize(box + kBoxBytes, 0);
                }
                // Unused box slots are zeros; frame 4 has no boxes and still takes 64 bytes.
                out.resize(start + kBoxesBytes, 0);
            }

            void PutChunk(std::vector<uint8_t>& out, SimChunk chunk, const SimChunkValues& v)
            {
                switch (chunk)
                {
                // The image's data is the frame itself, and kSimChunkCount names no chunk, so
                // neither writes anything here.
                case kChunkImage:
                case kSimChunkCount:
                    break;
                case kChunkTimestamp:
                    Put(out, v.timestamp, 8);
                    break;
                case kChunkFrameID:
                    Put(out, v.frameId, 8);
                    break;
                case kChunkExposureTime:
                    PutDouble(out, v.exposureTimeUs);
                    break;
                case kChunkGain:
                    PutDouble(out, v.gainDb);
                    break;
                case kChunkBlackLevel:
                    PutDouble(out, v.blackLevelPercent);
                    break;
                case kChunkWidth:
                    Put(out, v.width, 4);
                    break;
                case kChunkHeight:
                    Put(out, v.height, 4);
                    break;
                case kChunkOffsetX:
                    Put(out, v.offsetX, 4);
                    break;
                case kChunkOffsetY:
                    Put(out, v.offsetY, 4);
                    break;
                case kChunkPixelFormat:
                    Put(out, v.pixelFormat, 4);
                    break;
                case kChunkCounterValue:
                    Put(out, v.counterValue, 8);
                    break;
                case kChunkInferenceFrameId:
                    Put(out, v.frameId, 8);
                    break;
                case kChunkInferenceResult:
                    // Inference chunks use SimInference::ForFrame, as the Inference event does, so
                    // chunk and event report the same result for a frame.
                    Put(out, SimInference::ForFrame(v.frameId).result, 4);
                    break;
                case kChunkInferenceConfidence:
                    PutFloat(out, SimInference::ForFrame(v.frameId).confidence);
                    break;
                case kChunkInferenceBoundingBoxResult:
                    PutBoxes(out, v.frameId);
                    break;
                }
            }
        } // namespace

        const SimChunkKind& SimChunkKindOf(SimChunk chunk)
        {
            // A chunk out of range falls back to the image's kind rather than reading past the
            // table.
            return kChunks[chunk < kSimChunkCount ? chunk : kChunkImage];
        }

        size_t SimChunkTrailerBytes(uint32_t enabledMask)
        {
            // The loop starts after the image, so the image bit of the mask never changes the
            // result. With Timestamp and FrameID enabled it is three tags plus 16 bytes.
            size_t bytes = GenApi::kChunkTagBytes; // the image's tag
            for (uint32_t c = kChunkImage + 1; c < kSimChunkCount; ++c)
                if (enabledMask & (1u << c))
                    bytes += kChunks[c].length + GenApi::kChunkTagBytes;
            return bytes;
        }

        size_t WriteSimChunks(uint8_t* frame, size_t capacity, size_t imageBytes, uint32_t enabledMask, const SimChunkValues& values)
        {
            std::vector<uint8_t> trailer;
            trailer.reserve(SimChunkTrailerBytes(enabledMask));
            trailer.resize(GenApi::kChunkTagBytes);
            // The image's tag goes first, right behind the image bytes, with the image's length as
            // its data length.
            GenApi::WriteChunkTag(trailer.data(), kChunks[kChunkImage].id, uint32_t(imageBytes));
            for (uint32_t c = kChunkImage + 1; c < kSimChunkCount; ++c)
            {
                if ((enabledMask & (1u << c)) == 0)
                    continue;
                // Each chunk is encoded into its own vector so AppendChunk can add it with its ID
                // and length.
                std::vector<uint8_t> data;
                PutChunk(data, SimChunk(c), values);
                GenApi::AppendChunk(trailer, kChunks[c].id, data.data(), data.size());
            }
            // An image that already fills the buffer leaves no room for any trailer; the frame is
            // reported as capacity bytes.
            if (imageBytes >= capacity)
                return capacity;
            // Otherwise the trailer is cut at the end of the buffer. With capacity 1000, a
            // 960-byte image and a 64-byte trailer, 40 bytes are copied and 1000 is returned.
            const size_t written = std::min(trailer.size(), capacity - imageBytes);
            std::memcpy(frame + imageBytes, trailer.data(), written);
            return imageBytes + written;
        }
    } // namespace Transport
} // namespace Ostrel
