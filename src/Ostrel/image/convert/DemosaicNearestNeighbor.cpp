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
            ReplicateCells<false>(m, y, out);
        }
    } // namespace Convert
} // namespace Ostrel
