// Packing and unpacking of rows: every width of sample both ways, odd counts included, and
// never a byte written past the row.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "PixelFormatTable.h"
#include "image/ImageLayout.h"
#include "image/pixel/PixelLayout.h"
#include "image/pixel/PixelPacking.h"

using namespace Ostrel;
using PixelFormatTable::Packing;

namespace
{
    std::vector<uint16_t> RandomSamples(size_t count, unsigned bits, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint16_t> samples(count);
        for (uint16_t& s : samples)
            s = uint16_t(random() & ((1u << bits) - 1));
        return samples;
    }

    struct Case
    {
        Packing packing;
        unsigned bits;
    };

    // Printed by name: the bytes of the struct include padding.
    void PrintTo(const Case& c, std::ostream* os)
    {
        *os << "packing " << int(c.packing) << ", " << c.bits << " bits";
    }
} // namespace

class PackingRoundTrip : public ::testing::TestWithParam<Case>
{
};

TEST_P(PackingRoundTrip, UnpackGivesBackWhatWasPackedAndStaysInsideTheRow)
{
    const Case c = GetParam();
    for (size_t count : {1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 101})
    {
        const std::vector<uint16_t> samples = RandomSamples(count, c.bits, unsigned(count * 131 + c.bits));
        const size_t bytes = Pixel::PackedBytes(c.packing, count, c.bits);
        // Guard bytes after the row must survive packing.
        std::vector<uint8_t> row(bytes + 8, 0xA5);
        Pixel::PackRow(c.packing, samples.data(), count, c.bits, row.data());
        for (size_t i = bytes; i < row.size(); ++i)
            ASSERT_EQ(row[i], 0xA5) << "byte " << i << " past a row of " << bytes << " for " << count << " samples";
        std::vector<uint16_t> back(count + 4, 0xFFFF);
        Pixel::UnpackRow(c.packing, row.data(), count, c.bits, back.data());
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(back[i], samples[i]) << "sample " << i << " of " << count;
        EXPECT_EQ(back[count], 0xFFFF) << "unpacking wrote past the samples";
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (unsigned bits = 1; bits <= 16; ++bits)
        cases.push_back({Packing::Lsb, bits});
    cases.push_back({Packing::Gev, 10});
    cases.push_back({Packing::Gev, 12});
    cases.push_back({Packing::None, 8});
    cases.push_back({Packing::None, 12});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, PackingRoundTrip, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const char* name = info.param.packing == Packing::Lsb   ? "Lsb"
                                                : info.param.packing == Packing::Gev ? "Gev"
                                                                                     : "None";
                             return std::string(name) + std::to_string(info.param.bits);
                         });

TEST(PixelPacking, GevTwelveBitsMatchesTheGigEVisionLayout)
{
    // 0xABC and 0x123: high bytes first and last, the low nibbles shared in the middle.
    const uint16_t samples[2] = {0xABC, 0x123};
    uint8_t row[3];
    Pixel::PackGev(samples, 2, 12, row);
    EXPECT_EQ(row[0], 0xAB);
    EXPECT_EQ(row[1], 0x3C);
    EXPECT_EQ(row[2], 0x12);
}

TEST(PixelPacking, LsbTwelveBitsMatchesPfnc)
{
    const uint16_t samples[2] = {0xABC, 0x123};
    uint8_t row[3];
    Pixel::PackLsb(samples, 2, 12, row);
    EXPECT_EQ(row[0], 0xBC);
    EXPECT_EQ(row[1], 0x3A);
    EXPECT_EQ(row[2], 0x12);
}

// The converter's idea of a row must be the image's: for every format it reads, a row of
// whole pixel groups takes exactly the stride the pixel-format table gives the image.
TEST(PixelLayout, RowsOfEveryReadableFormatHaveTheImageStride)
{
    size_t readable = 0;
    for (unsigned i = 0; i < unsigned(NUM_PIXELFORMAT); ++i)
    {
        const auto format = static_cast<PixelFormatEnums>(i);
        const Pixel::Layout& layout = Pixel::LayoutOf(format);
        if (layout.model == Pixel::Model::Unsupported)
            continue;
        ++readable;
        for (size_t width : {4, 8, 12, 1000})
        {
            const size_t stride = ImageInternal::ComputeLayout(width, 1, 0, 0, format).stride;
            const unsigned planes = layout.packing == Packing::Planar ? 3 : 1;
            EXPECT_EQ(Pixel::RowBytes(layout, width) * planes, stride)
                << PixelFormatTable::kEntries[i].name << " at width " << width;
        }
    }
    // Mono, Bayer, RGB, BGR, YCbCr, YUV and Polarized formats in every depth.
    EXPECT_GT(readable, 120u);
}
