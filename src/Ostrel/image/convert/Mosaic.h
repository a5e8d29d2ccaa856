#ifndef OSTREL_IMAGE_CONVERT_MOSAIC_H
#define OSTREL_IMAGE_CONVERT_MOSAIC_H

// A Bayer image ready for demosaicing: its samples unpacked to 16 bits, with a border of
// kMosaicBorder samples on every side mirrored from the inside (the edge sample is not
// repeated: x = -1 reads x = 1). Mirroring keeps the colour of every site, so the kernels
// read their neighbourhood without any test for the image's edge, and an edge pixel is
// interpolated as if the image went on with its own mirror image.
//
// Every demosaicing algorithm is a row kernel over a mosaic: it writes R, G, B and A (the
// largest value) of each pixel of one row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CameraDefs.h"
#include "image/pixel/PixelLayout.h"

namespace Ostrel
{
    namespace Convert
    {
        constexpr ptrdiff_t kMosaicBorder = 4;

        enum class Site : uint8_t
        {
            R,
            G,
            B,
        };

        struct Mosaic
        {
            std::vector<uint16_t> samples; // (width + 2 border) x (height + 2 border)
            const uint16_t* origin = nullptr; // sample (0, 0)
            ptrdiff_t stride = 0;             // samples from one row to the next
            size_t width = 0;
            size_t height = 0;
            unsigned bits = 8;
            int max = 255;
            int redX = 0; // where red lies in the 2 x 2 cells
            int redY = 0;

            int At(ptrdiff_t x, ptrdiff_t y) const
            {
                return origin[y * stride + x];
            }

            Site SiteAt(ptrdiff_t x, ptrdiff_t y) const
            {
                const bool xr = (x & 1) == redX, yr = (y & 1) == redY;
                return xr && yr ? Site::R : !xr && !yr ? Site::B : Site::G;
            }

            /** The sample in row y, plus or minus whole rows: for row pointers in a kernel. */
            const uint16_t* Row(ptrdiff_t y) const
            {
                return origin + y * stride;
            }
        };

        /** Sets a mosaic's size, pattern and bit depth and gives it room for its samples. */
        void PrepareMosaic(Mosaic& mosaic, size_t width, size_t height, Pixel::BayerPhase phase, unsigned bits);
        /** Stores row y of the image (width samples) with its mirrored left and right border. */
        void StoreMosaicRow(Mosaic& mosaic, size_t y, const uint16_t* samples);
        /** Fills the rows above and below the image by mirroring, once every row is stored. */
        void MirrorMosaicRows(Mosaic& mosaic);

        /** Writes R, G, B and A (opaque) of row y's pixels into out (width * 4 samples). */
        using DemosaicRow = void (*)(const Mosaic& mosaic, size_t y, uint16_t* out);

        /** The kernel of an algorithm; a null pointer for OSTREL_COLOR_PROCESSING_ALGORITHM_NONE or an unknown value. */
        DemosaicRow DemosaicKernel(ColorProcessingAlgorithm algorithm);

        // The kernels, one file each.
        void DemosaicNearestNeighbor(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicNearestNeighborAverage(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicBilinear(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicEdgeSensing(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicHighQualityLinear(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicAdaptiveHomogeneity(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicDirectional(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicVariableGradients(const Mosaic& mosaic, size_t y, uint16_t* out);
        void DemosaicWeightedDirectional(const Mosaic& mosaic, size_t y, uint16_t* out);

        // What several kernels share.

        /**
         * num / den rounded half up, for a negative num too; den is 2, 4, 8 or 16, so this is
         * an arithmetic shift: floor(num / den + 1/2) = (num + den / 2) >> log2(den).
         */
        inline int RoundDiv(int num, int den)
        {
            const int shift = den == 2 ? 1 : den == 4 ? 2 : den == 8 ? 3 : 4;
            return (num + (den >> 1)) >> shift;
        }

        inline uint16_t Clamp(int value, int max)
        {
            return uint16_t(value < 0 ? 0 : value > max ? max : value);
        }

        inline void StorePixel(uint16_t* px, int r, int g, int b, int max)
        {
            px[0] = Clamp(r, max);
            px[1] = Clamp(g, max);
            px[2] = Clamp(b, max);
            px[3] = uint16_t(max);
        }

        /**
         * Pixel replication over the 2 x 2 cells: every pixel of a cell takes its red and blue
         * sample; a red or blue site takes the green beside it in its row or, with
         * AverageGreen, the rounded mean of the cell's two greens.
         */
        template <bool AverageGreen>
        void ReplicateCells(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            const ptrdiff_t cellY = row & ~ptrdiff_t(1);
            for (ptrdiff_t x = 0; x < ptrdiff_t(m.width); ++x)
            {
                const ptrdiff_t cellX = x & ~ptrdiff_t(1);
                const int r = m.At(cellX + m.redX, cellY + m.redY);
                const int b = m.At(cellX + 1 - m.redX, cellY + 1 - m.redY);
                int g = m.At(x, row);
                if (m.SiteAt(x, row) != Site::G)
                    g = AverageGreen ? (m.At(x ^ 1, row) + m.At(x, row ^ 1) + 1) >> 1 : m.At(x ^ 1, row);
                StorePixel(out + x * 4, r, g, b, m.max);
            }
        }

        /**
         * Red and blue from colour differences: at each site the missing colour is the green
         * estimate plus the mean difference (colour - green) of the nearest sites of that
         * colour (the two beside or above and below a green site, the four diagonal ones at
         * a red or blue site). Writes the pixel. green(mosaic, x, y) is the green estimate at
         * any site: the site's own sample at a green site.
         */
        template <class GreenAt>
        void StoreFromColourDifferences(const Mosaic& m, ptrdiff_t x, ptrdiff_t y, GreenAt green, uint16_t* px)
        {
            const int g = green(m, x, y);
            const auto diff = [&](ptrdiff_t u, ptrdiff_t v) { return m.At(u, v) - green(m, u, v); };
            const Site site = m.SiteAt(x, y);
            if (site == Site::G)
            {
                const int horizontal = RoundDiv(diff(x - 1, y) + diff(x + 1, y), 2);
                const int vertical = RoundDiv(diff(x, y - 1) + diff(x, y + 1), 2);
                // Red lies beside a green site in a red row, above and below it in a blue row.
                const bool redRow = m.SiteAt(x + 1, y) == Site::R;
                StorePixel(px, g + (redRow ? horizontal : vertical), g, g + (redRow ? vertical : horizontal), m.max);
                return;
            }
            const int own = m.At(x, y);
            const int other =
                g + RoundDiv(diff(x - 1, y - 1) + diff(x + 1, y - 1) + diff(x - 1, y + 1) + diff(x + 1, y + 1), 4);
            if (site == Site::R)
                StorePixel(px, own, g, other, m.max);
            else
                StorePixel(px, other, g, own, m.max);
        }


        /**
         * Hamilton and Adams' directional green estimates at a red or blue site, times four:
         * the mean of the two green neighbours along the direction, corrected by the second
         * derivative of the site's own colour; and the gradients that choose between them.
         */
        struct DirectionalGreen
        {
            int horizontal4, vertical4; // estimates times 4
            int gradientH, gradientV;
        };
        DirectionalGreen EstimateGreen(const Mosaic& mosaic, ptrdiff_t x, ptrdiff_t y);
    } // namespace Convert
} // namespace Ostrel

#endif
