#ifndef OSTREL_IMAGE_CONVERT_CONVERTGRAPH_H
#define OSTREL_IMAGE_CONVERT_CONVERTGRAPH_H

// A conversion as a small graph of row steps: read (unpack) -> demosaic or colour
// conversion -> write (pack). The rows are shared out among threads in bands; a mosaic is
// first read whole (its kernels look at the rows around each row), then demosaiced.

#include <cstddef>
#include <cstdint>
#include <string>

#include "CameraDefs.h"
#include "image/convert/ReadStep.h"

namespace Ostrel
{
    namespace Convert
    {
        /**
         * Refuses a conversion that cannot be done, with OSTREL_ERR_NOT_IMPLEMENTED (a format
         * the converter does not read or write, a pair without a meaning) or
         * OSTREL_ERR_INVALID_PARAMETER (no demosaicing algorithm for a mosaic), naming both
         * formats, why, and what is supported.
         */
        void CheckConversion(PixelFormatEnums from, PixelFormatEnums to, ColorProcessingAlgorithm algorithm);

        /** Refuses an image whose width does not fill the format's pixel groups (4:2:2, 4:1:1). */
        void CheckWidth(PixelFormatEnums format, size_t width);

        /**
         * Converts src into dst (same width and height; checked formats). A lookup table, when
         * given, maps every sample of the source (2^bits entries) before the colour step.
         */
        void RunConversion(const ImageBytes& src, const ImageBytes& dst, ColorProcessingAlgorithm algorithm,
                           unsigned threads, const uint16_t* lut);

        /** The text naming what the converter supports, for messages. */
        const char* SupportedFormatsText();
    } // namespace Convert
} // namespace Ostrel

#endif
