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
#include <vector>

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            struct Candidate
            {
                int r, g, b;
            };

            int Luminance(const Candidate& c)
            {
                return (c.r + 2 * c.g + c.b) >> 2;
            }

            int ColourDistance(const Candidate& a, const Candidate& b)
            {
                return std::abs((a.r - a.g) - (b.r - b.g)) + std::abs((a.b - a.g) - (b.b - b.g));
            }

            // What a row needs, computed once per row instead of once per use: the two
            // directions' green estimates on rows y - 2 .. y + 2 (columns -2 .. width + 1), and
            // their interpolations on rows y - 1 .. y + 1 (columns -1 .. width).
            constexpr ptrdiff_t kGreenRows = 5, kGreenMargin = 2;
            constexpr ptrdiff_t kCandidateRows = 3, kCandidateMargin = 1;

            struct RowCache
            {
                std::vector<int> green[2];
                std::vector<Candidate> candidates[2];
                ptrdiff_t greenStride = 0, candidateStride = 0;

                void Fill(const Mosaic& m, ptrdiff_t y)
                {
                    const ptrdiff_t width = ptrdiff_t(m.width);
                    greenStride = width + 2 * kGreenMargin;
                    candidateStride = width + 2 * kCandidateMargin;
                    for (int direction = 0; direction < 2; ++direction)
                    {
                        std::vector<int>& greens = green[direction];
                        greens.resize(size_t(kGreenRows * greenStride));
                        for (ptrdiff_t r = 0; r < kGreenRows; ++r)
                            for (ptrdiff_t u = -kGreenMargin; u < width + kGreenMargin; ++u)
                            {
                                const ptrdiff_t v = y - kGreenMargin + r;
                                int value = m.At(u, v);
                                if (m.SiteAt(u, v) != Site::G)
                                {
                                    const DirectionalGreen g = EstimateGreen(m, u, v);
                                    value = Clamp(RoundDiv(direction == 0 ? g.horizontal4 : g.vertical4, 4), m.max);
                                }
                                greens[size_t(r * greenStride + u + kGreenMargin)] = value;
                            }
                        const auto cached = [&](const Mosaic&, ptrdiff_t u, ptrdiff_t v) {
                            return greens[size_t((v - y + kGreenMargin) * greenStride + u + kGreenMargin)];
                        };
                        std::vector<Candidate>& out = candidates[direction];
                        out.resize(size_t(kCandidateRows * candidateStride));
                        for (ptrdiff_t r = 0; r < kCandidateRows; ++r)
                            for (ptrdiff_t u = -kCandidateMargin; u < width + kCandidateMargin; ++u)
                            {
                                uint16_t px[4];
                                StoreFromColourDifferences(m, u, y - kCandidateMargin + r, cached, px);
                                out[size_t(r * candidateStride + u + kCandidateMargin)] = {px[0], px[1], px[2]};
                            }
                    }
                }

                const Candidate& At(int direction, ptrdiff_t x, ptrdiff_t dy) const
                {
                    return candidates[direction][size_t((dy + kCandidateMargin) * candidateStride + x + kCandidateMargin)];
                }
            };

            constexpr ptrdiff_t kDx[4] = {-1, 1, 0, 0};
            constexpr ptrdiff_t kDy[4] = {0, 0, -1, 1};
        } // namespace

        void DemosaicAdaptiveHomogeneity(const Mosaic& m, size_t y, uint16_t* out)
        {
            thread_local RowCache cache;
            cache.Fill(m, ptrdiff_t(y));
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                const Candidate& h0 = cache.At(0, x, 0);
                const Candidate& v0 = cache.At(1, x, 0);
                int lumH[4], lumV[4], colH[4], colV[4];
                for (int k = 0; k < 4; ++k)
                {
                    const Candidate& h = cache.At(0, x + kDx[k], kDy[k]);
                    const Candidate& v = cache.At(1, x + kDx[k], kDy[k]);
                    lumH[k] = std::abs(Luminance(h0) - Luminance(h));
                    lumV[k] = std::abs(Luminance(v0) - Luminance(v));
                    colH[k] = ColourDistance(h0, h);
                    colV[k] = ColourDistance(v0, v);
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
                    StorePixel(px, h0.r, h0.g, h0.b, m.max);
                else if (homogeneityV > homogeneityH)
                    StorePixel(px, v0.r, v0.g, v0.b, m.max);
                else
                    StorePixel(px, (h0.r + v0.r + 1) >> 1, (h0.g + v0.g + 1) >> 1, (h0.b + v0.b + 1) >> 1, m.max);
            }
        }
    } // namespace Convert
} // namespace Ostrel
