#ifndef OSTREL_IMAGESTATISTICS_H
#define OSTREL_IMAGESTATISTICS_H

#include <memory>

#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * Statistics of an image, per channel: grey, red, green, blue, hue, saturation and
     * lightness. Enable the channels wanted, then let an image fill the object
     * (IImage::CalculateStatistics).
     *
     * What the channels are: grey is the samples of a grey image, the raw samples of a Bayer
     * image, the luma of a colour image; red, green and blue are a colour image's channels,
     * a Bayer image's sites of that colour, and a grey image's samples; hue (in whole degrees,
     * 0 to 359), saturation and lightness (HSL, in the sample range) are computed from the
     * RGB of each pixel (of each 2 x 2 cell of a Bayer image, its two greens averaged).
     * Ranges and histograms have one bin per possible value: 2^bits for every channel but
     * hue, 360 for hue.
     */
    class OSTREL_API ImageStatistics
    {
      public:
        /** Statistics with every channel disabled. */
        ImageStatistics();
        ImageStatistics(const ImageStatistics& other);
        ImageStatistics& operator=(const ImageStatistics& other);
        ~ImageStatistics();

        /** Enables every channel. */
        void EnableAll();
        /** Disables every channel. */
        void DisableAll();
        /** Enables the grey channel only. */
        void EnableGreyOnly();
        /** Enables red, green and blue only. */
        void EnableRGBOnly();
        /** Enables hue, saturation and lightness only. */
        void EnableHSLOnly();

        /**
         * Enables or disables one channel.
         *
         * @param channel The channel.
         * @param enable Whether the next calculation computes it.
         */
        void SetChannelStatus(StatisticsChannel channel, bool enable);

        /** Whether a channel is enabled. */
        bool GetChannelStatus(StatisticsChannel channel) const;

        /**
         * The results of a channel, as the last calculation left them (all 0 and no
         * histogram for a channel not computed).
         *
         * @param channel The channel.
         * @param pRangeMin The smallest value the channel can have.
         * @param pRangeMax The largest value the channel can have.
         * @param pPixelValueMin The smallest value found.
         * @param pPixelValueMax The largest value found.
         * @param pNumPixelValues The number of histogram bins (possible values).
         * @param pPixelValueMean The mean value.
         * @param ppHistogram The histogram: pNumPixelValues counts, valid while the object is.
         */
        void GetStatistics(
            StatisticsChannel channel,
            unsigned int* pRangeMin,
            unsigned int* pRangeMax,
            unsigned int* pPixelValueMin,
            unsigned int* pPixelValueMax,
            unsigned int* pNumPixelValues,
            float* pPixelValueMean,
            int** ppHistogram) const;

#ifndef SWIG
        /** Stores the results of a channel; used by the images that compute them. */
        void SetStatistics(
            StatisticsChannel channel,
            unsigned int rangeMin,
            unsigned int rangeMax,
            unsigned int pixelValueMin,
            unsigned int pixelValueMax,
            float pixelValueMean,
            std::unique_ptr<int[]> histogram,
            unsigned int numPixelValues);
#endif

      private:
        struct Impl;
        std::unique_ptr<Impl> m_pImpl;
    };
} // namespace Ostrel

#endif
