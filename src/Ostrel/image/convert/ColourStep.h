#ifndef OSTREL_IMAGE_CONVERT_COLOURSTEP_H
#define OSTREL_IMAGE_CONVERT_COLOURSTEP_H

// The middle step of a conversion that needs no mosaic: a working row from one model and
// bit depth to another.
//
// The formulas, so that a result can be checked by hand:
// - bit depth: the most significant bits are kept (12 -> 8 bits drops the low four, 8 -> 16
//   bits shifts left by eight);
// - one colour channel (R8, G10, B16, ...) from RGB: that channel;
// - grey from RGB: the BT.601 luma in 14-bit fixed point, (4899 R + 9617 G + 1868 B + 8192)
//   >> 14, at the source's depth (the weights OpenCV uses, so the two agree to the bit);
// - YCbCr: the ITU matrices (JPEG full range, BT.601 and BT.709 limited range), computed in
//   double precision and rounded half up; grey from full-range YCbCr is its luma sample.

#include <cstddef>
#include <cstdint>

#include "image/convert/WorkRow.h"

namespace Ostrel
{
    namespace Convert
    {
        /** Converts width pixels; in and out must not overlap unless the formats are equal. */
        void ConvertColourRow(const WorkFormat& from, const uint16_t* in, const WorkFormat& to, uint16_t* out, size_t width);

        /** The luma of an RGB pixel, as the formula above. */
        inline uint32_t Luma(uint32_t r, uint32_t g, uint32_t b)
        {
            return (r * 4899 + g * 9617 + b * 1868 + 8192) >> 14;
        }
    } // namespace Convert
} // namespace Ostrel

#endif
