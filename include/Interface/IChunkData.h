#ifndef OSTREL_INTERFACE_ICHUNKDATA_H
#define OSTREL_INTERFACE_ICHUNKDATA_H

// The values a camera appended to a frame as chunk data (timestamp, exposure, gain, counters,
// 3-D scan parameters, serial data, on-camera inference), read from the camera's Chunk
// features when the frame arrived. Each getter returns the value of the feature named
// Chunk<Name> in the camera's description.

#include <cstdint>

#include "InferenceBoundingBox.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        struct INodeMap;
    }

    /**
     * A frame's chunk data. Every getter throws Exception (OSTREL_ERR_NOT_AVAILABLE) when the
     * frame did not carry that chunk (it was not enabled with ChunkSelector and ChunkEnable, or
     * the camera has no such chunk), and OSTREL_ERR_PARSING_CHUNK_DATA when the chunk arrived
     * damaged.
     */
    class OSTREL_API IChunkData
    {
      public:
        virtual ~IChunkData() = default;

        /**
         * Reads every Chunk feature of a node map whose chunk ports hold a frame's chunks
         * (features that are not available leave their value absent).
         *
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for a null node map.
         */
        virtual void SetChunks(GenApi::INodeMap* pNodeMap) = 0;

        /** The BlackLevel chunk (feature ChunkBlackLevel). */
        virtual double GetBlackLevel() const = 0;

        /** The FrameID chunk (feature ChunkFrameID). */
        virtual int64_t GetFrameID() const = 0;

        /** The LineStatusAll chunk (feature ChunkLineStatusAll). */
        virtual int64_t GetLineStatusAll() const = 0;

        /** The SerialData chunk's bytes (feature ChunkSerialData), GetSerialDataLength() of them; valid while this object is. */
        virtual const uint8_t* GetSerialData() const = 0;

        /** The CurrentDatarate chunk (feature ChunkCurrentDatarate). */
        virtual int64_t GetCurrentDatarate() const = 0;

        /** The ExposureTime chunk (feature ChunkExposureTime). */
        virtual double GetExposureTime() const = 0;

        /** The SerialReceiveOverflow chunk (feature ChunkSerialReceiveOverflow). */
        virtual bool GetSerialReceiveOverflow() const = 0;

        /** The Timestamp chunk (feature ChunkTimestamp). */
        virtual int64_t GetTimestamp() const = 0;

        /** Whether the camera's chunk mode was on (feature ChunkModeActive). */
        virtual bool GetModeActive() const = 0;

        /** The ExposureEndLineStatusAll chunk (feature ChunkExposureEndLineStatusAll). */
        virtual int64_t GetExposureEndLineStatusAll() const = 0;

        /** The Width chunk (feature ChunkWidth). */
        virtual int64_t GetWidth() const = 0;

        /** The Image chunk (feature ChunkImage). */
        virtual int64_t GetImage() const = 0;

        /** The Height chunk (feature ChunkHeight). */
        virtual int64_t GetHeight() const = 0;

        /** The Gain chunk (feature ChunkGain). */
        virtual double GetGain() const = 0;

        /** The SequencerSetActive chunk (feature ChunkSequencerSetActive). */
        virtual int64_t GetSequencerSetActive() const = 0;

        /** The CompressionRatio chunk (feature ChunkCompressionRatio). */
        virtual double GetCompressionRatio() const = 0;

        /** The CRC chunk (feature ChunkCRC). */
        virtual int64_t GetCRC() const = 0;

        /** The OffsetX chunk (feature ChunkOffsetX). */
        virtual int64_t GetOffsetX() const = 0;

        /** The OffsetY chunk (feature ChunkOffsetY). */
        virtual int64_t GetOffsetY() const = 0;

        /** Whether the chunk ChunkSelector selected was enabled (feature ChunkEnable). */
        virtual bool GetEnable() const = 0;

        /** The CompressionMode chunk (feature ChunkCompressionMode). */
        virtual int64_t GetCompressionMode() const = 0;

        /** The SerialDataLength chunk (feature ChunkSerialDataLength). */
        virtual int64_t GetSerialDataLength() const = 0;

        /** The PartSelector chunk (feature ChunkPartSelector). */
        virtual int64_t GetPartSelector() const = 0;

        /** The PixelDynamicRangeMin chunk (feature ChunkPixelDynamicRangeMin). */
        virtual int64_t GetPixelDynamicRangeMin() const = 0;

        /** The PixelDynamicRangeMax chunk (feature ChunkPixelDynamicRangeMax). */
        virtual int64_t GetPixelDynamicRangeMax() const = 0;

        /** The TimestampLatchValue chunk (feature ChunkTimestampLatchValue). */
        virtual int64_t GetTimestampLatchValue() const = 0;

        /** The CounterValue chunk (feature ChunkCounterValue). */
        virtual int64_t GetCounterValue() const = 0;

        /** The TimerValue chunk (feature ChunkTimerValue). */
        virtual double GetTimerValue() const = 0;

        /** The ScanLineSelector chunk (feature ChunkScanLineSelector). */
        virtual int64_t GetScanLineSelector() const = 0;

        /** The EncoderValue chunk (feature ChunkEncoderValue). */
        virtual int64_t GetEncoderValue() const = 0;

        /** The LinePitch chunk (feature ChunkLinePitch). */
        virtual int64_t GetLinePitch() const = 0;

        /** The TransferBlockID chunk (feature ChunkTransferBlockID). */
        virtual int64_t GetTransferBlockID() const = 0;

        /** The TransferQueueCurrentBlockCount chunk (feature ChunkTransferQueueCurrentBlockCount). */
        virtual int64_t GetTransferQueueCurrentBlockCount() const = 0;

        /** The StreamChannelID chunk (feature ChunkStreamChannelID). */
        virtual int64_t GetStreamChannelID() const = 0;

        /** The Scan3dCoordinateScale chunk (feature ChunkScan3dCoordinateScale). */
        virtual double GetScan3dCoordinateScale() const = 0;

        /** The Scan3dCoordinateOffset chunk (feature ChunkScan3dCoordinateOffset). */
        virtual double GetScan3dCoordinateOffset() const = 0;

        /** The Scan3dInvalidDataFlag chunk (feature ChunkScan3dInvalidDataFlag). */
        virtual bool GetScan3dInvalidDataFlag() const = 0;

        /** The Scan3dInvalidDataValue chunk (feature ChunkScan3dInvalidDataValue). */
        virtual double GetScan3dInvalidDataValue() const = 0;

        /** The Scan3dAxisMin chunk (feature ChunkScan3dAxisMin). */
        virtual double GetScan3dAxisMin() const = 0;

        /** The Scan3dAxisMax chunk (feature ChunkScan3dAxisMax). */
        virtual double GetScan3dAxisMax() const = 0;

        /** The Scan3dTransformValue chunk (feature ChunkScan3dTransformValue). */
        virtual double GetScan3dTransformValue() const = 0;

        /** The Scan3dCoordinateReferenceValue chunk (feature ChunkScan3dCoordinateReferenceValue). */
        virtual double GetScan3dCoordinateReferenceValue() const = 0;

        /** The InferenceFrameId chunk (feature ChunkInferenceFrameId). */
        virtual int64_t GetInferenceFrameId() const = 0;

        /** The InferenceResult chunk (feature ChunkInferenceResult). */
        virtual int64_t GetInferenceResult() const = 0;

        /** The InferenceConfidence chunk (feature ChunkInferenceConfidence). */
        virtual double GetInferenceConfidence() const = 0;

        /** A copy of the inference boxes (feature ChunkInferenceBoundingBoxResult). */
        virtual InferenceBoundingBoxResult GetInferenceBoundingBoxResult() const = 0;

      protected:
        IChunkData() = default;
        IChunkData(const IChunkData&) = default;
        IChunkData& operator=(const IChunkData&) = default;
    };
} // namespace Ostrel

#endif
