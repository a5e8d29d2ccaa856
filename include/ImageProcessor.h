#ifndef OSTREL_IMAGEPROCESSOR_H
#define OSTREL_IMAGEPROCESSOR_H

#include <memory>

#include "ImageList.h"
#include "Interface/IImageProcessor.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * The SDK's image processor. Every operation may be overridden by a subclass; the list
     * forms of Convert and the destination forms call the returning Convert(image, format)
     * and ApplyGamma(image, gamma, inverse) through the class, so overriding those two
     * changes them all.
     */
    class OSTREL_API ImageProcessor : public IImageProcessor
    {
      public:
        /** A processor with HQ linear demosaicing that uses the machine's cores. */
        ImageProcessor();
        /** A processor with the settings of another. */
        ImageProcessor(const ImageProcessor& processor);
        ImageProcessor& operator=(const ImageProcessor& processor);
        ~ImageProcessor() override;

        // The operations of IImageProcessor, documented there.
        void SetColorProcessing(ColorProcessingAlgorithm colorAlgorithm) override;
        ColorProcessingAlgorithm GetColorProcessing() override;
        void SetNumDecompressionThreads(unsigned int numThreads) override;
        unsigned int GetNumDecompressionThreads() override;
        ImagePtr Convert(const ImagePtr& srcImage, PixelFormatEnums destFormat) override;
        void Convert(const ImagePtr& srcImage, ImagePtr& destImage, PixelFormatEnums destFormat) override;
        ImagePtr Convert(const ImageList& srcImageList, PixelFormatEnums destFormat) override;
        void Convert(const ImageList& srcImageList, ImagePtr& destImage, PixelFormatEnums destFormat) override;
        ImagePtr ApplyGamma(const ImagePtr& srcImage, float gamma, bool applyGammaInverse = false) override;
        void ApplyGamma(const ImagePtr& srcImage, ImagePtr& destImage, float gamma, bool applyGammaInverse = false) override;

      private:
        struct Impl;
        std::unique_ptr<Impl> m_pImpl;
    };
} // namespace Ostrel

#endif
