#ifndef OSTREL_IMAGE_UTILITY_HEATMAP_H
#define OSTREL_IMAGE_UTILITY_HEATMAP_H

#include <cstdint>

#include "ImagePtr.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * False-colour heat maps of single-channel images (Mono8 to Mono16, Mono8s, Mono16s,
     * Mono32f, Coord3D_C16, depth and disparity images, DoLP and AoLP images, ...) as RGB8.
     *
     * A value at the bottom of the range gets the low colour, one at the top the high colour,
     * and values between run through the colours that lie between them in the order black,
     * blue, cyan, green, yellow, red, white (blue to red passes cyan, green and yellow), each
     * stretch the same share of the range. Values outside the range take the colour of its
     * nearer end. A range whose two ends are equal spans the pixel format's full range (for
     * float formats, the image's own minimum and maximum).
     *
     * The range and gradient used by CreateHeatmap without explicit settings are kept for the
     * whole process: until changed, the range is empty (so the pixel format's full range is
     * used) and the gradient runs from blue to red. All methods are static.
     */
    class OSTREL_API ImageUtilityHeatmap
    {
      public:
        /**
         * A heat map with the kept range and gradient.
         *
         * @param srcImage A single-channel image.
         * @return The heat map, RGB8, of the source's size.
         */
        static ImagePtr CreateHeatmap(const ImagePtr& srcImage);

        /**
         * A heat map with explicit settings; the kept settings are left alone.
         *
         * @param srcImage A single-channel image.
         * @param min The value that gets lowColor.
         * @param max The value that gets highColor (may be below min, which reverses the map).
         * @param lowColor The colour of min.
         * @param highColor The colour of max.
         * @param doCheckInvalidVal Whether pixels equal to invalidVal are painted black.
         * @param invalidVal The value of invalid pixels.
         * @return The heat map, RGB8, of the source's size.
         */
        static ImagePtr CreateHeatmap(
            const ImagePtr& srcImage,
            float min,
            float max,
            HeatmapColor lowColor,
            HeatmapColor highColor,
            bool doCheckInvalidVal,
            unsigned int invalidVal);

        /**
         * Makes a heat map with the kept range and gradient in a destination image.
         *
         * @param srcImage A single-channel image.
         * @param destImage Receives the heat map.
         */
        static void CreateHeatmap(const ImagePtr& srcImage, ImagePtr& destImage);

        /**
         * Sets the kept range. A low value above the high one reverses the map.
         *
         * @param newLowValue The value that gets the low colour.
         * @param newHighValue The value that gets the high colour.
         */
        static void SetHeatmapRange(unsigned int newLowValue, unsigned int newHighValue);

        /**
         * Sets the kept gradient.
         *
         * @param newLowColor The colour of the bottom of the range.
         * @param newHighColor The colour of the top of the range.
         */
        static void SetHeatmapColorGradient(HeatmapColor newLowColor, HeatmapColor newHighColor);

        /**
         * The kept range.
         *
         * @param currentLowValue Receives the low value.
         * @param currentHighValue Receives the high value.
         */
        static void GetHeatmapRange(unsigned int& currentLowValue, unsigned int& currentHighValue);

        /**
         * The kept gradient.
         *
         * @param currentLowColor Receives the low colour.
         * @param currentHighColor Receives the high colour.
         */
        static void GetHeatmapColorGradient(HeatmapColor& currentLowColor, HeatmapColor& currentHighColor);
    };
} // namespace Ostrel

#endif
