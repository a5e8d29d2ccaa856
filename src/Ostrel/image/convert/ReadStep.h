#ifndef OSTREL_IMAGE_CONVERT_READSTEP_H
#define OSTREL_IMAGE_CONVERT_READSTEP_H

// The first step of a conversion: one row of a source image, in its packing and sample
// order, into a working row.

#include <cstddef>
#include <cstdint>

#include "image/pixel/PixelLayout.h"

namespace Ostrel
{
    namespace Convert
    {
        /** Where the bytes of an image lie. */
        struct ImageBytes
        {
            uint8_t* data = nullptr;
            size_t width = 0;
            size_t height = 0;
            size_t stride = 0; // bytes from one row to the next (of one plane, for planar formats)
            const Pixel::Layout* layout = nullptr;

            /** The first byte of a row of plane `plane` (0 unless the format is planar). */
            uint8_t* Row(size_t y, unsigned plane = 0) const
            {
                return data + (size_t(plane) * height + y) * stride;
            }
        };

        /**
         * Reads row y into `out` (width * ChannelsOf(model) samples). `scratch` holds at least
         * width * groupSamples samples.
         */
        void ReadRow(const ImageBytes& image, size_t y, uint16_t* scratch, uint16_t* out);
    } // namespace Convert
} // namespace Ostrel

#endif
