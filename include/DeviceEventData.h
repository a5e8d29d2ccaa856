#ifndef OSTREL_DEVICEEVENTDATA_H
#define OSTREL_DEVICEEVENTDATA_H

// The records that describe the payloads of two device events, as a device event handler
// receives them (EventHandler::GetEventPayloadData). A payload starts with its record, in the
// layout below (little-endian, packed as declared); the device may send more after it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "OstrelPlatform.h"

namespace Ostrel
{
    /** The payload of an inference event: the class a frame was given. 16 bytes. */
    struct DeviceEventInferenceData
    {
        /** The inference result (the class). Bytes 0 to 3. */
        uint32_t result;
        /** How sure the camera is of it. Bytes 4 to 7. */
        float confidence;
        /** The frame the inference belongs to. Bytes 8 to 15. */
        uint64_t frameID;

        /** A record with every field 0. */
        DeviceEventInferenceData() : result(0), confidence(0.0f), frameID(0) {}

#ifndef SWIG
        /**
         * Reads the record from the start of a payload.
         *
         * @return False (and the record unchanged) when the payload is shorter than the record.
         */
        bool Decode(const void* payload, size_t size)
        {
            if (payload == nullptr || size < 16)
                return false;
            const unsigned char* bytes = static_cast<const unsigned char*>(payload);
            std::memcpy(&result, bytes, 4);
            std::memcpy(&confidence, bytes + 4, 4);
            std::memcpy(&frameID, bytes + 8, 8);
            return true;
        }
#endif
    };

    /** The payload of an exposure end event: the frame whose exposure ended. 8 bytes. */
    struct DeviceEventExposureEndData
    {
        /** The frame whose exposure ended. Bytes 0 to 7. */
        uint64_t frameID;

        /** A record with every field 0. */
        DeviceEventExposureEndData() : frameID(0) {}

#ifndef SWIG
        /**
         * Reads the record from the start of a payload.
         *
         * @return False (and the record unchanged) when the payload is shorter than the record.
         */
        bool Decode(const void* payload, size_t size)
        {
            if (payload == nullptr || size < 8)
                return false;
            std::memcpy(&frameID, payload, 8);
            return true;
        }
#endif
    };
} // namespace Ostrel

#endif
