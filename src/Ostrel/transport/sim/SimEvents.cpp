/*
 * Maps each SimEvent to its name and EventID through a table indexed by the enum, and builds an
 * event's little-endian data record field by field.
 */
#include "transport/sim/SimEvents.h"

#include <cstring>

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // Kept in SimEvent order because SimEventKindOf indexes it directly without a range
            // check, so an event must be below kSimEventCount.
            const SimEventKind kKinds[kSimEventCount] = {
                {"EventExposureEnd", 0x9004},      {"EventExposureStart", 0x9003}, {"EventFrameStart", 0x9002},
                {"EventFrameEnd", 0x9005},         {"EventAcquisitionStart", 0x9000}, {"EventAcquisitionEnd", 0x9001},
                {"EventTest", 0x9006},             {"EventInference", 0x9007},
            };

            template <class T>
            void Append(std::vector<uint8_t>& data, T value)
            {
                // The supported platforms are little-endian, as the data is.
                uint8_t bytes[sizeof(T)];
                std::memcpy(bytes, &value, sizeof(T));
                data.insert(data.end(), bytes, bytes + sizeof(T));
            }
        } // namespace

        const SimEventKind& SimEventKindOf(SimEvent event)
        {
            return kKinds[event];
        }

        std::vector<uint8_t> SimEventData(SimEvent event, uint64_t frameId, uint64_t timestamp)
        {
            std::vector<uint8_t> data;
            // Frame 7's Inference event holds result 7, confidence 1 − 2 × 0.125 = 0.75, the frame
            // ID and the timestamp: 24 bytes. Test carries only its 8-byte timestamp.
            if (event == kEventInference)
            {
                const SimInference inference = SimInference::ForFrame(frameId);
                Append(data, inference.result);
                Append(data, inference.confidence);
            }
            if (event != kEventTest)
                Append(data, frameId);
            Append(data, timestamp);
            return data;
        }
    } // namespace Transport
} // namespace Ostrel
