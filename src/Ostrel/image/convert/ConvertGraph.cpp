/*
 * Checks whether one pixel format can become another, and runs the conversion over an image's rows
 * in bands handed out by ForEachBand. RunConversion tries the cheapest route first. Identical
 * layouts without a lookup table are a byte copy, followed by the 8-bit Bayer fast path and
 * in-place unpacking, neither of which applies a table. Otherwise each row is read into 16-bit
 * working samples, passed through the table if one is given, converted by ConvertColourRow and
 * written. Bayer sources take two passes: every row is stored into a Mosaic first, because a row's
 * interpolation reads its neighbours, and then each row is demosaiced to RGB. CheckConversion and
 * CheckWidth throw with a readable message for requests this cannot serve.
 */
#include "image/convert/ConvertGraph.h"

#include <cstring>
#include <vector>

#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "image/convert/ColourStep.h"
#include "image/convert/FastBayer8.h"
#include "image/convert/Mosaic.h"
#include "image/convert/RowPool.h"
#include "image/convert/WorkRow.h"
#include "image/convert/WriteStep.h"
#include "image/pixel/PixelPacking.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            using Pixel::Layout;
            using Pixel::Model;

            std::string NameOf(PixelFormatEnums format)
            {
                return PixelFormatTable::Lookup(format).name;
            }

            // Every refusal names both formats, the reason and the list of supported formats, then
            // throws code; it never returns.
            [[noreturn]] void Refuse(PixelFormatEnums from, PixelFormatEnums to, const std::string& why, Error code)
            {
                const std::string message = "Cannot convert " + NameOf(from) + " to " + NameOf(to) + ": " + why + ". " +
                                            SupportedFormatsText();
                OSTREL_THROW(code, message.c_str());
            }

            // Replaces each sample by the table entry at its value, so the table needs an entry
            // for every value a sample can take. With skipAlpha, samples 3, 7, 11 and so on are
            // left alone: the alpha slot of four-sample RGB pixels.
            void ApplyLut(const uint16_t* lut, uint16_t* samples, size_t count, bool skipAlpha)
            {
                if (skipAlpha)
                {
                    for (size_t i = 0; i < count; ++i)
                        if (i % 4 != 3)
                            samples[i] = lut[samples[i]];
                }
                else
                    for (size_t i = 0; i < count; ++i)
                        samples[i] = lut[samples[i]];
            }

            /** Gamma on YCbCr touches luma only; on RGB everything but alpha. */
            void ApplyLutToRow(const uint16_t* lut, const WorkFormat& format, uint16_t* row, size_t width)
            {
                // YCbCr pixels are three samples with luma first, hence every third sample from
                // index 0. Grey has a single channel and no alpha to skip.
                if (format.model == Model::YCbCr)
                    for (size_t x = 0; x < width; ++x)
                        row[x * 3] = lut[row[x * 3]];
                else
                    ApplyLut(lut, row, width * ChannelsOf(format.model), format.model == Model::Rgb);
            }

            void CopyRows(const ImageBytes& src, const ImageBytes& dst, unsigned threads)
            {
                // Planar layouts hold three planes, each copied row by row with the same byte
                // count; all other layouts are one plane.
                const unsigned planes = src.layout->packing == PixelFormatTable::Packing::Planar ? 3 : 1;
                const size_t bytes = Pixel::RowBytes(*src.layout, src.width);
                ForEachBand(src.height, threads, [&](size_t begin, size_t end) {
                    for (unsigned plane = 0; plane < planes; ++plane)
                        for (size_t y = begin; y < end; ++y)
                            std::memcpy(dst.Row(y, plane), src.Row(y, plane), bytes);
                });
            }

            /**
             * Grey or mosaic samples into 16-bit containers of the same kind (Mono12p to Mono16,
             * BayerRG12p to BayerRG16, Mono10 to Mono16): unpacked straight into the
             * destination's rows and shifted there, with no working rows in between.
             */
            bool RunUnpackInPlace(const ImageBytes& src, const ImageBytes& dst, unsigned threads)
            {
                const Layout& in = *src.layout;
                const Layout& out = *dst.layout;
                // Declines by returning false unless both sides are grey, or both are Bayer with
                // the same phase. The destination must also be unpacked 16-bit containers at least
                // as deep as the source. The caller then takes the general path.
                const bool sameKind = (in.model == Model::Mono && out.model == Model::Mono) ||
                                      (in.model == Model::Bayer && out.model == Model::Bayer && in.phase == out.phase);
                if (!sameKind || out.packing != PixelFormatTable::Packing::None || out.containerBits != 16 ||
                    in.sampleBits > out.sampleBits)
                    return false;
                // Mono12p to Mono16 gives a shift of 4 and a multiplier of 16, so 0xFFF becomes
                // 0xFFF0; Mono10 to Mono16 multiplies by 64. Equal depths leave the unpacked
                // samples unchanged.
                const unsigned shift = out.sampleBits - in.sampleBits;
                const uint16_t multiplier = uint16_t(1u << shift);
                ForEachBand(src.height, threads, [&](size_t begin, size_t end) {
                    for (size_t y = begin; y < end; ++y)
                    {
                        uint16_t* row = reinterpret_cast<uint16_t*>(dst.Row(y));
                        // Unpacks straight into the destination row, which, being unpacked 16-bit,
                        // holds one uint16_t per pixel.
                        Pixel::UnpackRow(in.packing, src.Row(y), src.width, in.containerBits, row);
                        // A multiply, not a shift: the compiler keeps it in 16-bit vector lanes,
                        // where a shift of promoted samples went through 32-bit ones.
                        if (shift != 0)
                            for (size_t x = 0; x < src.width; ++x)
                                row[x] = uint16_t(row[x] * multiplier);
                    }
                });
                return true;
            }

            /** Samples a row of a layout unpacks to, with room for its working form. */
            size_t ScratchSamples(const Layout& layout, size_t width)
            {
                // A layout with groupSamples 3 at 100 pixels gets 100 * 7 + 16 = 716 samples.
                return width * (layout.groupSamples + 4) + 16;
            }
        } // namespace

        const char* SupportedFormatsText()
        {
            // Appended to every message Refuse builds.
            return "Supported are the Mono, Bayer (RG, GR, GB, BG), RGB, BGR, RGBa, BGRa, YCbCr and YUV formats of 1 to 16 "
                   "bits, packed or not, and the Polarized formats (read as grey); any of them converts to any other, "
                   "except that only a Bayer image converts to a Bayer format, with its own pattern";
        }

        void CheckConversion(PixelFormatEnums from, PixelFormatEnums to, ColorProcessingAlgorithm algorithm)
        {
            // The rules are checked in order, so the first to fail is reported: unreadable source,
            // unwritable destination, a Bayer destination without a Bayer source of the same
            // phase, then a Bayer source without a known demosaic kernel. Only the last is an
            // invalid parameter; the rest are unimplemented conversions.
            const Layout& src = Pixel::LayoutOf(from);
            const Layout& dst = Pixel::LayoutOf(to);
            if (src.model == Model::Unsupported)
                Refuse(from, to, NameOf(from) + " cannot be read, since " + src.unsupportedBecause, OSTREL_ERR_NOT_IMPLEMENTED);
            if (dst.model == Model::Unsupported)
                Refuse(from, to, NameOf(to) + " cannot be written, since " + dst.unsupportedBecause, OSTREL_ERR_NOT_IMPLEMENTED);
            // Bayer to Bayer never demosaics, so the algorithm is checked only when Bayer becomes
            // another model.
            if (dst.model == Model::Bayer)
            {
                if (src.model != Model::Bayer)
                    Refuse(from, to, "a Bayer image is made only from a Bayer image", OSTREL_ERR_NOT_IMPLEMENTED);
                if (src.phase != dst.phase)
                    Refuse(from, to, "the two Bayer patterns differ", OSTREL_ERR_NOT_IMPLEMENTED);
            }
            else if (src.model == Model::Bayer && DemosaicKernel(algorithm) == nullptr)
            {
                const std::string why =
                    "a Bayer image needs a colour processing algorithm, and " +
                    std::string(algorithm == OSTREL_COLOR_PROCESSING_ALGORITHM_NONE ? "none is set" : "the one set is unknown") +
                    " (call SetColorProcessing with one of OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR .. "
                    "OSTREL_COLOR_PROCESSING_ALGORITHM_WEIGHTED_DIRECTIONAL_FILTER)";
                Refuse(from, to, why, OSTREL_ERR_INVALID_PARAMETER);
            }
        }

        void CheckWidth(PixelFormatEnums format, size_t width)
        {
            const Layout& layout = Pixel::LayoutOf(format);
            // With groups of 2, width 640 passes and width 641 throws. Layouts with groupPixels of
            // 0 or 1 always pass.
            if (layout.groupPixels > 1 && width % layout.groupPixels != 0)
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_PARAMETER,
                    (NameOf(format) + " shares colour among groups of " + std::to_string(layout.groupPixels) +
                     " pixels, so its width must be a multiple of " + std::to_string(layout.groupPixels) + "; this image is " +
                     std::to_string(width) + " pixels wide.")
                        .c_str());
        }

        void RunConversion(const ImageBytes& src, const ImageBytes& dst, ColorProcessingAlgorithm algorithm,
                           unsigned threads, const uint16_t* lut)
        {
            const Layout& in = *src.layout;
            const Layout& out = *dst.layout;
            const size_t width = src.width;
            // Compares layout objects, not formats: the same layout without a table needs no
            // decoding.
            if (&in == &out && lut == nullptr)
            {
                CopyRows(src, dst, threads);
                return;
            }
            // The fast paths are skipped when a table is given, because they do not apply it. Each
            // returns false when it does not fit, leaving the general path.
            if (lut == nullptr && (RunFastBayer8(src, dst, algorithm, threads) || RunUnpackInPlace(src, dst, threads)))
                return;
            const WorkFormat from = WorkFormatOf(in);
            const WorkFormat to = WorkFormatOf(out);

            if (in.model == Model::Bayer && out.model != Model::Bayer)
            {
                Mosaic mosaic;
                // The first pass stores every row as one sample per pixel, with the table applied
                // before demosaicing.
                PrepareMosaic(mosaic, width, src.height, in.phase, in.sampleBits);
                ForEachBand(src.height, threads, [&](size_t begin, size_t end) {
                    std::vector<uint16_t> scratch(ScratchSamples(in, width));
                    std::vector<uint16_t> row(width);
                    for (size_t y = begin; y < end; ++y)
                    {
                        ReadRow(src, y, scratch.data(), row.data());
                        if (lut)
                            ApplyLut(lut, row.data(), width, false);
                        StoreMosaicRow(mosaic, y, row.data());
                    }
                });
                // Comes after all rows are stored and before any kernel reads the mosaic.
                MirrorMosaicRows(mosaic);
                const DemosaicRow kernel = DemosaicKernel(algorithm);
                // Kernels write four-sample RGB at the Bayer depth. The matrix field is not read
                // for an RGB source.
                const WorkFormat rgb{Model::Rgb, in.sampleBits, Pixel::YCbCrMatrix::Full601};
                const bool sameForm = to.model == Model::Rgb && to.bits == rgb.bits;
                ForEachBand(src.height, threads, [&](size_t begin, size_t end) {
                    // Buffers are made inside each band, so no two bands share them; width * 4
                    // covers four samples per pixel, plus 16 spare.
                    std::vector<uint16_t> colour(width * 4 + 16);
                    std::vector<uint16_t> converted(width * 4 + 16);
                    std::vector<uint16_t> scratch(ScratchSamples(out, width));
                    for (size_t y = begin; y < end; ++y)
                    {
                        kernel(mosaic, y, colour.data());
                        const uint16_t* ready = colour.data();
                        if (!sameForm)
                        {
                            ConvertColourRow(rgb, colour.data(), to, converted.data(), width);
                            ready = converted.data();
                        }
                        WriteRow(dst, y, ready, scratch.data());
                    }
                });
                return;
            }

            // When model, depth and matrix all match, the read row goes to the writer unchanged.
            const bool sameForm = from.model == to.model && from.bits == to.bits && from.matrix == to.matrix;
            ForEachBand(src.height, threads, [&](size_t begin, size_t end) {
                // One scratch buffer serves both reading and writing, so it is sized for both
                // layouts.
                std::vector<uint16_t> scratch(ScratchSamples(in, width) + ScratchSamples(out, width));
                std::vector<uint16_t> read(width * 4 + 16);
                std::vector<uint16_t> converted(width * 4 + 16);
                for (size_t y = begin; y < end; ++y)
                {
                    ReadRow(src, y, scratch.data(), read.data());
                    // The table is applied in the source format, before any colour conversion.
                    if (lut)
                        ApplyLutToRow(lut, from, read.data(), width);
                    const uint16_t* ready = read.data();
                    if (!sameForm)
                    {
                        ConvertColourRow(from, read.data(), to, converted.data(), width);
                        ready = converted.data();
                    }
                    WriteRow(dst, y, ready, scratch.data());
                }
            });
        }
    } // namespace Convert
} // namespace Ostrel
