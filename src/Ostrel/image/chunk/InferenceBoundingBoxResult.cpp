/*
 * Parses the byte form of an inference result into a list of boxes. The input is a 4-byte header
 * (version, box size, box count) followed by count boxes of box-size bytes each, all
 * little-endian. The constructor validates the header against the length before touching any box,
 * then decodes each box by its type. It stores the result only after every box has parsed, and the
 * getters expose the version, the box size and the boxes by index.
 */
#include "InferenceBoundingBox.h"

#include <cstring>
#include <string>

#include "OstrelException.h"

namespace Ostrel
{
    namespace
    {
        constexpr size_t kHeaderBytes = 4;
        constexpr int kVersion = 1;
        constexpr int kBoxBytes = 20;  // of version 1
        // classId, type, confidence and the largest shape, the five int16 of a rotated rectangle,
        // together fill bytes 0 to 17 of a box.
        constexpr int kBoxFields = 18; // the bytes of a box this SDK reads

        int16_t Int16At(const uint8_t* at)
        {
            // Assembled little-endian and then taken as signed, so the bytes FF FF give -1.
            return int16_t(uint16_t(at[0]) | uint16_t(at[1]) << 8);
        }

        float FloatAt(const uint8_t* at)
        {
            const uint32_t bits = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
            float value;
            // memcpy reinterprets the assembled bits as a float.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }

        [[noreturn]] void Damaged(const std::string& why)
        {
            OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, ("The inference result is damaged: " + why).c_str());
        }
    } // namespace

    // An empty result: version 0, no boxes, and the version 1 box size.
    InferenceBoundingBoxResult::InferenceBoundingBoxResult() : m_version(0), m_boxSize(kBoxBytes) {}

    InferenceBoundingBoxResult::InferenceBoundingBoxResult(const uint8_t* data, int64_t lengthInBytes)
        : m_version(0), m_boxSize(kBoxBytes)
    {
        if (lengthInBytes < 0)
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, ("An inference result cannot be " + std::to_string(lengthInBytes) + " bytes long.").c_str());
        // Zero bytes mean no result rather than a damaged one, and data may then be null.
        if (lengthInBytes == 0)
            return;
        if (data == nullptr)
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The bytes of the inference result are a null pointer, but their length is not 0.");
        const size_t length = size_t(lengthInBytes);
        if (length < kHeaderBytes)
            Damaged(std::to_string(length) + " bytes are too few for its " + std::to_string(kHeaderBytes) + "-byte header");
        const int8_t version = int8_t(data[0]);
        // Read as a signed byte, so a box size above 127 comes out negative and fails the check
        // below.
        const int8_t boxSize = int8_t(data[1]);
        const int16_t count = Int16At(data + 2);
        // Only versions below 1 are rejected; later versions are read with the version 1 box
        // fields.
        if (version < kVersion)
            Damaged("version " + std::to_string(version) + " is unknown");
        if (boxSize < kBoxFields)
            Damaged("its boxes of " + std::to_string(boxSize) + " bytes are too small for their " + std::to_string(kBoxFields) + " bytes of fields");
        if (count < 0)
            Damaged("it declares " + std::to_string(count) + " boxes");
        // Worked example: 2 boxes of 20 bytes need 40 bytes after the header, so 44 bytes in all.
        // Since count is at most 32767 and boxSize at most 127, the product cannot overflow.
        if (size_t(count) * size_t(boxSize) > length - kHeaderBytes)
            Damaged("it declares " + std::to_string(count) + " boxes of " + std::to_string(boxSize) + " bytes, but holds only " +
                    std::to_string(length - kHeaderBytes) + " bytes after its header");
        std::vector<InferenceBoundingBox> boxes(static_cast<size_t>(count));
        for (int16_t i = 0; i < count; ++i)
        {
            // Boxes lie boxSize bytes apart, so any bytes a box has beyond the 18 read here are
            // skipped.
            const uint8_t* at = data + kHeaderBytes + size_t(i) * size_t(boxSize);
            InferenceBoundingBox& box = boxes[size_t(i)];
            box.classId = Int16At(at);
            const int16_t type = Int16At(at + 2);
            box.confidence = FloatAt(at + 4);
            const uint8_t* shape = at + 8;
            // Only the shape fields of the box's own type are written here.
            switch (type)
            {
            case INFERENCE_BOX_TYPE_RECTANGLE:
                box.rect.topLeftXCoord = Int16At(shape);
                box.rect.topLeftYCoord = Int16At(shape + 2);
                box.rect.bottomRightXCoord = Int16At(shape + 4);
                box.rect.bottomRightYCoord = Int16At(shape + 6);
                break;
            case INFERENCE_BOX_TYPE_CIRCLE:
                box.circle.centerXCoord = Int16At(shape);
                box.circle.centerYCoord = Int16At(shape + 2);
                box.circle.radius = Int16At(shape + 4);
                break;
            case INFERENCE_BOX_TYPE_ROTATED_RECTANGLE:
                box.rotatedRect.topLeftXCoord = Int16At(shape);
                box.rotatedRect.topLeftYCoord = Int16At(shape + 2);
                box.rotatedRect.bottomRightXCoord = Int16At(shape + 4);
                box.rotatedRect.bottomRightYCoord = Int16At(shape + 6);
                box.rotatedRect.rotationAngle = Int16At(shape + 8);
                break;
            default:
                Damaged("box " + std::to_string(i) + " has the unknown type " + std::to_string(type));
            }
            box.boxType = InferenceBoxType(type);
        }
        // The members change only after every box has parsed.
        m_version = version;
        m_boxSize = boxSize;
        m_boxes = std::move(boxes);
    }

    InferenceBoundingBoxResult::InferenceBoundingBoxResult(const InferenceBoundingBoxResult& other) = default;
    InferenceBoundingBoxResult& InferenceBoundingBoxResult::operator=(const InferenceBoundingBoxResult& other) = default;
    InferenceBoundingBoxResult::~InferenceBoundingBoxResult() = default;

    int8_t InferenceBoundingBoxResult::GetVersion() const
    {
        return m_version;
    }

    int16_t InferenceBoundingBoxResult::GetBoxCount() const
    {
        // Fits in int16 because the count came from an int16 header field.
        return int16_t(m_boxes.size());
    }

    int8_t InferenceBoundingBoxResult::GetBoxSize() const
    {
        return m_boxSize;
    }

    InferenceBoundingBox InferenceBoundingBoxResult::GetBoxAt(uint16_t index) const
    {
        if (index >= m_boxes.size())
            OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("The inference result holds " + std::to_string(m_boxes.size()) + " boxes; there is no box " +
                                                    std::to_string(index) + ".")
                                                       .c_str());
        return m_boxes[index];
    }
} // namespace Ostrel
