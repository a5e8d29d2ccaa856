// Directional filter: the adaptive colour-plane interpolation of Hamilton and Adams (1997).
// Green at a red or blue site is the horizontal or the vertical estimate, whichever has
// the smaller gradient (green difference plus the second derivative of the site's own
// colour), the mean of both when they tie; red and blue follow from colour differences.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            int DirectionalGreenAt(const Mosaic& m, ptrdiff_t x, ptrdiff_t y)
            {
                if (m.SiteAt(x, y) == Site::G)
                    return m.At(x, y);
                const DirectionalGreen g = EstimateGreen(m, x, y);
                if (g.gradientH < g.gradientV)
                    return Clamp(RoundDiv(g.horizontal4, 4), m.max);
                if (g.gradientV < g.gradientH)
                    return Clamp(RoundDiv(g.vertical4, 4), m.max);
                return Clamp(RoundDiv(g.horizontal4 + g.vertical4, 8), m.max);
            }
        } // namespace

        void DemosaicDirectional(const Mosaic& m, size_t y, uint16_t* out)
        {
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
                StoreFromColourDifferences(m, x, ptrdiff_t(y), DirectionalGreenAt, out + x * 4);
        }
    } // namespace Convert
} // namespace Ostrel
