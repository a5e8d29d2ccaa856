/*
 * Computes per-channel histograms, ranges and means of an image's pixels and stores them in an
 * ImageStatistics, whose Impl keeps an enabled flag and a result for each channel.
 * CalculateStatistics checks the image's layout and buffer size, then reads each row through the
 * converter's ReadRow. It feeds grey, red, green, blue, hue, saturation and lightness
 * accumulators, but only for the channels that are enabled when it starts. Mono pixels count as
 * equal R, G and B, Bayer pixels go to the colour of their mosaic site with HSL taken from each
 * complete 2 x 2 cell, and YCbCr rows are converted to RGB first. Finished histograms are copied
 * out through SetStatistics, and GetStatistics hands them back by pointer without copying.
 */
#include "ImageStatistics.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Interface/IImage.h"
#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "image/convert/ColourStep.h"
#include "image/convert/ReadStep.h"
#include "image/convert/WorkRow.h"
#include "image/pixel/PixelLayout.h"

namespace Ostrel
{
    namespace
    {
        // Channels are indexed by their StatisticsChannel value, from 0 to kChannels - 1, and
        // every per-channel array here has this length.
        constexpr unsigned kChannels = OSTREL_STATISTICS_CHANNEL_NUM_CHANNELS;
        // Hue is counted in whole degrees from 0 to 359, so its histogram always has 360 bins
        // whatever the sample depth.
        constexpr unsigned kHueBins = 360;

        // One channel's stored result. histogram owns bins ints, or is null while the channel has
        // never been set. rangeMin and rangeMax bound the possible values, and valueMin and
        // valueMax the ones actually seen.
        struct ChannelResult
        {
            unsigned int rangeMin = 0, rangeMax = 0, valueMin = 0, valueMax = 0, bins = 0;
            float mean = 0.0f;
            std::unique_ptr<int[]> histogram;
        };

        // Maps a channel to its array index and throws OSTREL_ERR_INVALID_PARAMETER for values at
        // or past kChannels, so no per-channel lookup below can index out of range.
        unsigned Index(StatisticsChannel channel)
        {
            const unsigned index = static_cast<unsigned>(channel);
            if (index >= kChannels)
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_PARAMETER,
                    ("Statistics channel " + std::to_string(static_cast<long>(channel)) +
                     " is not one of OSTREL_STATISTICS_CHANNEL_GREY (0) .. OSTREL_STATISTICS_CHANNEL_LIGHTNESS (6).")
                        .c_str());
            return index;
        }

        /** Counts values into a histogram of `bins` bins while it runs. */
        struct Accumulator
        {
            std::vector<int> histogram;
            uint64_t count = 0;
            uint64_t sum = 0;

            // Sizes the histogram to bins zeroed entries and clears the totals. An Accumulator
            // that was never reset has an empty histogram, so Add must not be called on it.
            void Reset(unsigned bins)
            {
                histogram.assign(bins, 0);
                count = sum = 0;
            }

            // Precondition: value < histogram.size(). There is no bounds check, so the caller must
            // size each histogram for its channel's value range. sum is 64-bit so that summing
            // many large samples doesn't wrap.
            void Add(unsigned value)
            {
                ++histogram[value];
                ++count;
                sum += value;
            }
        };

        // Integer division rounded toward negative infinity, whereas C++ / truncates toward zero.
        // For FloorDiv(-7, 2), q = -3 and the remainder is -1; the signs differ, so it returns -4.
        // den must not be zero.
        int FloorDiv(int num, int den)
        {
            const int q = num / den;
            return (num % den != 0 && (num < 0) != (den < 0)) ? q - 1 : q;
        }

