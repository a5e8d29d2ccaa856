#ifndef OSTREL_IMAGE_UTILITY_STEREO_H
#define OSTREL_IMAGE_UTILITY_STEREO_H

#include <cstdint>

#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * Stereo processing: depth images, distances and point clouds from disparity images.
     */
    class OSTREL_API ImageUtilityStereo
    {
      public:
        /** Depths beyond this many millimetres are treated as invalid. */
        static uint16_t maxDepthThresholdInMm;

        /** Depths beyond this many metres are treated as invalid. */
        static uint16_t maxDepthThresholdInMeter;
    };
} // namespace Ostrel

#endif
