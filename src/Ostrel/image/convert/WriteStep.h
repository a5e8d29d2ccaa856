#ifndef OSTREL_IMAGE_CONVERT_WRITESTEP_H
#define OSTREL_IMAGE_CONVERT_WRITESTEP_H

// The last step of a conversion: a working row into one row of the destination image, in
// its sample order and packing.

#include <cstddef>
#include <cstdint>

#include "image/convert/ReadStep.h"

namespace Ostrel
{
    namespace Convert
    {
        /**
         * Writes the working row `in` (in the destination's model and bit depth) as row y.
         * Sub-sampled YCbCr takes the rounded mean of the chroma of its group's pixels.
         * `scratch` holds at least width * groupSamples samples.
         */
        void WriteRow(const ImageBytes& image, size_t y, const uint16_t* in, uint16_t* scratch);
    } // namespace Convert
} // namespace Ostrel

#endif
