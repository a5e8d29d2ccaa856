/*
 * Builds the bordered 16-bit Bayer mosaic that the demosaicing kernels read. PrepareMosaic sizes
 * and zero-fills the buffer and sets the red site from the phase. StoreMosaicRow copies each image
 * row with its mirrored left and right border. MirrorMosaicRows must run after every row is
 * stored: it copies whole bordered rows into the top and bottom border. The file also maps each
 * algorithm to its row kernel and computes the directional green estimates that several kernels
 * share.
 */
#include "image/convert/Mosaic.h"

#include <cstdlib>
#include <cstring>

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            /** The inside index that mirrors i; periodic, so a border wider than the image still works. */
            size_t Mirror(ptrdiff_t i, size_t n)
            {
                // A one-sample line would make the period 0 and the modulo undefined, so every
                // index maps to 0.
                if (n == 1)
                    return 0;
                // The mirror repeats every 2n - 2 samples. With n = 5 (period 8), i = -1 gives 7
                // and then 8 - 7 = 1; i = 5 gives 3; i = -4 gives 4.
                const ptrdiff_t period = ptrdiff_t(2 * n - 2);
                ptrdiff_t m = i % period;
                // C++ % keeps the sign of i, so a negative remainder is moved into 0 .. period -
                // 1.
                if (m < 0)
                    m += period;
                return size_t(m < ptrdiff_t(n) ? m : period - m);
            }
        } // namespace

        void PrepareMosaic(Mosaic& mosaic, size_t width, size_t height, Pixel::BayerPhase phase, unsigned bits)
        {
            mosaic.width = width;
            mosaic.height = height;
            mosaic.bits = bits;
            // For example, 12 bits gives max 4095.
            mosaic.max = int((1u << bits) - 1);
            mosaic.stride = ptrdiff_t(width) + 2 * kMosaicBorder;
            // Zero-fills the bordered buffer, reusing the vector's storage when it is large
            // enough.
            mosaic.samples.assign(size_t(mosaic.stride) * (height + 2 * kMosaicBorder), 0);
            // origin skips kMosaicBorder rows and kMosaicBorder columns, so x and y from -4 to the
            // size + 3 are in range.
            mosaic.origin = mosaic.samples.data() + kMosaicBorder * mosaic.stride + kMosaicBorder;
            // No default: any other phase leaves redX and redY as they were.
            switch (phase)
            {
            case Pixel::BayerPhase::RG:
                mosaic.redX = 0, mosaic.redY = 0;
                break;
            case Pixel::BayerPhase::GR:
                mosaic.redX = 1, mosaic.redY = 0;
                break;
            case Pixel::BayerPhase::GB:
                mosaic.redX = 0, mosaic.redY = 1;
                break;
            case Pixel::BayerPhase::BG:
                mosaic.redX = 1, mosaic.redY = 1;
                break;
            }
        }

        void StoreMosaicRow(Mosaic& mosaic, size_t y, const uint16_t* samples)
        {
            uint16_t* row = const_cast<uint16_t*>(mosaic.Row(ptrdiff_t(y)));
            // Two bytes per 16-bit sample.
            std::memcpy(row, samples, mosaic.width * 2);
            for (ptrdiff_t k = 1; k <= kMosaicBorder; ++k)
            {
                // With width 640, x = -1 reads sample 1 and x = 640 reads Mirror(640, 640) = 1278
                // - 640 = 638.
                row[-k] = samples[Mirror(-k, mosaic.width)];
                row[ptrdiff_t(mosaic.width) - 1 + k] = samples[Mirror(ptrdiff_t(mosaic.width) - 1 + k, mosaic.width)];
            }
        }

        void MirrorMosaicRows(Mosaic& mosaic)
        {
            // A whole stride is copied, left and right borders included, so the stored rows must
            // already carry their side borders. The corners then come out mirrored in both
            // directions.
            const size_t bytes = size_t(mosaic.stride) * 2;
            const ptrdiff_t h = ptrdiff_t(mosaic.height);
            for (ptrdiff_t k = 1; k <= kMosaicBorder; ++k)
            {
                // Starting kMosaicBorder samples left of each row pointer covers that row's left
                // border.
                std::memcpy(const_cast<uint16_t*>(mosaic.Row(-k)) - kMosaicBorder,
                            mosaic.Row(ptrdiff_t(Mirror(-k, mosaic.height))) - kMosaicBorder, bytes);
                std::memcpy(const_cast<uint16_t*>(mosaic.Row(h - 1 + k)) - kMosaicBorder,
                            mosaic.Row(ptrdiff_t(Mirror(h - 1 + k, mosaic.height))) - kMosaicBorder, bytes);
            }
        }

        // NONE falls to the default and gives null, which SetColorProcessing relies on to reject
        // unknown values.
        DemosaicRow DemosaicKernel(ColorProcessingAlgorithm algorithm)
        {
            switch (algorithm)
            {
            case OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR:
                return DemosaicNearestNeighbor;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR_AVG:
                return DemosaicNearestNeighborAverage;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_BILINEAR:
                return DemosaicBilinear;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_EDGE_SENSING:
                return DemosaicEdgeSensing;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR:
                return DemosaicHighQualityLinear;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_IPP:
                return DemosaicAdaptiveHomogeneity;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_DIRECTIONAL_FILTER:
                return DemosaicDirectional;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_RIGOROUS:
                return DemosaicVariableGradients;
            case OSTREL_COLOR_PROCESSING_ALGORITHM_WEIGHTED_DIRECTIONAL_FILTER:
                return DemosaicWeightedDirectional;
            default:
                return nullptr;
            }
        }

        DirectionalGreen EstimateGreen(const Mosaic& m, ptrdiff_t x, ptrdiff_t y)
        {
            // The centre sample is doubled for the second differences below. Those read two sites
            // away along the row or column, which have the centre's colour and lie within the
            // 4-sample border.
            const int c2 = 2 * m.At(x, y);
            const int w = m.At(x - 1, y), e = m.At(x + 1, y), n = m.At(x, y - 1), s = m.At(x, y + 1);
            const int lapH = c2 - m.At(x - 2, y) - m.At(x + 2, y);
            const int lapV = c2 - m.At(x, y - 2) - m.At(x, y + 2);
            DirectionalGreen green;
            // Example: w = 100, e = 120, a centre of 80 and 70 and 90 two sites away give lapH =
            // 0, horizontal4 = 440 (estimate 110) and gradientH = 20.
            green.horizontal4 = 2 * (w + e) + lapH;
            green.vertical4 = 2 * (n + s) + lapV;
            green.gradientH = std::abs(w - e) + std::abs(lapH);
            green.gradientV = std::abs(n - s) + std::abs(lapV);
            return green;
        }
    } // namespace Convert
} // namespace Ostrel
