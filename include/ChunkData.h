/*
 * Declares ChunkData, whose chunk values live in a Values record held through a unique_ptr.
 * SetChunks is handed a node map, and each Get method returns one value. Copying copies the
 * record, so the copy needs nothing of the image it came from.
 */
#ifndef OSTREL_CHUNKDATA_H
#define OSTREL_CHUNKDATA_H

// The SDK's chunk data: the values of one frame, a plain copyable object. An image from a
// camera holds one (IImage::GetChunkData); ChunkData(other) keeps a copy that lives on after
// the image is gone.

#include <memory>

#include "Interface/IChunkData.h"

namespace Ostrel
{
    class OSTREL_API ChunkData : public IChunkData
    {
      public:
        /** Chunk data without any value. */
        ChunkData();
        // Written out because the unique_ptr member cannot be copied by implicit copy operations.
        // The destructor is declared here and defined where Values is complete, which unique_ptr
        // needs in order to delete it.
        ChunkData(const ChunkData& other);
        ChunkData& operator=(const ChunkData& other);
        ~ChunkData() override;

        void SetChunks(GenApi::INodeMap* pNodeMap) override;
        double GetBlackLevel() const override;
        int64_t GetFrameID() const override;
        int64_t GetLineStatusAll() const override;
        const uint8_t* GetSerialData() const override;
        int64_t GetCurrentDatarate() const override;
        double GetExposureTime() const override;
        bool GetSerialReceiveOverflow() const override;
        int64_t GetTimestamp() const override;
        bool GetModeActive() const override;
        int64_t GetExposureEndLineStatusAll() const override;
        int64_t GetWidth() const override;
        int64_t GetImage() const override;
        int64_t GetHeight() const override;
        double GetGain() const override;
        int64_t GetSequencerSetActive() const override;
        double GetCompressionRatio() const override;
        int64_t GetCRC() const override;
        int64_t GetOffsetX() const override;
        int64_t GetOffsetY() const override;
        bool GetEnable() const override;
        int64_t GetCompressionMode() const override;
        int64_t GetSerialDataLength() const override;
        int64_t GetPartSelector() const override;
        int64_t GetPixelDynamicRangeMin() const override;
        int64_t GetPixelDynamicRangeMax() const override;
        int64_t GetTimestampLatchValue() const override;
        int64_t GetCounterValue() const override;
        double GetTimerValue() const override;
        int64_t GetScanLineSelector() const override;
        int64_t GetEncoderValue() const override;
        int64_t GetLinePitch() const override;
        int64_t GetTransferBlockID() const override;
        int64_t GetTransferQueueCurrentBlockCount() const override;
        int64_t GetStreamChannelID() const override;
        double GetScan3dCoordinateScale() const override;
        double GetScan3dCoordinateOffset() const override;
        bool GetScan3dInvalidDataFlag() const override;
        double GetScan3dInvalidDataValue() const override;
        double GetScan3dAxisMin() const override;
        double GetScan3dAxisMax() const override;
        double GetScan3dTransformValue() const override;
        double GetScan3dCoordinateReferenceValue() const override;
        int64_t GetInferenceFrameId() const override;
        int64_t GetInferenceResult() const override;
        double GetInferenceConfidence() const override;
        // The only getter that returns a structure, by value, rather than a number, a flag or a
        // pointer.
        InferenceBoundingBoxResult GetInferenceBoundingBoxResult() const override;

#ifndef SWIG
        // Only declared in this header, so code outside the SDK sees just its name. Both GetValues
        // overloads dereference m_values without a check, so they need it to hold a record.
        struct Values;
        /** The values themselves, for the SDK's own code (saving them with an image). */
        const Values& GetValues() const { return *m_values; }
        Values& GetValues() { return *m_values; }
#endif

      private:
        std::unique_ptr<Values> m_values;
    };
} // namespace Ostrel

#endif
