#ifndef OSTREL_IMAGE_CONVERT_WORKROW_H
#define OSTREL_IMAGE_CONVERT_WORKROW_H

// The form a row takes between the steps of a conversion: unpacked 16-bit samples, one
// pixel after the other, in one of three models. Mono rows (grey, or the raw samples of a
// mosaic) have one sample per pixel, RGB rows four (R, G, B, A; A is the largest value when
// the format has no alpha), YCbCr rows three (Y, Cb, Cr, chroma repeated for every pixel of
// a sub-sampled group). Samples keep the bit depth of the format they came from or go to.

#include <cstddef>
#include <cstdint>

#include "image/pixel/PixelLayout.h"

namespace Ostrel
{
    namespace Convert
    {
        struct WorkFormat
        {
            Pixel::Model model = Pixel::Model::Mono; // Mono (Bayer rows too), Rgb or YCbCr
            unsigned bits = 8;
            Pixel::YCbCrMatrix matrix = Pixel::YCbCrMatrix::Full601;
            // A grey destination that holds one colour channel (R8, G12, B16, ...): the index
            // of that channel in an RGB row; -1 for grey proper, which is the luma.
            int channel = -1;
        };

        inline unsigned ChannelsOf(Pixel::Model model)
        {
            return model == Pixel::Model::Rgb ? 4 : model == Pixel::Model::YCbCr ? 3 : 1;
        }

        /** The working form of a layout's rows. */
        inline WorkFormat WorkFormatOf(const Pixel::Layout& layout)
        {
            WorkFormat format;
            format.model = layout.model == Pixel::Model::Bayer ? Pixel::Model::Mono : layout.model;
            format.bits = layout.sampleBits;
            format.matrix = layout.matrix;
            if (layout.model == Pixel::Model::Mono)
                format.channel = layout.components[0] == Pixel::Component::R   ? 0
                                 : layout.components[0] == Pixel::Component::G ? 1
                                 : layout.components[0] == Pixel::Component::B ? 2
                                                                               : -1;
            return format;
        }

        /** A sample of `from` bits at `to` bits: the most significant bits are kept. */
        inline uint16_t ScaleSample(uint32_t value, unsigned from, unsigned to)
        {
            return uint16_t(to >= from ? value << (to - from) : value >> (from - to));
        }
    } // namespace Convert
} // namespace Ostrel

#endif
