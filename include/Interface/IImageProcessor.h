#ifndef OSTREL_INTERFACE_IIMAGEPROCESSOR_H
#define OSTREL_INTERFACE_IIMAGEPROCESSOR_H

#include "CameraDefs.h"
#include "ImagePtr.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    class ImageList;

    /**
     * Converts images between pixel formats (unpacking, demosaicing, colour-space changes,
     * packing) and applies gamma. A processor keeps two settings: the colour-processing
     * algorithm used to demosaic Bayer images, and the number of threads a conversion uses.
     */
    class OSTREL_API IImageProcessor
    {
      public:
        virtual ~IImageProcessor() = default;

        /**
         * Sets the algorithm that turns Bayer images into colour or grey images.
         *
         * @param colorAlgorithm One of the OSTREL_COLOR_PROCESSING_ALGORITHM_ values.
         */
        virtual void SetColorProcessing(ColorProcessingAlgorithm colorAlgorithm) = 0;

        /** The algorithm that demosaics Bayer images (OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR by default). */
        virtual ColorProcessingAlgorithm GetColorProcessing() = 0;

        /**
         * Sets how many threads share the rows of a conversion, the calling thread included.
         *
         * @param numThreads Threads to use; 0 means the machine's cores.
         */
        virtual void SetNumDecompressionThreads(unsigned int numThreads) = 0;

        /** How many threads share the rows of a conversion (the machine's cores by default). */
        virtual unsigned int GetNumDecompressionThreads() = 0;

        /**
         * Converts an image to another pixel format.
         *
         * @param srcImage The image to convert; it is left unchanged.
         * @param destFormat The pixel format of the result.
         * @return A new image of the source's size and metadata in destFormat.
         * @throws Exception OSTREL_ERR_NOT_IMPLEMENTED for a pair of formats that cannot be
         *     converted (the message names both and what is supported).
         */
        virtual ImagePtr Convert(const ImagePtr& srcImage, PixelFormatEnums destFormat) = 0;

        /**
         * Converts an image to another pixel format into a destination handle.
         *
         * @param srcImage The image to convert.
         * @param destImage Refers to the converted image afterwards.
         * @param destFormat The pixel format of the result.
         */
        virtual void Convert(const ImagePtr& srcImage, ImagePtr& destImage, PixelFormatEnums destFormat) = 0;

        /**
         * Converts the image part of an image list: its first image with image payload (or,
         * when it has none, its first image).
         *
         * @param srcImageList The list, for example the parts of one multi-part acquisition.
         * @param destFormat The pixel format of the result.
         * @return A new image in destFormat.
         */
        virtual ImagePtr Convert(const ImageList& srcImageList, PixelFormatEnums destFormat) = 0;

        /**
         * Converts the image part of an image list into a destination handle.
         *
         * @param srcImageList The list.
         * @param destImage Refers to the converted image afterwards.
         * @param destFormat The pixel format of the result.
         */
        virtual void Convert(const ImageList& srcImageList, ImagePtr& destImage, PixelFormatEnums destFormat) = 0;

        /**
         * Applies gamma: out = max * (in / max)^(1 / gamma), or out = max * (in / max)^gamma
         * when applyGammaInverse is true. RGB and grey samples and Bayer sites change, alpha
         * does not; YCbCr changes in luma only. The result has the source's pixel format.
         *
         * @param srcImage The image.
         * @param gamma The gamma, greater than 0.
         * @param applyGammaInverse Whether to undo a gamma instead of applying it.
         * @return A new image.
         */
        virtual ImagePtr ApplyGamma(const ImagePtr& srcImage, float gamma, bool applyGammaInverse = false) = 0;

        /**
         * Applies gamma into a destination handle.
         *
         * @param srcImage The image.
         * @param destImage Refers to the result afterwards.
         * @param gamma The gamma, greater than 0.
         * @param applyGammaInverse Whether to undo a gamma instead of applying it.
         */
        virtual void ApplyGamma(const ImagePtr& srcImage, ImagePtr& destImage, float gamma, bool applyGammaInverse = false) = 0;

      protected:
        IImageProcessor() = default;
        IImageProcessor(const IImageProcessor&) = default;
        IImageProcessor& operator=(const IImageProcessor&) = default;
    };
} // namespace Ostrel

#endif
