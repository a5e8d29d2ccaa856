// Adaptive homogeneity-directed demosaicing after Hirakawa and Parks (2005), the method
// behind the name of Intel's IPP demosaicing: the image is interpolated twice, once with
// horizontal and once with vertical green estimates (Hamilton and Adams' filters, red and
// blue from colour differences), and each pixel takes the interpolation that is more
// homogeneous around it: more of its four neighbours lie within the tolerances of
// luminance and colour that the two directions allow. Homogeneity is measured in a simple
// opponent colour space (luminance (R + 2G + B) / 4, colour R - G and B - G) rather than
// CIELab, and over the pixel's four neighbours rather than a 3 x 3 window.

#include <algorithm>
#include <cstdlib>

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            template <bool Horizontal>
            int DirectedGreen(const Mosaic& m, ptrdiff_t x, ptrdiff_t y)
            {
                if (m.SiteAt(x, y) == Site::G)
                    return m.At(x, y);
                const DirectionalGreen g = EstimateGreen(m, x, y);
                return Clamp(RoundDiv(Horizontal ? g.horizontal4 : g.vertical4, 4), m.max);
            }

            struct Candidate
            {
                int r, g, b;
            };

            template <bool Horizontal>
            Candidate Interpolate(const Mosaic& m, ptrdiff_t x, ptrdiff_t y)
            {
                uint16_t px[4];
                StoreFromColourDifferences(m, x, y, DirectedGreen<Horizontal>, px);
                return {px[0], px[1], px[2]};
            }

            int Luminance(const Candidate& c)
            {
                return (c.r + 2 * c.g + c.b) >> 2;
            }

            int ColourDistance(const Candidate& a, const Candidate& b)
            {
                return std::abs((a.r - a.g) - (b.r - b.g)) + std::abs((a.b - a.g) - (b.b - b.g));
            }

            constexpr ptrdiff_t kDx[4] = {-1, 1, 0, 0};
            constexpr ptrdiff_t kDy[4] = {0, 0, -1, 1};
        } // namespace

        void DemosaicAdaptiveHomogeneity(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                Candidate h[5], v[5]; // the pixel, then its left, right, upper and lower neighbour
                h[0] = Interpolate<true>(m, x, row);
                v[0] = Interpolate<false>(m, x, row);
                int lumH[4], lumV[4], colH[4], colV[4];
                for (int k = 0; k < 4; ++k)
                {
                    h[k + 1] = Interpolate<true>(m, x + kDx[k], row + kDy[k]);
                    v[k + 1] = Interpolate<false>(m, x + kDx[k], row + kDy[k]);
                    lumH[k] = std::abs(Luminance(h[0]) - Luminance(h[k + 1]));
                    lumV[k] = std::abs(Luminance(v[0]) - Luminance(v[k + 1]));
                    colH[k] = ColourDistance(h[0], h[k + 1]);
                    colV[k] = ColourDistance(v[0], v[k + 1]);
                }
                // The tolerances: what the horizontal interpolation varies along rows and the
                // vertical one along columns, whichever is smaller.
                const int epsL = std::min(std::max(lumH[0], lumH[1]), std::max(lumV[2], lumV[3]));
                const int epsC = std::min(std::max(colH[0], colH[1]), std::max(colV[2], colV[3]));
                int homogeneityH = 0, homogeneityV = 0;
                for (int k = 0; k < 4; ++k)
                {
                    homogeneityH += lumH[k] <= epsL && colH[k] <= epsC;
                    homogeneityV += lumV[k] <= epsL && colV[k] <= epsC;
                }
                uint16_t* px = out + x * 4;
                if (homogeneityH > homogeneityV)
                    StorePixel(px, h[0].r, h[0].g, h[0].b, m.max);
                else if (homogeneityV > homogeneityH)
                    StorePixel(px, v[0].r, v[0].g, v[0].b, m.max);
                else
                    StorePixel(px, (h[0].r + v[0].r + 1) >> 1, (h[0].g + v[0].g + 1) >> 1, (h[0].b + v[0].b + 1) >> 1, m.max);
            }
        }
    } // namespace Convert
} // namespace Ostrel
