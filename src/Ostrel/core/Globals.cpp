#include "ImageUtilityStereo.h"
#include "OstrelTypes.h"

namespace Ostrel
{
    const uint64_t EVENT_TIMEOUT_NONE = 0;
    const uint64_t EVENT_TIMEOUT_INFINITE = UINT64_MAX;

    // Stereo cameras of this class see at most a few tens of metres; farther depths are noise.
    uint16_t ImageUtilityStereo::maxDepthThresholdInMm = 20000;
    uint16_t ImageUtilityStereo::maxDepthThresholdInMeter = 20;
} // namespace Ostrel
