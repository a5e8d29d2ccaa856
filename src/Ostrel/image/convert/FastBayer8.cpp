#include "image/convert/FastBayer8.h"

#include <cstring>
#include <vector>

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
                if (y < 0)
                    return size_t(-y);
                if (y >= ptrdiff_t(height))
                    return size_t(2 * ptrdiff_t(height) - 2 - y);
                return size_t(y);
            }

            /**
             * One row. up, mid and down hold the three source rows with one mirrored sample
             * before and after; pixels alternate between green sites and sites of the row's
             * colour, so each loop step does one of each without a test.
             */
            template <int Step, int R, int B>
            void BilinearRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t width, bool redRow,
                             int greenParity, uint8_t* out)
            {
                const auto green = [&](size_t x, uint8_t* px) {
                    const uint8_t beside = uint8_t((mid[x - 1] + mid[x + 1] + 1) >> 1);
                    const uint8_t above = uint8_t((up[x] + down[x] + 1) >> 1);
                    px[R] = redRow ? beside : above;
                    px[1] = mid[x];
                    px[B] = redRow ? above : beside;
                    if (Step == 4)
                        px[3] = 255;
                };
                const auto colour = [&](size_t x, uint8_t* px) {
                    const uint8_t cross = uint8_t((up[x] + down[x] + mid[x - 1] + mid[x + 1] + 2) >> 2);
                    const uint8_t diagonal = uint8_t((up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1] + 2) >> 2);
                    px[R] = redRow ? mid[x] : diagonal;
                    px[1] = cross;
                    px[B] = redRow ? diagonal : mid[x];
                    if (Step == 4)
                        px[3] = 255;
                };
                size_t x = 0;
                if (greenParity == 0)
                    for (; x + 2 <= width; x += 2)
                    {
                        green(x, out + x * Step);
                        colour(x + 1, out + (x + 1) * Step);
                    }
                else
                    for (; x + 2 <= width; x += 2)
                    {
                        colour(x, out + x * Step);
                        green(x + 1, out + (x + 1) * Step);
                    }
                if (x < width)
                {
                    if (int(x & 1) == greenParity)
                        green(x, out + x * Step);
                    else
                        colour(x, out + x * Step);
                }
            }

            using RowFunction = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, size_t, bool, int, uint8_t*);

            /** The row function for the destination's sample order; null for any other layout. */
            RowFunction RowFor(const Pixel::Layout& out)
            {
                if (out.groupSamples == 3 && out.components[0] == Component::R)
                    return BilinearRow<3, 0, 2>;
                if (out.groupSamples == 3 && out.components[0] == Component::B)
                    return BilinearRow<3, 2, 0>;
                if (out.groupSamples == 4 && out.components[0] == Component::R)
                    return BilinearRow<4, 0, 2>;
                if (out.groupSamples == 4 && out.components[0] == Component::B)
                    return BilinearRow<4, 2, 0>;
                return nullptr;
            }
        } // namespace

        bool RunFastBayer8(const ImageBytes& src, const ImageBytes& dst, ColorProcessingAlgorithm algorithm, unsigned threads)
        {
            const Pixel::Layout& in = *src.layout;
            const Pixel::Layout& out = *dst.layout;
            if (algorithm != OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR || in.model != Pixel::Model::Bayer ||
                in.packing != PixelFormatTable::Packing::None || in.sampleBits != 8 || out.model != Pixel::Model::Rgb ||
                out.packing != PixelFormatTable::Packing::None || out.sampleBits != 8 || src.width < 2 || src.height < 2)
                return false;
            const RowFunction row = RowFor(out);
            if (row == nullptr)
                return false;
            const int redX = (in.phase == Pixel::BayerPhase::GR || in.phase == Pixel::BayerPhase::BG) ? 1 : 0;
            const int redY = (in.phase == Pixel::BayerPhase::GB || in.phase == Pixel::BayerPhase::BG) ? 1 : 0;
            const size_t width = src.width, height = src.height;
            ForEachBand(height, threads, [&](size_t begin, size_t end) {
                // Three rows with a mirrored sample at each end.
                std::vector<uint8_t> rows(3 * (width + 2));
                uint8_t* padded[3] = {rows.data() + 1, rows.data() + width + 3, rows.data() + 2 * width + 5};
                for (size_t y = begin; y < end; ++y)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        const uint8_t* source = src.Row(MirrorRow(ptrdiff_t(y) + k - 1, height));
                        std::memcpy(padded[k], source, width);
                        padded[k][-1] = source[1];
                        padded[k][width] = source[width - 2];
                    }
                    const bool redRow = int(y & 1) == redY;
                    row(padded[0], padded[1], padded[2], width, redRow, redRow ? 1 - redX : redX, dst.Row(y));
                }
            });
            return true;
        }
    } // namespace Convert
} // namespace Ostrel
