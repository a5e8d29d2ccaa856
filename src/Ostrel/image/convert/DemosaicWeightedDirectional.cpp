// Weighted directional filter: instead of choosing between Hamilton and Adams' horizontal
// and vertical green estimates, blend them with weights inverse to the square of their
// gradients, as the gradient-based threshold-free method of Pekkucuksen and Altunbasak
// (2010) does; no threshold decides, so texture at an angle does not flip between the two.
// Red and blue follow from colour differences.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            int WeightedGreenAt(const Mosaic& m, ptrdiff_t x, ptrdiff_t y)
            {
                if (m.SiteAt(x, y) == Site::G)
                    return m.At(x, y);
                const DirectionalGreen g = EstimateGreen(m, x, y);
                const double dh = 1.0 + g.gradientH, dv = 1.0 + g.gradientV;
                const double wh = 1.0 / (dh * dh), wv = 1.0 / (dv * dv);
                const double green = (wh * g.horizontal4 + wv * g.vertical4) / (4.0 * (wh + wv));
                return Clamp(int(green + 0.5 + (green < -0.5 ? -1 : 0)), m.max);
            }
        } // namespace

        void DemosaicWeightedDirectional(const Mosaic& m, size_t y, uint16_t* out)
        {
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
                StoreFromColourDifferences(m, x, ptrdiff_t(y), WeightedGreenAt, out + x * 4);
        }
    } // namespace Convert
} // namespace Ostrel
