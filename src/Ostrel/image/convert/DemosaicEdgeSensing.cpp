// Edge sensing, after Hibbard (1995) and Laroche and Prescott (1994): green at a red or
// blue site is interpolated along the direction in which green changes least (the mean of
// the two horizontal or the two vertical neighbours, of all four when neither is smoother);
// red and blue then follow from the colour differences to that green, interpolated
// bilinearly, so that they do not cross the edge green kept.

#include <cstdlib>

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            int EdgeSensedGreen(const Mosaic& m, ptrdiff_t x, ptrdiff_t y)
            {
                if (m.SiteAt(x, y) == Site::G)
                    return m.At(x, y);
                const int w = m.At(x - 1, y), e = m.At(x + 1, y), n = m.At(x, y - 1), s = m.At(x, y + 1);
                const int dH = std::abs(w - e), dV = std::abs(n - s);
                if (dH < dV)
                    return (w + e + 1) >> 1;
                if (dV < dH)
                    return (n + s + 1) >> 1;
                return (w + e + n + s + 2) >> 2;
            }
        } // namespace

        void DemosaicEdgeSensing(const Mosaic& m, size_t y, uint16_t* out)
        {
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
                StoreFromColourDifferences(m, x, ptrdiff_t(y), EdgeSensedGreen, out + x * 4);
        }
    } // namespace Convert
} // namespace Ostrel
