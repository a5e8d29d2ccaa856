// The simulated camera's test pattern, checked pixel by pixel on images taken through the SDK:
// for every mono, Bayer and polarised format the sample at column x, row y of frame n is
// (x + OffsetX + y + OffsetY + n) mod 2^bits, x and y counted in the delivered (binned) image;
// the colour formats follow their documented patterns. The samples are unpacked here, by the
// packing rules of the formats, independently of the simulator's own packer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_sim_support.h"

using namespace ostrel_test;

namespace
{
    enum class Layout
    {
        Bits8,
        Bits16,
        Packed,
        RGB,
        BGR,
        YCbCr,
    };

    struct Format
    {
        const char* name;
        unsigned bits;
        Layout layout;
    };

    struct Region
    {
        int64_t width, height, offsetX, offsetY, binningH, binningV;
    };

    struct PatternCase
    {
        Format format;
        Region region;
    };

    std::string Name(const testing::TestParamInfo<PatternCase>& info)
    {
        const Region& r = info.param.region;
        return std::string(info.param.format.name) + "_" + std::to_string(r.width) + "x" + std::to_string(r.height) + "_at_" +
               std::to_string(r.offsetX) + "_" + std::to_string(r.offsetY) + "_bin" + std::to_string(r.binningH) + "x" +
               std::to_string(r.binningV);
    }

