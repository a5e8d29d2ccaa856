// Nearest neighbour with averaged green: as pixel replication, but a red or blue site takes
// the mean of the cell's two greens (rounded half up), which removes the zipper that
// replicating one green leaves along edges.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        void DemosaicNearestNeighborAverage(const Mosaic& m, size_t y, uint16_t* out)
        {
            ReplicateCells<true>(m, y, out);
        }
    } // namespace Convert
} // namespace Ostrel
