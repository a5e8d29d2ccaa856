#ifndef OSTREL_IMAGE_PIXEL_PIXELLAYOUT_H
#define OSTREL_IMAGE_PIXEL_PIXELLAYOUT_H

// What the samples of a pixel format mean and in which order they lie: the colour model
// (grey, colour-filter mosaic, RGB, YCbCr), the component of each sample in a group of
// pixels (4:2:2 and 4:1:1 formats share chroma across two or four pixels), and the
// packing. Derived once from the pixel-format table; formats the converter cannot read or
// write get Model::Unsupported with the reason.

#include <cstddef>
#include <cstdint>

#include "CameraDefs.h"
#include "PixelFormatTable.h"

namespace Ostrel
{
    namespace Pixel
    {
        enum class Model : uint8_t
        {
            Unsupported,
            Mono,  // one grey sample per pixel (polarised mosaics too: they are read as grey)
            Bayer, // one sample per pixel behind a colour-filter mosaic
            Rgb,   // red, green and blue, perhaps alpha, in some order
            YCbCr, // luma and two colour differences
        };

        enum class Component : uint8_t
        {
            Grey,
            R,
            G,
            B,
            A,
            Y,
            Cb,
            Cr,
        };

        /** How luma and colour differences relate to RGB. */
        enum class YCbCrMatrix : uint8_t
        {
            Full601,    // JPEG (ITU-T T.871): BT.601 weights, every code value used
            Limited601, // ITU-R BT.601: luma 16..235, colour differences 16..240 (at 8 bits)
            Limited709, // ITU-R BT.709 weights, the same limited ranges
        };

        /** Top-left 2 x 2 cell of a Bayer mosaic. */
        enum class BayerPhase : uint8_t
        {
            RG, // R G / G B
            GR, // G R / B G
            GB, // G B / R G
            BG, // B G / G R
        };

        constexpr size_t kMaxGroupSamples = 6;

        struct Layout
        {
            Model model = Model::Unsupported;
            PixelFormatTable::Packing packing = PixelFormatTable::Packing::None;
            unsigned sampleBits = 0;    // significant bits of a sample
            unsigned containerBits = 0; // bits a sample takes in memory (packing None and Planar: 8 or 16)
            unsigned groupPixels = 1;   // pixels that share one group of samples (2 for 4:2:2, 4 for 4:1:1)
            unsigned groupSamples = 1;  // samples in one group
            Component components[kMaxGroupSamples] = {};
            bool hasAlpha = false;
            BayerPhase phase = BayerPhase::RG;
            YCbCrMatrix matrix = YCbCrMatrix::Full601;
            const char* unsupportedBecause = nullptr; // set for Model::Unsupported
        };

        /** The layout of a pixel format; a value outside PixelFormatEnums is unsupported. */
        const Layout& LayoutOf(PixelFormatEnums format);

        /** Bytes of one row of width pixels of a layout (one plane's row for planar formats). */
        size_t RowBytes(const Layout& layout, size_t width);

        /** The largest sample value of a layout. */
        inline uint32_t MaxSample(const Layout& layout)
        {
            return (1u << layout.sampleBits) - 1;
        }
    } // namespace Pixel
} // namespace Ostrel

#endif
