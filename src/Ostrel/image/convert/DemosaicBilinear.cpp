// Bilinear interpolation: each missing colour is the mean of the nearest sites of that
// colour (two or four of them), rounded half up. Green at a red or blue site is the mean
// of its four neighbours; red and blue at a green site the mean of the two beside or above
// and below it; blue at a red site (red at a blue one) the mean of the four diagonals.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        void DemosaicBilinear(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            const uint16_t* up = m.Row(row - 1);
            const uint16_t* mid = m.Row(row);
            const uint16_t* down = m.Row(row + 1);
            const uint16_t opaque = uint16_t(m.max);
            // Whether even columns of this row are green, and which colour the others are.
            const bool redRow = (row & 1) == m.redY;
            const ptrdiff_t greenParity = redRow ? 1 - m.redX : m.redX;
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                uint16_t* px = out + x * 4;
                const unsigned c = mid[x];
                const unsigned cross = (up[x] + down[x] + mid[x - 1] + mid[x + 1] + 2) >> 2;
                const unsigned diagonal = (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1] + 2) >> 2;
                const unsigned beside = (mid[x - 1] + mid[x + 1] + 1) >> 1;
                const unsigned above = (up[x] + down[x] + 1) >> 1;
                if ((x & 1) == greenParity)
                {
                    px[0] = uint16_t(redRow ? beside : above);
                    px[1] = uint16_t(c);
                    px[2] = uint16_t(redRow ? above : beside);
                }
                else
                {
                    px[0] = uint16_t(redRow ? c : diagonal);
                    px[1] = uint16_t(cross);
                    px[2] = uint16_t(redRow ? diagonal : c);
                }
                px[3] = opaque;
            }
        }
    } // namespace Convert
} // namespace Ostrel
