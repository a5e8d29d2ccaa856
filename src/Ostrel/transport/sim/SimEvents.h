#ifndef OSTREL_TRANSPORT_SIM_SIMEVENTS_H
#define OSTREL_TRANSPORT_SIM_SIMEVENTS_H

// The device events of the simulated camera, in EventSelector's order, with the identifiers
// their ports have in the description (SimCamera.xml), and the layout of their data.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel
{
    namespace Transport
    {
        enum SimEvent : uint32_t
        {
            kEventExposureEnd, // first: the one event every camera's enumeration of events knows
            kEventExposureStart,
            kEventFrameStart,
            kEventFrameEnd,
            kEventAcquisitionStart,
            kEventAcquisitionEnd,
            kEventTest,
            kEventInference,
            kSimEventCount,
        };

        struct SimEventKind
        {
            const char* name; // as handlers receive it: "EventExposureEnd"
            uint64_t id;      // the EventID of its port
        };

        const SimEventKind& SimEventKindOf(SimEvent event);

        /**
         * What a simulated frame's inference finds: a class and a confidence that follow from
         * the frame ID, so that a program can check what it received.
         */
        struct SimInference
        {
            uint32_t result;
            float confidence;
            static SimInference ForFrame(uint64_t frameId)
            {
                return SimInference{uint32_t(frameId % 10), 1.0f - float(frameId % 5) * 0.125f};
            }
        };

        /**
         * An event's data, little-endian: FrameID (8) then Timestamp (8) for the acquisition and
         * frame events; Timestamp alone for Test; for Inference the record Result (4),
         * Confidence (4, float), FrameID (8), then Timestamp (8).
         */
        std::vector<uint8_t> SimEventData(SimEvent event, uint64_t frameId, uint64_t timestamp);
    } // namespace Transport
} // namespace Ostrel

#endif
