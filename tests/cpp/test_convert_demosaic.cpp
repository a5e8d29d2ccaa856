// The demosaicing kernels on scenes whose answer is known, for every algorithm and every
// Bayer pattern: a flat colour comes back unchanged everywhere (edges included), and a grey
// ramp comes back grey inside the image.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "OstrelDefs.h"
#include "image/convert/Mosaic.h"

using namespace Ostrel;
using namespace Ostrel::Convert;

namespace
{
    struct Case
    {
        ColorProcessingAlgorithm algorithm;
        Pixel::BayerPhase phase;
    };

    // Printed by name: the bytes of the struct include padding.
    void PrintTo(const Case& c, std::ostream* os)
    {
        *os << "algorithm " << int(c.algorithm) << ", pattern " << int(c.phase);
    }

    /** The mosaic of a scene given as a function of (x, y) returning R, G, B. */
    template <class Scene>
    Mosaic MakeMosaic(size_t width, size_t height, Pixel::BayerPhase phase, Scene scene)
    {
        Mosaic mosaic;
        PrepareMosaic(mosaic, width, height, phase, 12);
        std::vector<uint16_t> row(width);
        for (size_t y = 0; y < height; ++y)
        {
            for (size_t x = 0; x < width; ++x)
            {
                int rgb[3];
                scene(int(x), int(y), rgb);
                row[x] = uint16_t(rgb[int(mosaic.SiteAt(ptrdiff_t(x), ptrdiff_t(y)))]);
            }
            StoreMosaicRow(mosaic, y, row.data());
        }
        MirrorMosaicRows(mosaic);
        return mosaic;
    }
} // namespace

class DemosaicKnownScenes : public ::testing::TestWithParam<Case>
{
};

TEST_P(DemosaicKnownScenes, FlatColourComesBackUnchanged)
{
    const Case c = GetParam();
    const DemosaicRow kernel = DemosaicKernel(c.algorithm);
    ASSERT_NE(kernel, nullptr);
    // Odd sizes: the last row and column have no partner cell inside the image.
    const size_t width = 13, height = 9;
    const Mosaic mosaic = MakeMosaic(width, height, c.phase, [](int, int, int* rgb) {
        rgb[0] = 3000, rgb[1] = 1200, rgb[2] = 250;
    });
    std::vector<uint16_t> out(width * 4);
    for (size_t y = 0; y < height; ++y)
    {
        kernel(mosaic, y, out.data());
        for (size_t x = 0; x < width; ++x)
        {
            ASSERT_EQ(out[x * 4 + 0], 3000) << "R at " << x << ", " << y;
            ASSERT_EQ(out[x * 4 + 1], 1200) << "G at " << x << ", " << y;
            ASSERT_EQ(out[x * 4 + 2], 250) << "B at " << x << ", " << y;
            ASSERT_EQ(out[x * 4 + 3], 4095) << "A at " << x << ", " << y;
        }
    }
}

TEST_P(DemosaicKnownScenes, GreyRampStaysGreyInside)
{
    const Case c = GetParam();
    const DemosaicRow kernel = DemosaicKernel(c.algorithm);
    const size_t width = 24, height = 16;
    const Mosaic mosaic = MakeMosaic(width, height, c.phase, [](int x, int y, int* rgb) {
        rgb[0] = rgb[1] = rgb[2] = 100 + 40 * x + 8 * y;
    });
    std::vector<uint16_t> out(width * 4);
    // The nearest-neighbour methods copy from a neighbouring site, so they are off by one
    // step of the ramp; the interpolating ones are exact on a linear ramp.
    const bool replicates = c.algorithm == OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR ||
                            c.algorithm == OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR_AVG;
    const int tolerance = replicates ? 48 : 1;
    for (size_t y = 3; y + 3 < height; ++y)
    {
        kernel(mosaic, y, out.data());
        for (size_t x = 3; x + 3 < width; ++x)
        {
            const int truth = int(100 + 40 * x + 8 * y);
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(out[x * 4 + ch], truth, tolerance) << "channel " << ch << " at " << x << ", " << y;
        }
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (int a = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR;
         a <= OSTREL_COLOR_PROCESSING_ALGORITHM_WEIGHTED_DIRECTIONAL_FILTER; ++a)
        for (auto phase : {Pixel::BayerPhase::RG, Pixel::BayerPhase::GR, Pixel::BayerPhase::GB, Pixel::BayerPhase::BG})
            cases.push_back({ColorProcessingAlgorithm(a), phase});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    static const char* const phases[] = {"RG", "GR", "GB", "BG"};
    return "Algorithm" + std::to_string(int(info.param.algorithm)) + "_" + phases[int(info.param.phase)];
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithmAndPattern, DemosaicKnownScenes, ::testing::ValuesIn(AllCases()), CaseName);

TEST(Demosaic, NoneAndUnknownAlgorithmsHaveNoKernel)
{
    EXPECT_EQ(DemosaicKernel(OSTREL_COLOR_PROCESSING_ALGORITHM_NONE), nullptr);
    EXPECT_EQ(DemosaicKernel(ColorProcessingAlgorithm(42)), nullptr);
}
