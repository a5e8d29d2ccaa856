// Nearest neighbour (pixel replication): every pixel of a 2 x 2 cell takes the cell's red
// and blue sample; a red or blue site takes the green beside it in the same row. The
// cheapest method, with blocky colour edges.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        void DemosaicNearestNeighbor(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            const ptrdiff_t cellY = row & ~ptrdiff_t(1);
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                const ptrdiff_t cellX = x & ~ptrdiff_t(1);
                const int r = m.At(cellX + m.redX, cellY + m.redY);
                const int b = m.At(cellX + 1 - m.redX, cellY + 1 - m.redY);
                const int g = m.SiteAt(x, row) == Site::G ? m.At(x, row) : m.At(x ^ 1, row);
                StorePixel(out + x * 4, r, g, b, m.max);
            }
        }
    } // namespace Convert
} // namespace Ostrel
