#ifndef OSTREL_IMAGE_UTILITY_H
#define OSTREL_IMAGE_UTILITY_H

#include "CameraDefs.h"
#include "ImagePtr.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * Scaling and normalising of images. All methods are static; an instance holds nothing.
     *
     * Both work on unpacked formats whose pixels are whole bytes (Mono8 to Mono16, Mono8s,
     * Mono16s, Mono32f, RGB and BGR with or without alpha, Coord3D_C16, ...). Packed formats
     * (Mono12p, ...) and sub-sampled ones (YCbCr422_8, ...) are refused: convert them first
     * with ImageProcessor.
     */
    class OSTREL_API ImageUtility
    {
      public:
        /**
         * A scaled copy of an image. The result has round(width * scalingFactor) x
         * round(height * scalingFactor) pixels (at least one of each), the source's pixel
         * format, and each pixel is the source pixel whose area covers the centre of the
         * result pixel. Mosaic formats (Bayer, polarised) are refused, since scaling would mix
         * their colours or angles: demosaic them first.
         *
         * @param srcImage The image to scale.
         * @param scalingAlg The algorithm; OSTREL_IMAGE_SCALING_ALGORITHM_NEAREST_NEIGHBOR.
         * @param scalingFactor How much larger the result is; greater than 0.
         * @return The scaled image.
         */
        static ImagePtr CreateScaled(const ImagePtr& srcImage, ImageScalingAlgorithm scalingAlg, double scalingFactor);

        /**
         * Scales an image into a destination image, which takes the result's size, format and
         * pixels. The destination may be the source itself.
         *
         * @param srcImage The image to scale.
         * @param destImage Receives the scaled image.
         * @param scalingAlg The algorithm; OSTREL_IMAGE_SCALING_ALGORITHM_NEAREST_NEIGHBOR.
         * @param scalingFactor How much larger the result is; greater than 0.
         */
        static void CreateScaled(
            const ImagePtr& srcImage, ImagePtr& destImage, ImageScalingAlgorithm scalingAlg, double scalingFactor);

        /**
         * A normalised image in another pixel format of the same layout (Mono8 to Mono16,
         * RGB16 to RGB8, ...): the source range chosen by srcDataRange is stretched linearly
         * onto the full range of destPixelFormat (0 to 1 for float formats).
         *
         * @param srcImage The image to normalise.
         * @param destPixelFormat The pixel format of the result.
         * @param srcDataRange Where the source range comes from: the image's own minimum and
         *     maximum, the pixel format's absolute limits, or one of each.
         * @return The normalised image.
         */
        static ImagePtr CreateNormalized(
            const ImagePtr& srcImage,
            PixelFormatEnums destPixelFormat,
            SourceDataRange srcDataRange = OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE);

        /**
         * A normalised image in the source's pixel format: the source range chosen by
         * srcDataRange is stretched linearly onto min to max (values beyond the format's
         * limits are clipped to them).
         *
         * @param srcImage The image to normalise.
         * @param min The value the bottom of the source range becomes.
         * @param max The value the top of the source range becomes.
         * @param srcDataRange Where the source range comes from.
         * @return The normalised image.
         */
        static ImagePtr CreateNormalized(
            const ImagePtr& srcImage,
            double min,
            double max,
            SourceDataRange srcDataRange = OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE);

        /**
         * A normalised image in another pixel format of the same layout: the source range
         * chosen by srcDataRange is stretched linearly onto min to max.
         *
         * @param srcImage The image to normalise.
         * @param min The value the bottom of the source range becomes.
         * @param max The value the top of the source range becomes.
         * @param destPixelFormat The pixel format of the result.
         * @param srcDataRange Where the source range comes from.
         * @return The normalised image.
         */
        static ImagePtr CreateNormalized(
            const ImagePtr& srcImage,
            double min,
            double max,
            PixelFormatEnums destPixelFormat,
            SourceDataRange srcDataRange = OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE);

        /**
         * Normalises an image into a destination image onto the full range of the
         * destination's pixel format. A destination that has a pixel format of the source's
         * layout keeps it; any other destination (an empty image, ...) takes the source's.
         *
         * @param srcImage The image to normalise.
         * @param destImage Receives the normalised image.
         * @param srcDataRange Where the source range comes from.
         */
        static void CreateNormalized(
            const ImagePtr& srcImage,
            ImagePtr& destImage,
            SourceDataRange srcDataRange = OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE);

        /**
         * Normalises an image into a destination image onto min to max. The destination's
         * pixel format is chosen as in the form without min and max.
         *
         * @param srcImage The image to normalise.
         * @param destImage Receives the normalised image.
         * @param min The value the bottom of the source range becomes.
         * @param max The value the top of the source range becomes.
         * @param srcDataRange Where the source range comes from.
         */
        static void CreateNormalized(
            const ImagePtr& srcImage,
            ImagePtr& destImage,
            double min,
            double max,
            SourceDataRange srcDataRange = OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE);
    };
} // namespace Ostrel

#endif
