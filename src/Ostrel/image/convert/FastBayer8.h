#ifndef OSTREL_IMAGE_CONVERT_FASTBAYER8_H
#define OSTREL_IMAGE_CONVERT_FASTBAYER8_H

// The conversion cameras use most, 8-bit Bayer to 8-bit RGB, BGR, RGBa or BGRa with bilinear
// interpolation, done in one pass from the source rows into the destination: no 16-bit
// mosaic and no working rows in between. It computes exactly what the general path's
// bilinear kernel does (mirrored borders included).

#include "CameraDefs.h"
#include "image/convert/ReadStep.h"

namespace Ostrel
{
    namespace Convert
    {
        /** Converts src into dst when the pair is one the fast path serves; false otherwise. */
        bool RunFastBayer8(const ImageBytes& src, const ImageBytes& dst, ColorProcessingAlgorithm algorithm, unsigned threads);
    } // namespace Convert
} // namespace Ostrel

#endif
