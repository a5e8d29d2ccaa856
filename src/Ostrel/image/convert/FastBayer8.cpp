/*
 * Converts 8-bit Bayer to 8-bit interleaved RGB, BGR, RGBa or BGRa with the bilinear algorithm,
 * straight from source rows to destination rows. RunFastBayer8 first checks the algorithm and both
 * layouts and returns false for any pair it does not serve. It then splits the rows into bands
 * with ForEachBand. For each destination row, a band copies the rows above, at and below it into a
 * private buffer, mirrored at every edge, and hands them to BilinearRow8 with the row's colour and
 * column phase.
 */
#include "image/convert/FastBayer8.h"

#include <cstring>
#include <vector>

#include "image/convert/BilinearRow8.h"
#include "image/convert/RowPool.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            using Pixel::Component;

            /** The mirrored row index (y = -1 reads row 1). */
            size_t MirrorRow(ptrdiff_t y, size_t height)
            {
                // Mirrors one row past each edge without repeating the edge row: y = -1 reads 1.
                // This needs height >= 2, which RunFastBayer8 checks.
                if (y < 0)
                    return size_t(-y);
                // With height 480, y = 480 reads row 478. Only y in -1 .. height maps inside the
                // image.
                if (y >= ptrdiff_t(height))
                    return size_t(2 * ptrdiff_t(height) - 2 - y);
                return size_t(y);
            }

            /** The sample order of a destination this path writes: 3 or 4 samples, red or blue first; 0 for any other. */
            int StepOf(const Pixel::Layout& out, bool& blueFirst)
            {
                // blueFirst is set even when the result is 0.
                blueFirst = out.components[0] == Component::B;
                const bool redOrBlue = out.components[0] == Component::R || blueFirst;
                // For example, BGRa (B first, 4 samples) gives 4 with blueFirst true. Gray or any
                // order starting with G gives 0.
                return redOrBlue && (out.groupSamples == 3 || out.groupSamples == 4) ? int(out.groupSamples) : 0;
            }
        } // namespace

        bool RunFastBayer8(const ImageBytes& src, const ImageBytes& dst, ColorProcessingAlgorithm algorithm, unsigned threads)
        {
            const Pixel::Layout& in = *src.layout;
            const Pixel::Layout& out = *dst.layout;
            // Any mismatch returns false, telling the caller this pair is not served here. Both
            // sizes must be at least 2 because the mirrored borders read column and row 1 and
            // width - 2 and height - 2.
            if (algorithm != OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR || in.model != Pixel::Model::Bayer ||
                in.packing != PixelFormatTable::Packing::None || in.sampleBits != 8 || out.model != Pixel::Model::Rgb ||
                out.packing != PixelFormatTable::Packing::None || out.sampleBits != 8 || src.width < 2 || src.height < 2)
                return false;
            bool blueFirst = false;
            // A step of 0 means the destination's sample order is not one BilinearRow8 is asked to
            // write.
            const int step = StepOf(out, blueFirst);
            if (step == 0 || out.packing == PixelFormatTable::Packing::Planar)
                return false;
            // Red lies in the odd column for GR and BG, and in the odd row for GB and BG. This
            // matches PrepareMosaic's table.
            const int redX = (in.phase == Pixel::BayerPhase::GR || in.phase == Pixel::BayerPhase::BG) ? 1 : 0;
            const int redY = (in.phase == Pixel::BayerPhase::GB || in.phase == Pixel::BayerPhase::BG) ? 1 : 0;
            const size_t width = src.width, height = src.height;
            // Each band owns its buffer and writes only its own destination rows. Threads share
            // only the read-only source.
            ForEachBand(height, threads, [&](size_t begin, size_t end) {
                // Three rows with a mirrored sample at each end.
                std::vector<uint8_t> rows(3 * (width + 2));
                // Each padded row is width + 2 samples long, starting at k * (width + 2) + 1, so
                // index -1 and index width are both valid.
                uint8_t* padded[3] = {rows.data() + 1, rows.data() + width + 3, rows.data() + 2 * width + 5};
                for (size_t y = begin; y < end; ++y)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        const uint8_t* source = src.Row(MirrorRow(ptrdiff_t(y) + k - 1, height));
                        std::memcpy(padded[k], source, width);
                        // Left pad is x = -1 read as x = 1; right pad is x = width read as width -
                        // 2. This is the same mirror the general mosaic uses.
                        padded[k][-1] = source[1];
                        padded[k][width] = source[width - 2];
                    }
                    // A row is a red row when its parity matches redY.
                    const bool redRow = int(y & 1) == redY;
                    // The column argument is the parity of this row's green sites. With RG (redX
                    // 0, redY 0), row 0 passes 1 and row 1 passes 0.
                    BilinearRow8(padded[0], padded[1], padded[2], width, redRow, redRow ? 1 - redX : redX, step, blueFirst,
                                 dst.Row(y));
                }
            });
            return true;
        }
    } // namespace Convert
} // namespace Ostrel
