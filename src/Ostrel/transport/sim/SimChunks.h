#ifndef OSTREL_TRANSPORT_SIM_SIMCHUNKS_H
#define OSTREL_TRANSPORT_SIM_SIMCHUNKS_H

// The chunk data the simulated camera appends to a frame when ChunkModeActive is on: the image
// is the first chunk, each enabled chunk follows, every one tagged with its ChunkID and length
// (the GenICam chunk layout of GigE Vision, read from the end). The chunks' data is
// little-endian, in the layout of the camera's description (SimCamera.xml, ChunkDataControl).

#include <cstddef>
#include <cstdint>

namespace Ostrel
{
    namespace Transport
    {
        /** The chunks, as ChunkSelector numbers them. */
        enum SimChunk : uint32_t
        {
            kChunkImage,
            kChunkTimestamp,
            kChunkFrameID,
            kChunkExposureTime,
            kChunkGain,
            kChunkBlackLevel,
            kChunkWidth,
            kChunkHeight,
            kChunkOffsetX,
            kChunkOffsetY,
            kChunkPixelFormat,
            kChunkCounterValue,
            kChunkInferenceFrameId,
            kChunkInferenceResult,
            kChunkInferenceConfidence,
            kChunkInferenceBoundingBoxResult,
            kSimChunkCount
        };

        /** The image chunk is always sent while chunk mode is on. */
        constexpr uint32_t kSimImageChunkMask = 1u << kChunkImage;

        struct SimChunkKind
        {
            const char* name; // as ChunkSelector names it
            uint32_t id;      // its ChunkID
            uint32_t length;  // bytes of its data (the image's: the frame's)
        };

        const SimChunkKind& SimChunkKindOf(SimChunk chunk);

        /** What the camera knew of a frame when it made it. */
        struct SimChunkValues
        {
            uint64_t timestamp = 0;
            uint64_t frameId = 0;
            double exposureTimeUs = 0.0;
            double gainDb = 0.0;
            double blackLevelPercent = 0.0;
            uint32_t width = 0;
            uint32_t height = 0;
            uint32_t offsetX = 0;
            uint32_t offsetY = 0;
            uint32_t pixelFormat = 0; // its code
            uint64_t counterValue = 0;
        };

        /**
         * The boxes of a frame's inference, a number that follows from the frame ID so that a
         * program can check what it received: frame n has n mod 4 boxes; box i has type i mod 3
         * (rectangle, circle, rotated rectangle), class (n + i) mod 10, confidence
         * 0.5 + 0.125 i, and its shape at x = 16 (i + 1), y = 8 (i + 1): a rectangle to
         * (x + 64, y + 48), a circle of radius 20 + i, a rotated rectangle to (x + 64, y + 48)
         * turned by 15 i degrees.
         */
        constexpr uint32_t kSimMaxInferenceBoxes = 3;

        /** Bytes the chunks after the image take (their data and tags, the image's tag included). */
        size_t SimChunkTrailerBytes(uint32_t enabledMask);

        /**
         * Writes the image's tag and the enabled chunks behind the imageBytes bytes of the image
         * at frame, as far as capacity allows.
         *
         * @return The bytes of the frame written in all (image included).
         */
        size_t WriteSimChunks(uint8_t* frame, size_t capacity, size_t imageBytes, uint32_t enabledMask, const SimChunkValues& values);
    } // namespace Transport
} // namespace Ostrel

#endif
