#ifndef OSTREL_INFERENCEBOUNDINGBOX_H
#define OSTREL_INFERENCEBOUNDINGBOX_H

// The bounding boxes of an on-camera inference network, as a camera sends them in its
// inference chunk: plain records for the three shapes, and the parsed result that holds them.
//
// The bytes of a result (little-endian):
//     0  version     int8   1
//     1  box size    int8   bytes of one box, 20 for version 1 (later versions may append fields)
//     2  box count   int16
//     4  the boxes, box size bytes each:
//          0  class ID     int16
//          2  box type     int16   an InferenceBoxType
//          4  confidence   float32
//          8  the shape's coordinates, int16 each: a rectangle's top left x, y and bottom right
//             x, y; a circle's centre x, y and radius; a rotated rectangle's top left x, y,
//             bottom right x, y and rotation angle (degrees)
// A result may be followed by padding up to the length of the chunk that holds it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "InferenceDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /** An axis-aligned rectangle, in pixels. */
    struct InferenceBoxRect
    {
        int16_t topLeftXCoord;
        int16_t topLeftYCoord;
        int16_t bottomRightXCoord;
        int16_t bottomRightYCoord;

        InferenceBoxRect() : topLeftXCoord(0), topLeftYCoord(0), bottomRightXCoord(0), bottomRightYCoord(0) {}
    };

    /** A circle, in pixels. */
    struct InferenceBoxCircle
    {
        int16_t centerXCoord;
        int16_t centerYCoord;
        int16_t radius;

        InferenceBoxCircle() : centerXCoord(0), centerYCoord(0), radius(0) {}
    };

    /** A rectangle turned by rotationAngle degrees about its centre. */
    struct InferenceBoxRotatedRect
    {
        int16_t topLeftXCoord;
        int16_t topLeftYCoord;
        int16_t bottomRightXCoord;
        int16_t bottomRightYCoord;
        int16_t rotationAngle;

        InferenceBoxRotatedRect()
            : topLeftXCoord(0), topLeftYCoord(0), bottomRightXCoord(0), bottomRightYCoord(0), rotationAngle(0)
        {
        }
    };

    /** One detected object: its class, how sure the network is, and where it is. */
    struct InferenceBoundingBox
    {
        /** Which of rect, circle and rotatedRect is meaningful. */
        InferenceBoxType boxType;
        int16_t classId;
        float confidence;
        InferenceBoxRect rect;
        InferenceBoxCircle circle;
        InferenceBoxRotatedRect rotatedRect;

        InferenceBoundingBox() : boxType(INFERENCE_BOX_TYPE_RECTANGLE), classId(0), confidence(0.0f) {}
    };

    /** The boxes of one frame's inference, parsed from the bytes laid out above. */
    class OSTREL_API InferenceBoundingBoxResult
    {
      public:
        /** A result without boxes (version 0). */
        InferenceBoundingBoxResult();

        /**
         * Parses a result.
         *
         * @param data The bytes; may be null only when lengthInBytes is 0 (an empty result).
         * @param lengthInBytes Their number.
         * @throws Exception OSTREL_ERR_PARSING_CHUNK_DATA when the bytes are not a whole result
         *     (too short for its header or its boxes, a negative count, a box too small for
         *     its fields, an unknown box type); OSTREL_ERR_INVALID_PARAMETER for a null buffer
         *     or a negative length.
         */
        InferenceBoundingBoxResult(const uint8_t* data, int64_t lengthInBytes);

        InferenceBoundingBoxResult(const InferenceBoundingBoxResult& other);
        InferenceBoundingBoxResult& operator=(const InferenceBoundingBoxResult& other);
        ~InferenceBoundingBoxResult();

        /** The version of the layout the camera sent. */
        int8_t GetVersion() const;

        /** The number of boxes. */
        int16_t GetBoxCount() const;

        /** The bytes of one box as the camera sent it. */
        int8_t GetBoxSize() const;

        /**
         * A copy of a box.
         *
         * @throws Exception OSTREL_ERR_INVALID_INDEX for an index from GetBoxCount() on.
         */
        InferenceBoundingBox GetBoxAt(uint16_t index) const;

      private:
        int8_t m_version;
        int8_t m_boxSize;
        std::vector<InferenceBoundingBox> m_boxes;
    };
} // namespace Ostrel

#endif
