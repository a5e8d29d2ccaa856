#ifndef OSTREL_TRANSPORT_SIM_SIMPIXELFORMATS_H
#define OSTREL_TRANSPORT_SIM_SIMPIXELFORMATS_H

// The pixel formats the simulated camera sends. The camera keeps only their names
// (SimPixelFormats.txt); codes, bits and packing are the SDK's pixel-format table's, and the
// sample layout is the one the converter reads (image/pixel/), so that a frame and an image
// created in the same format are alike byte for byte.

#include <cstddef>
#include <cstdint>

#include "CameraDefs.h"
#include "PixelFormatTable.h"
#include "image/pixel/PixelLayout.h"

namespace Ostrel
{
    namespace Transport
    {
        /** The formats, in the order of the PixelFormat enumeration. */
        const PixelFormatEnums* SimPixelFormatsBegin();
        const PixelFormatEnums* SimPixelFormatsEnd();

        /** The format the camera sends under a PFNC code, or UNKNOWN_PIXELFORMAT. */
        PixelFormatEnums FindSimPixelFormat(uint32_t code);

        /** The format the camera sends under a name, or UNKNOWN_PIXELFORMAT. */
        PixelFormatEnums FindSimPixelFormat(const char* name);

        /** The code the camera reports for a format: the table's. */
        inline uint32_t SimPixelFormatCode(PixelFormatEnums format)
        {
            return PixelFormatTable::Lookup(format).code;
        }

        /** The bytes of a frame of width x height pixels. */
        size_t SimFrameBytes(PixelFormatEnums format, size_t width, size_t height);
    } // namespace Transport
} // namespace Ostrel

#endif