    /** The samples of a row of a packed format: a little-endian bit stream, least significant bit first. */
    std::vector<uint32_t> Unpack(const uint8_t* row, size_t count, unsigned bits)
    {
        std::vector<uint32_t> samples(count);
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t value = 0;
            for (unsigned b = 0; b < bits; ++b)
            {
                const size_t bit = i * bits + b;
                value |= uint32_t((row[bit / 8] >> (bit % 8)) & 1) << b;
            }
            samples[i] = value;
        }
        return samples;
    }

    /** Checks every sample of one frame; returns the number of wrong ones (reporting the first few). */
    size_t CheckFrame(const ImagePtr& image, const Format& format, const Region& r)
    {
        const uint64_t n = image->GetFrameID();
        const size_t width = size_t(r.width), height = size_t(r.height);
        const uint8_t* data = static_cast<const uint8_t*>(image->GetData());
        const size_t stride = image->GetStride();
        const uint32_t mask = (1u << format.bits) - 1;
        size_t wrong = 0;
        auto expect = [&](size_t x, size_t y, uint32_t actual, uint32_t expected, const char* what) {
            if (actual != expected && wrong++ < 5)
                ADD_FAILURE() << format.name << " frame " << n << " " << what << " at (" << x << ", " << y << "): " << actual
                              << " instead of " << expected;
        };
        for (size_t y = 0; y < height; ++y)
        {
            const uint8_t* row = data + y * stride;
            const uint32_t start = uint32_t(r.offsetX + int64_t(y) + r.offsetY + int64_t(n));
            std::vector<uint32_t> packed;
            if (format.layout == Layout::Packed)
                packed = Unpack(row, width, format.bits);
            for (size_t x = 0; x < width; ++x)
            {
                const uint32_t mono = (start + uint32_t(x)) & mask;
                switch (format.layout)
                {
                case Layout::Bits8:
                    expect(x, y, row[x], mono, "sample");
                    break;
                case Layout::Bits16:
                    expect(x, y, uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8, mono, "sample");
                    break;
                case Layout::Packed:
                    expect(x, y, packed[x], mono, "sample");
                    break;
                case Layout::RGB:
                case Layout::BGR:
                {
                    const uint32_t red = uint32_t(x + r.offsetX + n) & 255, green = uint32_t(y + r.offsetY + n) & 255, blue = mono;
                    const bool rgb = format.layout == Layout::RGB;
                    expect(x, y, row[3 * x + (rgb ? 0 : 2)], red, "red");
                    expect(x, y, row[3 * x + 1], green, "green");
                    expect(x, y, row[3 * x + (rgb ? 2 : 0)], blue, "blue");
                    break;
                }
                case Layout::YCbCr:
                {
                    const size_t pair = x & ~size_t(1);
                    expect(x, y, row[2 * x], mono, "Y");
                    const uint32_t chroma = x % 2 == 0 ? uint32_t(pair + r.offsetX + n) & 255 : uint32_t(y + r.offsetY + n) & 255;
                    expect(x, y, row[2 * x + 1], chroma, x % 2 == 0 ? "Cb" : "Cr");
                    break;
                }
                }
            }
        }
        return wrong;
    }

    class Pattern : public SimulatedSystem, public testing::WithParamInterface<PatternCase>
    {
      protected:
        int CameraCount() const override { return 1; }
    };

    TEST_P(Pattern, EverySampleFollowsTheFormula)
    {
        const Format& format = GetParam().format;
        const Region& r = GetParam().region;
        InitFirst();
        GenApi::INodeMap& map = camera->GetNodeMap();
        SetInt(map, "BinningHorizontal", r.binningH);
        SetInt(map, "BinningVertical", r.binningV);
        SetInt(map, "OffsetX", 0);
        SetInt(map, "OffsetY", 0);
        SetInt(map, "Width", r.width);
        SetInt(map, "Height", r.height);
        SetInt(map, "OffsetX", r.offsetX);
        SetInt(map, "OffsetY", r.offsetY);
        SetEnum(map, "PixelFormat", format.name);
        SetEnum(map, "TestPattern", "Increment");
        camera->BeginAcquisition();
        // Two frames: the frame-dependent part must move with n.
        for (uint64_t n = 0; n < 2; ++n)
        {
            ImagePtr image = camera->GetNextImage(5000);
            ASSERT_EQ(image->GetFrameID(), n);
            ASSERT_EQ(image->GetWidth(), size_t(r.width));
            ASSERT_EQ(image->GetHeight(), size_t(r.height));
            ASSERT_EQ(image->GetXOffset(), size_t(r.offsetX));
            ASSERT_EQ(image->GetYOffset(), size_t(r.offsetY));
            ASSERT_EQ(std::string(image->GetPixelFormatName().c_str()), format.name);
            ASSERT_FALSE(image->IsIncomplete());
            EXPECT_EQ(CheckFrame(image, format, r), 0u);
            image->Release();
        }
        camera->EndAcquisition();
    }

    const Format kFormats[] = {
        {"Mono8", 8, Layout::Bits8},         {"Mono10", 10, Layout::Bits16},      {"Mono10p", 10, Layout::Packed},
        {"Mono12", 12, Layout::Bits16},      {"Mono12p", 12, Layout::Packed},     {"Mono16", 16, Layout::Bits16},
        {"BayerRG8", 8, Layout::Bits8},      {"BayerGB8", 8, Layout::Bits8},      {"BayerGR8", 8, Layout::Bits8},
        {"BayerBG8", 8, Layout::Bits8},      {"BayerRG12p", 12, Layout::Packed},  {"BayerRG16", 16, Layout::Bits16},
        {"Polarized8", 8, Layout::Bits8},    {"RGB8", 8, Layout::RGB},            {"BGR8", 8, Layout::BGR},
        {"YCbCr422_8", 8, Layout::YCbCr},
    };

    // A small region near the origin; an offset one that wraps 8-bit samples within a row and
    // makes row starts odd for the packed formats' phases; a binned one near the binned edge; a
    // narrow one taller than the 256 rows after which every 8-bit row-dependent part repeats.
    const Region kRegions[] = {
        {64, 16, 0, 0, 1, 1},
        {300, 9 * 2, 1020, 254, 1, 1},
        {256, 40, 248, 340, 2, 4},
        {40, 600, 8, 902, 1, 1},
    };

    std::vector<PatternCase> Cases()
    {
        std::vector<PatternCase> cases;
        for (const Format& format : kFormats)
            for (const Region& region : kRegions)
                cases.push_back(PatternCase{format, region});
        return cases;
    }

    INSTANTIATE_TEST_SUITE_P(Formats, Pattern, testing::ValuesIn(Cases()), Name);

    // The largest wrap: a 16-bit pattern over a full-width row at the far corner of the sensor.
    TEST_F(SimulatedSystem, SixteenBitPatternSpansTheWholeSensorWidth)
    {
        InitFirst();
        GenApi::INodeMap& map = camera->GetNodeMap();
        SetEnum(map, "PixelFormat", "Mono16");
        SetEnum(map, "TestPattern", "Increment");
        SetInt(map, "Height", 8);
        SetInt(map, "OffsetY", 1528);
        camera->BeginAcquisition();
        ImagePtr image = camera->GetNextImage(5000);
        const Format mono16{"Mono16", 16, Layout::Bits16};
        EXPECT_EQ(CheckFrame(image, mono16, Region{2048, 8, 0, 1528, 1, 1}), 0u);
        image->Release();
        camera->EndAcquisition();
    }
} // namespace
