// Rigorous: the variable number of gradients of Chang, Cheung and Pang (1999). Around each
// pixel, gradients in eight directions are measured in a 5 x 5 window; only the directions
// whose gradient stays below a threshold (1.5 times the smallest plus half the spread) take
// part. For each of them the mean red, green and blue of the 3 x 3 block one step away in
// that direction is taken, and a missing colour is the pixel's own sample plus the mean
// difference (that colour - own colour) over the chosen directions. The slowest and most
// careful of the algorithms.

#include <algorithm>
#include <cstdlib>

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            constexpr ptrdiff_t kDirections[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

            /** The gradient along (dx, dy), times two: every pair compared is of one colour. */
            int Gradient(const Mosaic& m, ptrdiff_t x, ptrdiff_t y, ptrdiff_t dx, ptrdiff_t dy)
            {
                const ptrdiff_t px = -dy, py = dx; // perpendicular
                const auto pair = [&](ptrdiff_t cx, ptrdiff_t cy) {
                    return std::abs(m.At(cx + dx, cy + dy) - m.At(cx - dx, cy - dy));
                };
                return 2 * pair(x, y) + 2 * std::abs(m.At(x, y) - m.At(x + 2 * dx, y + 2 * dy)) + pair(x + px, y + py) +
                       pair(x - px, y - py);
            }

            /** Sums of red, green and blue, and their counts, over the 3 x 3 block centred at (x, y). */
            void BlockMeans(const Mosaic& m, ptrdiff_t x, ptrdiff_t y, double means[3])
            {
                int sums[3] = {0, 0, 0}, counts[3] = {0, 0, 0};
                for (ptrdiff_t v = y - 1; v <= y + 1; ++v)
                    for (ptrdiff_t u = x - 1; u <= x + 1; ++u)
                    {
                        const int site = int(m.SiteAt(u, v));
                        sums[site] += m.At(u, v);
                        ++counts[site];
                    }
                for (int c = 0; c < 3; ++c)
                    means[c] = double(sums[c]) / counts[c];
            }
        } // namespace

        void DemosaicVariableGradients(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                int gradients[8];
                for (int d = 0; d < 8; ++d)
                    gradients[d] = Gradient(m, x, row, kDirections[d][0], kDirections[d][1]);
                const int low = *std::min_element(gradients, gradients + 8);
                const int high = *std::max_element(gradients, gradients + 8);
                // 1.5 * low + 0.5 * (high - low), times two like the gradients.
                const int threshold2 = 3 * low + (high - low);
                double sums[3] = {0, 0, 0};
                int chosen = 0;
                for (int d = 0; d < 8; ++d)
                {
                    if (2 * gradients[d] > threshold2)
                        continue;
                    double means[3];
                    BlockMeans(m, x + kDirections[d][0], row + kDirections[d][1], means);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += means[c];
                    ++chosen;
                }
                const int site = int(m.SiteAt(x, row));
                const int own = m.At(x, row);
                int rgb[3];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = c == site ? own : int(own + (sums[c] - sums[site]) / chosen + 1000000.5) - 1000000;
                StorePixel(out + x * 4, rgb[0], rgb[1], rgb[2], m.max);
            }
        }
    } // namespace Convert
} // namespace Ostrel
