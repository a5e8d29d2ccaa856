/*
 * Turns one working row back into destination bytes by choosing a path from the layout. Mono and
 * mosaic rows are packed as they are. Planar RGB is gathered into scratch one plane at a time.
 * Unpacked interleaved RGB is written straight into the image. Every other layout is first
 * gathered into scratch in its component order and then packed once at the end. Slot maps each
 * component of the layout to its position in the working pixel, so one mapping serves both RGB and
 * YCbCr rows. Only whole groups are written: width / groupPixels of them.
 */
#include "image/convert/WriteStep.h"

#include "image/convert/WorkRow.h"
#include "image/pixel/PixelPacking.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            using Pixel::Component;

            // The index of a component in a working pixel: R and Y share 0, G and Cb share 1, B
            // and Cr share 2, and A is 3. Grey falls to the default, 0.
            int Slot(Component c)
            {
                switch (c)
                {
                case Component::R:
                case Component::Y:
                    return 0;
                case Component::G:
                case Component::Cb:
                    return 1;
                case Component::B:
                case Component::Cr:
                    return 2;
                case Component::A:
                    return 3;
                default:
                    return 0;
                }
            }

            /** Interleaved RGB samples of whole bytes, N (3 or 4) per pixel, from RGBA working pixels. */
            template <unsigned N, typename T>
            void WriteInterleaved(const uint16_t* in, size_t width, const int* slots, T* out)
            {
                // The input stride is 4 because RGB working pixels carry alpha; with N of 3 the
                // alpha slot is not read. T(...) keeps the low bits, so the working samples must
                // already be at the container's depth.
                for (size_t x = 0; x < width; ++x)
                    for (unsigned i = 0; i < N; ++i)
                        out[x * N + i] = T(in[x * 4 + slots[i]]);
            }
        } // namespace

        void WriteRow(const ImageBytes& image, size_t y, const uint16_t* in, uint16_t* scratch)
        {
            const Pixel::Layout& layout = *image.layout;
            const size_t width = image.width;
            // Mono and Bayer working rows already hold one sample per pixel in destination order,
            // so they only need packing.
            if (layout.model == Pixel::Model::Mono || layout.model == Pixel::Model::Bayer)
            {
                Pixel::PackRow(layout.packing, in, width, layout.containerBits, image.Row(y));
                return;
            }
            const unsigned channels = ChannelsOf(layout.model);
            // Layouts admit planar only for RGB with one-pixel groups. Each plane therefore takes
            // one channel of the 4-sample working pixel and is written with Packing::None through
            // Row(y, plane).
            if (layout.packing == PixelFormatTable::Packing::Planar)
            {
                for (unsigned plane = 0; plane < 3; ++plane)
                {
                    const int slot = Slot(layout.components[plane]);
                    for (size_t x = 0; x < width; ++x)
                        scratch[x] = in[x * 4 + slot];
                    Pixel::PackRow(PixelFormatTable::Packing::None, scratch, width, layout.containerBits, image.Row(y, plane));
                }
                return;
            }
            // A trailing partial group is dropped: a 4:2:2 row of width 641 writes 320 groups.
            const size_t groups = width / layout.groupPixels;
            const unsigned n = layout.groupSamples;
            if (layout.model == Pixel::Model::Rgb && layout.packing == PixelFormatTable::Packing::None)
            {
                // The common destinations (RGB8, BGRa8, RGB16, ...) straight into the row.
                const int slots[4] = {Slot(layout.components[0]), Slot(layout.components[1]), Slot(layout.components[2]),
                                      Slot(layout.components[3])};
                uint8_t* row = image.Row(y);
                if (layout.containerBits == 8)
                    n == 3 ? WriteInterleaved<3>(in, width, slots, row) : WriteInterleaved<4>(in, width, slots, row);
                else
                {
                    // Unpacked containers are 8 or 16 bits, so here they are 16 and are written as
                    // 16-bit samples in host byte order.
                    uint16_t* samples = reinterpret_cast<uint16_t*>(row);
                    n == 3 ? WriteInterleaved<3>(in, width, slots, samples) : WriteInterleaved<4>(in, width, slots, samples);
                }
                return;
            }
            // Single-pixel groups that are not unpacked RGB (packed RGB, or 4:4:4 YCbCr) are
            // reordered into scratch. They use the working row's own stride: 4 for RGB, 3 for
            // YCbCr.
            if (layout.groupPixels == 1)
            {
                int slots[Pixel::kMaxGroupSamples];
                for (unsigned i = 0; i < n; ++i)
                    slots[i] = Slot(layout.components[i]);
                for (size_t x = 0; x < width; ++x)
                    for (unsigned i = 0; i < n; ++i)
                        scratch[x * n + i] = in[x * channels + slots[i]];
            }
            else
            {
                const unsigned pixels = layout.groupPixels;
                for (size_t g = 0; g < groups; ++g)
                {
                    const uint16_t* px = in + g * pixels * channels;
                    // The sum of at most four 16-bit chroma samples fits easily in 32 bits.
                    uint32_t cb = 0, cr = 0;
                    for (unsigned p = 0; p < pixels; ++p)
                    {
                        cb += px[p * channels + 1];
                        cr += px[p * channels + 2];
                    }
                    uint16_t* out = scratch + g * n;
                    // Y components take the group's pixels in turn, so Cb Y Cr Y writes pixel 0's
                    // luma and then pixel 1's.
                    unsigned luma = 0;
                    for (unsigned i = 0; i < n; ++i)
                    {
                        switch (layout.components[i])
                        {
                        case Component::Y:
                            out[i] = px[luma++ * channels];
                            break;
                        case Component::Cb:
                            // This is a rounded mean: two pixels with Cb of 100 and 101 give (201
                            // + 1) / 2 = 101.
                            out[i] = uint16_t((cb + pixels / 2) / pixels);
                            break;
                        // Every component other than Y and Cb is taken as Cr.
                        default:
                            out[i] = uint16_t((cr + pixels / 2) / pixels);
                            break;
                        }
                    }
                }
            }
            // scratch now holds groups * n samples in destination order, and they are packed in
            // one call.
            Pixel::PackRow(layout.packing, scratch, groups * n, layout.containerBits, image.Row(y));
        }
    } // namespace Convert
} // namespace Ostrel
