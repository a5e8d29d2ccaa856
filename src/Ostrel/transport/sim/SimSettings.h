#ifndef OSTREL_TRANSPORT_SIM_SIMSETTINGS_H
#define OSTREL_TRANSPORT_SIM_SIMSETTINGS_H

// Everything a user set of the simulated camera holds: the settings a program configures.

#include <cstdint>

namespace Ostrel
{
    namespace Transport
    {
        /** The triggers, as TriggerSelector numbers them. */
        enum SimTrigger : uint32_t
        {
            kTriggerFrameStart = 0,
            kTriggerAcquisitionStart = 1,
            kTriggerCount = 2,
        };

        struct SimTriggerSettings
        {
            uint32_t mode = 0;   // 0 Off, 1 On
            uint32_t source = 0; // 0 Software, 1 Line0
        };

        /** The part of the (binned) sensor a frame shows. */
        struct SimRegion
        {
            uint32_t width = 0;
            uint32_t height = 0;
            uint32_t offsetX = 0;
            uint32_t offsetY = 0;
            uint32_t binningHorizontal = 1;
            uint32_t binningVertical = 1;

            bool operator==(const SimRegion& other) const
            {
                return width == other.width && height == other.height && offsetX == other.offsetX && offsetY == other.offsetY &&
                       binningHorizontal == other.binningHorizontal && binningVertical == other.binningVertical;
            }
        };

        struct SimSettings
        {
            SimRegion region;
            uint32_t pixelFormat = 0x01080001; // Mono8
            uint32_t testPattern = 0;          // 0 Off, 1 Increment
            uint32_t acquisitionMode = 0;      // 0 Continuous, 1 SingleFrame, 2 MultiFrame
            uint32_t acquisitionFrameCount = 10;
            uint32_t frameRateEnable = 0;
            double frameRate = 30.0;
            uint32_t exposureTimeNs = 10000000;
            uint32_t triggerSelector = kTriggerFrameStart;
            SimTriggerSettings trigger[kTriggerCount];
            double gain = 0.0;
            uint32_t blackLevel = 0; // hundredths of a percent
            double gamma = 1.0;
            uint32_t chunkModeActive = 0;
            uint32_t chunkSelector = 0;
            uint32_t chunkEnabled = 1; // one bit per chunk (SimChunks.h); the image's always set

            /** The factory settings of a sensor: the full sensor, Mono8, no trigger. */
            static SimSettings Factory(uint32_t sensorWidth, uint32_t sensorHeight)
            {
                SimSettings settings;
                settings.region.width = sensorWidth;
                settings.region.height = sensorHeight;
                return settings;
            }
        };
    } // namespace Transport
} // namespace Ostrel

#endif
