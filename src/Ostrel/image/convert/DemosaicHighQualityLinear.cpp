// High-quality linear interpolation of Malvar, He and Cutler (2004): bilinear interpolation
// corrected by the Laplacian of the site's own colour, as four fixed 5 x 5 filters. It
// keeps edges much sharper than bilinear at the cost of a few more additions.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        void DemosaicHighQualityLinear(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            const uint16_t* r2u = m.Row(row - 2);
            const uint16_t* r1u = m.Row(row - 1);
            const uint16_t* r0 = m.Row(row);
            const uint16_t* r1d = m.Row(row + 1);
            const uint16_t* r2d = m.Row(row + 2);
            const bool redRow = (row & 1) == m.redY;
            const ptrdiff_t greenParity = redRow ? 1 - m.redX : m.redX;
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                const int c = r0[x];
                const int cross = r1u[x] + r1d[x] + r0[x - 1] + r0[x + 1];
                const int diagonal = r1u[x - 1] + r1u[x + 1] + r1d[x - 1] + r1d[x + 1];
                const int farH = r0[x - 2] + r0[x + 2];
                const int farV = r2u[x] + r2d[x];
                // Every filter is given times 16 so that its half weights are whole numbers.
                if ((x & 1) == greenParity)
                {
                    // The colour beside the site (red in a red row) and the one above it.
                    const int beside = RoundDiv(10 * c + 8 * (r0[x - 1] + r0[x + 1]) - 2 * diagonal - 2 * farH + farV, 16);
                    const int above = RoundDiv(10 * c + 8 * (r1u[x] + r1d[x]) - 2 * diagonal - 2 * farV + farH, 16);
                    StorePixel(out + x * 4, redRow ? beside : above, c, redRow ? above : beside, m.max);
                }
                else
                {
                    const int green = RoundDiv(8 * c + 4 * cross - 2 * (farH + farV), 16);
                    const int other = RoundDiv(12 * c + 4 * diagonal - 3 * (farH + farV), 16);
                    StorePixel(out + x * 4, redRow ? c : other, green, redRow ? other : c, m.max);
                }
            }
        }
    } // namespace Convert
} // namespace Ostrel
