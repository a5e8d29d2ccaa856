/*
 * Unpacks one image row of any supported layout into 16-bit samples. Mono and Bayer rows go
 * straight to `out`, one sample per pixel. Colour rows go to working pixels: RGB rows take four
 * slots (R, G, B, A), with A filled with the largest value when the format has none. YCbCr rows
 * get the channel count of their model, with luma first and the group's chroma copied to each
 * pixel. Planar rows are read plane by plane. `scratch` holds the unpacked samples before they are
 * reordered, so it must fit a row's samples.
 */
#include "image/convert/ReadStep.h"

#include <cstring>

#include "image/convert/WorkRow.h"
#include "image/pixel/PixelPacking.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            using Pixel::Component;

            /** Where a component goes in a working row of the layout's model; -1 for luma. */
            int Slot(Component c)
            {
                // Cb and Cr share slots 1 and 2 with G and B; Y and anything unlisted give -1.
                switch (c)
                {
                case Component::R:
                    return 0;
                case Component::G:
                    return 1;
                case Component::B:
                    return 2;
                case Component::A:
                    return 3;
                case Component::Cb:
                    return 1;
                case Component::Cr:
                    return 2;
                default:
                    return -1;
                }
            }
        } // namespace

        void ReadRow(const ImageBytes& image, size_t y, uint16_t* scratch, uint16_t* out)
        {
            const Pixel::Layout& layout = *image.layout;
            const size_t width = image.width;
            // Single-sample models need no reordering, so `scratch` is unused.
            if (layout.model == Pixel::Model::Mono || layout.model == Pixel::Model::Bayer)
            {
                Pixel::UnpackRow(layout.packing, image.Row(y), width, layout.containerBits, out);
                return;
            }
            const unsigned channels = ChannelsOf(layout.model);
            if (layout.packing == PixelFormatTable::Packing::Planar)
            {
                // R, G and B planes, one after the other.
                for (unsigned plane = 0; plane < 3; ++plane)
                {
                    // Each plane's row is unpacked as plain samples, whatever the layout's
                    // packing.
                    Pixel::UnpackRow(PixelFormatTable::Packing::None, image.Row(y, plane), width, layout.containerBits, scratch);
                    const int slot = Slot(layout.components[plane]);
                    for (size_t x = 0; x < width; ++x)
                        out[x * 4 + slot] = scratch[x];
                }
                // A planar row carries no alpha plane, so slot 3 always gets the largest value.
                const uint16_t opaque = uint16_t(Pixel::MaxSample(layout));
                for (size_t x = 0; x < width; ++x)
                    out[x * 4 + 3] = opaque;
                return;
            }
            // Example: a group of 2 pixels and 4 samples at width 640 gives 320 groups and 1280
            // samples.
            const size_t groups = width / layout.groupPixels;
            const size_t samples = groups * layout.groupSamples;
            Pixel::UnpackRow(layout.packing, image.Row(y), samples, layout.containerBits, scratch);
            if (layout.model == Pixel::Model::Rgb)
            {
                // Alpha is filled first, only when the format has none; otherwise the loop below
                // writes it.
                if (!layout.hasAlpha)
                {
                    const uint16_t opaque = uint16_t(Pixel::MaxSample(layout));
                    for (size_t x = 0; x < width; ++x)
                        out[x * 4 + 3] = opaque;
                }
                // For BGR, the slots are 2, 1 and 0, so the first sample, blue, lands in px[2].
                const int s0 = Slot(layout.components[0]), s1 = Slot(layout.components[1]),
                          s2 = Slot(layout.components[2]);
                const int s3 = layout.hasAlpha ? Slot(layout.components[3]) : 3;
                // Each pixel's samples start at x * n, one pixel per group.
                const unsigned n = layout.groupSamples;
                for (size_t x = 0; x < width; ++x)
                {
                    const uint16_t* in = scratch + x * n;
                    uint16_t* px = out + x * 4;
                    px[s0] = in[0];
                    px[s1] = in[1];
                    px[s2] = in[2];
                    if (layout.hasAlpha)
                        px[s3] = in[3];
                }
                return;
            }
            // YCbCr: the group's luma samples go to its pixels in order; its chroma to all of
            // them.
            for (size_t g = 0; g < groups; ++g)
            {
                // A group such as Y Cb Y Cr puts its two lumas at px[0] and px[channels], and
                // gives both pixels the same Cb and Cr.
                const uint16_t* in = scratch + g * layout.groupSamples;
                uint16_t* px = out + g * layout.groupPixels * channels;
                // Chroma stays 0 when a group has no Cb or Cr sample.
                uint16_t cb = 0, cr = 0;
                unsigned luma = 0;
                for (unsigned i = 0; i < layout.groupSamples; ++i)
                {
                    switch (layout.components[i])
                    {
                    case Component::Y:
                        px[luma++ * channels] = in[i];
                        break;
                    case Component::Cb:
                        cb = in[i];
                        break;
                    // Any component other than Y or Cb is taken as Cr.
                    default:
                        cr = in[i];
                        break;
                    }
                }
                for (unsigned p = 0; p < layout.groupPixels; ++p)
                {
                    px[p * channels + 1] = cb;
                    px[p * channels + 2] = cr;
                }
            }
        }
    } // namespace Convert
} // namespace Ostrel
