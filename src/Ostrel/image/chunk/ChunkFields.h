#ifndef OSTREL_IMAGE_CHUNK_CHUNKFIELDS_H
#define OSTREL_IMAGE_CHUNK_CHUNKFIELDS_H

// The values chunk data holds, in the order IChunkData declares its getters: each is read from
// the feature Chunk<name> of the camera's description, as a value of its kind:
//   Integer  IInteger (or an enumeration's integer value, or a boolean as 0 or 1)
//   Float    IFloat (or an integer)
//   Boolean  IBoolean (or an integer, true when not 0)
//   Bytes    IRegister: its bytes
//   Boxes    IRegister: an inference result (InferenceBoundingBox.h)
// X(name, kind) for each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ChunkData.h"

#define OSTREL_CHUNK_FIELDS(X) \
    X(BlackLevel, Float) \
    X(FrameID, Integer) \
    X(LineStatusAll, Integer) \
    X(SerialData, Bytes) \
    X(CurrentDatarate, Integer) \
    X(ExposureTime, Float) \
    X(SerialReceiveOverflow, Boolean) \
    X(Timestamp, Integer) \
    X(ModeActive, Boolean) \
    X(ExposureEndLineStatusAll, Integer) \
    X(Width, Integer) \
    X(Image, Integer) \
    X(Height, Integer) \
    X(Gain, Float) \
    X(SequencerSetActive, Integer) \
    X(CompressionRatio, Float) \
    X(CRC, Integer) \
    X(OffsetX, Integer) \
    X(OffsetY, Integer) \
    X(Enable, Boolean) \
    X(CompressionMode, Integer) \
    X(SerialDataLength, Integer) \
    X(PartSelector, Integer) \
    X(PixelDynamicRangeMin, Integer) \
    X(PixelDynamicRangeMax, Integer) \
    X(TimestampLatchValue, Integer) \
    X(CounterValue, Integer) \
    X(TimerValue, Float) \
    X(ScanLineSelector, Integer) \
    X(EncoderValue, Integer) \
    X(LinePitch, Integer) \
    X(TransferBlockID, Integer) \
    X(TransferQueueCurrentBlockCount, Integer) \
    X(StreamChannelID, Integer) \
    X(Scan3dCoordinateScale, Float) \
    X(Scan3dCoordinateOffset, Float) \
    X(Scan3dInvalidDataFlag, Boolean) \
    X(Scan3dInvalidDataValue, Float) \
    X(Scan3dAxisMin, Float) \
    X(Scan3dAxisMax, Float) \
    X(Scan3dTransformValue, Float) \
    X(Scan3dCoordinateReferenceValue, Float) \
    X(InferenceFrameId, Integer) \
    X(InferenceResult, Integer) \
    X(InferenceConfidence, Float) \
    X(InferenceBoundingBoxResult, Boxes) \

namespace Ostrel
{
    namespace ChunkFields
    {
        enum class Kind : uint8_t
        {
            Integer,
            Float,
            Boolean,
            Bytes,
            Boxes,
        };

        enum Field : uint8_t
        {
#define OSTREL_CHUNK_FIELD_ENUM(name, kind) name,
            OSTREL_CHUNK_FIELDS(OSTREL_CHUNK_FIELD_ENUM)
#undef OSTREL_CHUNK_FIELD_ENUM
                kCount
        };

        struct FieldInfo
        {
            const char* name; // without the Chunk prefix
            Kind kind;
        };

        /** Name and kind of a field. */
        const FieldInfo& InfoOf(Field field);

        /** The field named name (without the Chunk prefix), or kCount. */
        Field FieldNamed(const std::string& name);
    } // namespace ChunkFields

    /** What one frame's chunk data holds. */
    struct ChunkData::Values
    {
        struct Value
        {
            bool present = false;
            std::string error; // set when the chunk arrived but could not be read
            int64_t integer = 0;
            double real = 0.0;
            std::vector<uint8_t> bytes; // Bytes and Boxes: as the camera sent them
        };
        Value values[ChunkFields::kCount];
        InferenceBoundingBoxResult boxes; // parsed from the Boxes value
    };
} // namespace Ostrel

#endif
