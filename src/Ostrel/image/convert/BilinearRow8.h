#ifndef OSTREL_IMAGE_CONVERT_BILINEARROW8_H
#define OSTREL_IMAGE_CONVERT_BILINEARROW8_H

// One row of 8-bit bilinear demosaicing, vectorised with Highway for the processor the program
// runs on (SSE4, AVX2, AVX-512, NEON, ... chosen at run time).

#include <cstddef>
#include <cstdint>

namespace Ostrel
{
    namespace Convert
    {
        /**
         * Demosaics one row. up, mid and down are the rows above, at and below it, each with
         * one readable (mirrored) sample before its first and after its last. greenParity is
         * the parity of the row's green columns. out receives width pixels of `step` (3 or 4)
         * samples, red first unless blueFirst, alpha (step 4) opaque.
         */
        void BilinearRow8(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t width, bool redRow,
                          int greenParity, int step, bool blueFirst, uint8_t* out);
    } // namespace Convert
} // namespace Ostrel

#endif
