#ifndef OSTREL_IMAGE_PIXEL_UNPACKLSB12SIMD_H
#define OSTREL_IMAGE_PIXEL_UNPACKLSB12SIMD_H

// The unpacking cameras' 12-bit "p" formats need most, eight samples from twelve bytes at a
// time with Highway's byte shuffles, for the processor the program runs on.

#include <cstddef>
#include <cstdint>

namespace Ostrel
{
    namespace Pixel
    {
        /**
         * Unpacks the leading samples of a 12-bit PFNC "p" row (the row holds count samples)
         * in groups of eight, reading no byte past the row.
         *
         * @return How many samples it unpacked (a multiple of 8); the caller does the rest.
         */
        size_t UnpackLsb12Vectors(const uint8_t* in, size_t count, uint16_t* out);
    } // namespace Pixel
} // namespace Ostrel

#endif
