#ifndef OSTREL_IMAGE_IMAGELAYOUT_H
#define OSTREL_IMAGE_IMAGELAYOUT_H

// How many bytes an image of a given size and pixel format takes, and what its samples can
// hold, derived from the pixel-format table. Every product is checked, so a width or
// height from outside (a caller, a device) cannot wrap a size around.

#include <cstddef>

#include "CameraDefs.h"
#include "OstrelDefs.h"
#include "PixelFormatTable.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        /** The byte layout of an image. */
        struct ImageLayout
        {
            size_t stride = 0;    // bytes from one row to the next, row padding included
            size_t imageSize = 0; // stride * height + paddingY
        };

        /**
         * The layout of an image: rows start on a byte boundary, each ceil(width * bits / 8)
         * bytes plus paddingX.
         *
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for a value outside PixelFormatEnums,
         *     or a size too large to address.
         */
        ImageLayout ComputeLayout(
            size_t width, size_t height, size_t paddingX, size_t paddingY, PixelFormatEnums pixelFormat);

        /** Whether a pixel format is a member of PixelFormatEnums (UNKNOWN_PIXELFORMAT included). */
        bool IsPixelFormat(PixelFormatEnums pixelFormat);

        /** Whether a payload is compressed, by its pixel format or its payload type. */
        bool IsCompressedPayload(PixelFormatEnums pixelFormat, TLPayloadType payloadType);

        /** The image payload type that a transport layer's payload type stands for. */
        ImagePayloadType ToImagePayloadType(TLPayloadType payloadType);

        /** The largest value a sample of the format can hold. */
        double AbsoluteMax(PixelFormatEnums pixelFormat);

        /** The smallest value a sample of the format can hold. */
        double AbsoluteMin(PixelFormatEnums pixelFormat);
    } // namespace ImageInternal
} // namespace Ostrel

#endif