        /** Hue (whole degrees), saturation and lightness (0 .. max) of an RGB value. */
        void ToHsl(int r, int g, int b, int max, unsigned& h, unsigned& s, unsigned& l)
        {
            const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
            const int chroma = hi - lo;
            // Lightness is the floor of (hi + lo) / 2, so it never exceeds max.
            l = unsigned((hi + lo) >> 1);
            // Grey values, where all three samples are equal, have no hue and no saturation.
            // Returning here also keeps chroma, the divisor below, nonzero.
            if (chroma == 0)
            {
                h = s = 0;
                return;
            }
            // d is the HSL saturation denominator, max - |2L - max|, at sample scale. With chroma
            // > 0 we have 0 < hi + lo < 2 * max, so d > 0. Adding d before dividing by 2d rounds
            // to nearest: pure red at max 255 gives d = 255 and s = (130050 + 255) / 510 = 255.
            // Since chroma <= d, s never exceeds max.
            const int64_t d = max - std::abs(hi + lo - max);
            s = unsigned((2 * int64_t(chroma) * max + d) / (2 * d));
            // Each sextant moves at most 60 degrees either way from its base: red-dominant gives
            // -60 .. 60, green 60 .. 180 and blue 180 .. 300. For r 255, g 128, b 0 the hue is
            // FloorDiv(7680, 255) = 30.
            int hue;
            if (hi == r)
                hue = FloorDiv(60 * (g - b), chroma);
            else if (hi == g)
                hue = 120 + FloorDiv(60 * (b - r), chroma);
            else
                hue = 240 + FloorDiv(60 * (r - g), chroma);
            // Negative red-sextant hues wrap to 300 .. 359, so h always falls in 0 .. 359 and fits
            // the 360 hue bins.
            h = unsigned(hue < 0 ? hue + 360 : hue);
        }
    } // namespace

    // Per-object state: which channels CalculateStatistics should compute, and the last result
    // stored for each channel.
    struct ImageStatistics::Impl
    {
        bool enabled[kChannels] = {};
        ChannelResult results[kChannels];

        // Deep copy. ChannelResult's unique_ptr can't be copied, so each histogram is freshly
        // allocated with from.bins entries; a null source histogram leaves the target null.
        void CopyFrom(const Impl& other)
        {
            for (unsigned c = 0; c < kChannels; ++c)
            {
                enabled[c] = other.enabled[c];
                const ChannelResult& from = other.results[c];
                ChannelResult& to = results[c];
                to.rangeMin = from.rangeMin;
                to.rangeMax = from.rangeMax;
                to.valueMin = from.valueMin;
                to.valueMax = from.valueMax;
                to.bins = from.bins;
                to.mean = from.mean;
                to.histogram.reset();
                if (from.histogram)
                {
                    to.histogram.reset(new int[from.bins]);
                    std::copy(from.histogram.get(), from.histogram.get() + from.bins, to.histogram.get());
                }
            }
        }
    };

    ImageStatistics::ImageStatistics() : m_pImpl(new Impl) {}

    ImageStatistics::ImageStatistics(const ImageStatistics& other) : m_pImpl(new Impl)
    {
        m_pImpl->CopyFrom(*other.m_pImpl);
    }

    ImageStatistics& ImageStatistics::operator=(const ImageStatistics& other)
    {
        // The self-check is needed because CopyFrom resets the target histogram before copying,
        // which on self-assignment would free the very array it is about to read.
        if (this != &other)
            m_pImpl->CopyFrom(*other.m_pImpl);
        return *this;
    }

    ImageStatistics::~ImageStatistics() = default;

    void ImageStatistics::EnableAll()
    {
        std::fill(m_pImpl->enabled, m_pImpl->enabled + kChannels, true);
    }

    void ImageStatistics::DisableAll()
    {
        std::fill(m_pImpl->enabled, m_pImpl->enabled + kChannels, false);
    }

    void ImageStatistics::EnableGreyOnly()
    {
        // DisableAll runs first so that only the named channels stay enabled; the RGB and HSL
        // variants below work the same way.
        DisableAll();
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_GREY] = true;
    }

    void ImageStatistics::EnableRGBOnly()
    {
        DisableAll();
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_RED] = true;
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_GREEN] = true;
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_BLUE] = true;
    }

    void ImageStatistics::EnableHSLOnly()
    {
        DisableAll();
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_HUE] = true;
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_SATURATION] = true;
        m_pImpl->enabled[OSTREL_STATISTICS_CHANNEL_LIGHTNESS] = true;
    }

    void ImageStatistics::SetChannelStatus(StatisticsChannel channel, bool enable)
    {
        m_pImpl->enabled[Index(channel)] = enable;
    }

    bool ImageStatistics::GetChannelStatus(StatisticsChannel channel) const
    {
        return m_pImpl->enabled[Index(channel)];
    }

    void ImageStatistics::GetStatistics(
        StatisticsChannel channel,
        unsigned int* pRangeMin,
        unsigned int* pRangeMax,
        unsigned int* pPixelValueMin,
        unsigned int* pPixelValueMax,
        unsigned int* pNumPixelValues,
        float* pPixelValueMean,
        int** ppHistogram) const
    {
        // Every out pointer may be null and is then skipped. A channel with no histogram reports 0
        // values and a null pointer. The returned histogram stays owned by this object and lasts
        // until the channel is set again, the object is assigned to, or it is destroyed.
        const ChannelResult& result = m_pImpl->results[Index(channel)];
        if (pRangeMin)
            *pRangeMin = result.rangeMin;
        if (pRangeMax)
            *pRangeMax = result.rangeMax;
        if (pPixelValueMin)
            *pPixelValueMin = result.valueMin;
        if (pPixelValueMax)
            *pPixelValueMax = result.valueMax;
        if (pNumPixelValues)
            *pNumPixelValues = result.histogram ? result.bins : 0;
        if (pPixelValueMean)
            *pPixelValueMean = result.mean;
        if (ppHistogram)
            *ppHistogram = result.histogram.get();
    }

    void ImageStatistics::SetStatistics(
        StatisticsChannel channel,
        unsigned int rangeMin,
        unsigned int rangeMax,
        unsigned int pixelValueMin,
        unsigned int pixelValueMax,
        float pixelValueMean,
        std::unique_ptr<int[]> histogram,
        unsigned int numPixelValues)
    {
        // Takes ownership of histogram. numPixelValues must be its length, because CopyFrom and
        // GetStatistics rely on bins for that.
        ChannelResult& result = m_pImpl->results[Index(channel)];
        result.rangeMin = rangeMin;
        result.rangeMax = rangeMax;
        result.valueMin = pixelValueMin;
        result.valueMax = pixelValueMax;
        result.mean = pixelValueMean;
        result.histogram = std::move(histogram);
        result.bins = numPixelValues;
    }

    void IImage::CalculateStatistics(ImageStatistics& pStatistics) const
    {
        const ImagePixelView view = GetPixelView();
        const Pixel::Layout& layout = Pixel::LayoutOf(view.pixelFormat);
        if (layout.model == Pixel::Model::Unsupported)
            OSTREL_THROW(
                OSTREL_ERR_NOT_IMPLEMENTED,
                (std::string("Statistics cannot be computed for ") + PixelFormatTable::Lookup(view.pixelFormat).name +
                 ", since " + layout.unsupportedBecause + ".")
                    .c_str());
        if (view.data == nullptr)
            OSTREL_THROW(OSTREL_ERR_INVALID_BUFFER, "The image has no data: it was released, or never given pixels.");
        // The width must fill whole pixel groups; for example, a width of 641 with 2-pixel groups
        // is refused.
        if (layout.packing == PixelFormatTable::Packing::Planar || layout.groupPixels > 1)
        {
            // Planar and sub-sampled layouts are read like the converter reads them.
            if (view.width % layout.groupPixels != 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The image's width does not fill its pixel groups.");
        }
        Convert::ImageBytes bytes;
        bytes.data = static_cast<uint8_t*>(const_cast<void*>(view.data));
        bytes.width = view.width;
        bytes.height = view.height;
        bytes.layout = &layout;
        // Planar planes are treated as tightly packed rows of RowBytes each, so view.stride is not
        // used for them.
        bytes.stride = layout.packing == PixelFormatTable::Packing::Planar ? Pixel::RowBytes(layout, view.width) : view.stride;
        const unsigned planes = layout.packing == PixelFormatTable::Packing::Planar ? 3 : 1;
        // The last row of the last plane must end inside imageSize, and it starts (planes * height
        // - 1) strides in. A 3-plane image 4 rows high, with a stride and row of 100 bytes, needs
        // 11 * 100 + 100 = 1200 bytes. A height of 0 skips the check, since planes * height - 1
        // would wrap.
        if (view.height != 0 &&
            view.imageSize < (planes * view.height - 1) * bytes.stride + Pixel::RowBytes(layout, view.width))
            OSTREL_THROW(OSTREL_ERR_INVALID_BUFFER, "The image's rows do not fit its size; its layout is inconsistent.");

        // The enabled flags are read once, so toggling channels during the run has no effect.
        // Channels that are not wanted keep their previous results.
        bool wanted[kChannels];
        for (unsigned c = 0; c < kChannels; ++c)
            wanted[c] = pStatistics.GetChannelStatus(static_cast<StatisticsChannel>(c));
        const unsigned bits = layout.sampleBits;
        const int max = int(Pixel::MaxSample(layout));
        Accumulator acc[kChannels];
        for (unsigned c = 0; c < kChannels; ++c)
            if (wanted[c])
                acc[c].Reset(c == OSTREL_STATISTICS_CHANNEL_HUE ? kHueBins : 1u << bits);
        // ToHsl runs only when a hue, saturation or lightness channel is wanted.
        const auto addHsl = [&](int r, int g, int b) {
            if (!wanted[OSTREL_STATISTICS_CHANNEL_HUE] && !wanted[OSTREL_STATISTICS_CHANNEL_SATURATION] &&
                !wanted[OSTREL_STATISTICS_CHANNEL_LIGHTNESS])
                return;
            unsigned h, s, l;
            ToHsl(r, g, b, max, h, s, l);
            if (wanted[OSTREL_STATISTICS_CHANNEL_HUE])
                acc[OSTREL_STATISTICS_CHANNEL_HUE].Add(h);
            if (wanted[OSTREL_STATISTICS_CHANNEL_SATURATION])
                acc[OSTREL_STATISTICS_CHANNEL_SATURATION].Add(s);
            if (wanted[OSTREL_STATISTICS_CHANNEL_LIGHTNESS])
                acc[OSTREL_STATISTICS_CHANNEL_LIGHTNESS].Add(l);
        };

        const size_t width = view.width;
        std::vector<uint16_t> scratch(width * (layout.groupSamples + 4) + 16);
        // row holds one sample per pixel for Mono and Bayer, and four per pixel otherwise, read as
        // R, G, B first. rgb receives converted YCbCr rows, and previous keeps the last Bayer row.
        std::vector<uint16_t> row(width * 4 + 16), rgb(width * 4 + 16), previous(width + 16);
        const Convert::WorkFormat form = Convert::WorkFormatOf(layout);
        for (size_t y = 0; y < view.height; ++y)
        {
            Convert::ReadRow(bytes, y, scratch.data(), row.data());
            if (layout.model == Pixel::Model::Mono || layout.model == Pixel::Model::Bayer)
            {
                const bool bayer = layout.model == Pixel::Model::Bayer;
                const Pixel::BayerPhase phase = layout.phase;
                // redX and redY give the column and row parity of the red site in each 2 x 2 cell:
                // 0, 0 for RG; 1, 0 for GR; 0, 1 for GB; 1, 1 for BG.
                const int redX = (phase == Pixel::BayerPhase::GR || phase == Pixel::BayerPhase::BG) ? 1 : 0;
                const int redY = (phase == Pixel::BayerPhase::GB || phase == Pixel::BayerPhase::BG) ? 1 : 0;
                for (size_t x = 0; x < width; ++x)
                {
                    // Grey counts every raw sample, whether mosaic or mono. A mono sample also
                    // counts as equal R, G and B, whose HSL is hue 0, saturation 0 and lightness
                    // v.
                    const unsigned v = row[x];
                    if (wanted[OSTREL_STATISTICS_CHANNEL_GREY])
                        acc[OSTREL_STATISTICS_CHANNEL_GREY].Add(v);
                    if (!bayer)
                    {
                        for (unsigned c = OSTREL_STATISTICS_CHANNEL_RED; c <= OSTREL_STATISTICS_CHANNEL_BLUE; ++c)
                            if (wanted[c])
                                acc[c].Add(v);
                        addHsl(int(v), int(v), int(v));
                        continue;
                    }
                    // A site matching red in both parities is red, one matching in neither is
                    // blue, and the two mixed sites are green.
                    const bool xr = int(x & 1) == redX, yr = int(y & 1) == redY;
                    const unsigned channel = xr && yr     ? OSTREL_STATISTICS_CHANNEL_RED
                                             : !xr && !yr ? OSTREL_STATISTICS_CHANNEL_BLUE
                                                          : OSTREL_STATISTICS_CHANNEL_GREEN;
                    if (wanted[channel])
                        acc[channel].Add(v);
                }
                // HSL is taken only on odd rows. An odd last row or odd last column gives no cell,
                // so an H x W image yields (H / 2) * (W / 2) HSL samples.
                if (bayer && (y & 1) == 1)
                {
                    // One RGB per complete 2 x 2 cell: this row and the one before it.
                    for (size_t x = 0; x + 1 < width; x += 2)
                    {
                        // previous holds the even row above, which becomes cell row 0.
                        int cell[2][2] = {{previous[x], previous[x + 1]}, {row[x], row[x + 1]}};
                        const int r = cell[redY][redX], b = cell[1 - redY][1 - redX];
                        // The two greens are averaged with halves rounded up: 100 and 101 give
                        // (201 + 1) >> 1 = 101.
                        const int g = (cell[redY][1 - redX] + cell[1 - redY][redX] + 1) >> 1;
                        addHsl(r, g, b);
                    }
                }
                // This copy comes after the cell step, so on the next odd row previous still holds
                // the even row just read.
                if (bayer)
                    std::copy(row.begin(), row.begin() + width, previous.begin());
                continue;
            }
            const uint16_t* px = row.data();
            if (layout.model == Pixel::Model::YCbCr)
            {
                // The target keeps the source bit depth and uses the layout's colour matrix.
                const Convert::WorkFormat to{Pixel::Model::Rgb, bits, layout.matrix};
                Convert::ConvertColourRow(form, row.data(), to, rgb.data(), width);
                px = rgb.data();
            }
            for (size_t x = 0; x < width; ++x)
            {
                const int r = px[x * 4], g = px[x * 4 + 1], b = px[x * 4 + 2];
                // For colour images, grey is Convert::Luma of the pixel rather than a stored
                // sample.
                if (wanted[OSTREL_STATISTICS_CHANNEL_GREY])
                    acc[OSTREL_STATISTICS_CHANNEL_GREY].Add(Convert::Luma(r, g, b));
                if (wanted[OSTREL_STATISTICS_CHANNEL_RED])
                    acc[OSTREL_STATISTICS_CHANNEL_RED].Add(r);
                if (wanted[OSTREL_STATISTICS_CHANNEL_GREEN])
                    acc[OSTREL_STATISTICS_CHANNEL_GREEN].Add(g);
                if (wanted[OSTREL_STATISTICS_CHANNEL_BLUE])
                    acc[OSTREL_STATISTICS_CHANNEL_BLUE].Add(b);
                addHsl(r, g, b);
            }
        }

        for (unsigned c = 0; c < kChannels; ++c)
        {
            if (!wanted[c])
                continue;
            const std::vector<int>& histogram = acc[c].histogram;
            const unsigned bins = unsigned(histogram.size());
            unsigned lo = 0, hi = 0;
            // The scans need at least one counted value to stop. An empty image leaves lo = hi = 0
            // and a mean of 0.
            if (acc[c].count != 0)
            {
                while (histogram[lo] == 0)
                    ++lo;
                hi = bins - 1;
                while (histogram[hi] == 0)
                    --hi;
            }
            // SetStatistics takes an owned int array, so the vector's counts are copied into one.
            std::unique_ptr<int[]> copy(new int[bins]);
            std::copy(histogram.begin(), histogram.end(), copy.get());
            const float mean = acc[c].count == 0 ? 0.0f : float(double(acc[c].sum) / double(acc[c].count));
            // rangeMin and rangeMax span the whole bin range, e.g. 0 .. 255 for 8-bit samples or 0
            // .. 359 for hue. lo and hi are the lowest and highest bins actually hit.
            pStatistics.SetStatistics(static_cast<StatisticsChannel>(c), 0, bins - 1, lo, hi, mean, std::move(copy), bins);
        }
    }
} // namespace Ostrel
