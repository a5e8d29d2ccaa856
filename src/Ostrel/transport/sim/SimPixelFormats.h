#ifndef OSTREL_TRANSPORT_SIM_SIMPIXELFORMATS_H
#define OSTREL_TRANSPORT_SIM_SIMPIXELFORMATS_H

// The pixel formats the simulated camera sends and how its frame generator lays each out.

#include <cstddef>
#include <cstdint>

#include "CameraDefs.h"

namespace Ostrel
{
    namespace Transport
    {
        /** How the samples of a format lie in memory. */
        enum class SimLayout
        {
            Bits8,    // one byte per sample (mono, Bayer, polarised)
            Bits16,   // two bytes per sample, little-endian, the low `bits` bits used
            Packed10, // PFNC "p" packing: 4 samples in 5 bytes, least significant bit first
            Packed12, // PFNC "p" packing: 2 samples in 3 bytes, least significant bit first
            RGB8,     // R, G, B bytes per pixel
            BGR8,     // B, G, R bytes per pixel
            YCbCr422, // Y0 Cb Y1 Cr per pair of pixels
        };

        struct SimPixelFormat
        {
            const char* name;
            uint32_t pfnc; // the PixelFormat entry's value
            PixelFormatEnums format;
            unsigned bits; // per sample
            SimLayout layout;
        };

        /** The formats, in the order of the PixelFormat enumeration. */
        const SimPixelFormat* SimPixelFormatsBegin();
        const SimPixelFormat* SimPixelFormatsEnd();

        /** The format with a PFNC code, or null. */
        const SimPixelFormat* FindSimPixelFormat(uint32_t pfnc);

        /** The bytes of a frame of width x height pixels (width a multiple of 4). */
        size_t SimFrameBytes(const SimPixelFormat& format, size_t width, size_t height);
    } // namespace Transport
} // namespace Ostrel

#endif
