/*
 * Converts and gamma-corrects camera images. The processor holds a colour-processing algorithm and
 * a thread count in Impl, both guarded by one mutex. Every conversion snapshots both values,
 * validates the source with SourcePixels, checks the format pair and widths, makes a derived
 * image, and runs RunConversion between the byte views that BytesOf builds. ApplyGamma builds a
 * lookup table over the sample range and runs the same path into the source's own format. The
 * forms that take a destination reference assign the result to it. The list forms convert one
 * chosen image from the list.
 */
#include "ImageProcessor.h"

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "Image.h"
#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "image/ImageState.h"
#include "image/convert/ConvertGraph.h"
#include "image/convert/Mosaic.h"
#include "image/convert/RowPool.h"
#include "image/pixel/PixelLayout.h"

namespace Ostrel
{
    namespace
    {
        /** The pixels of a source image, checked to hold what its format and size say. */
        ImagePixelView SourcePixels(const ImagePtr& image, const char* what)
        {
            // Checks run in a fixed order: handle, data, size, then compression. Each message
            // names the image with the caller's `what`.
            if (!image.IsValid())
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (std::string("The ") + what + " is an empty image handle.").c_str());
            ImagePixelView view = image->GetPixelView();
            if (view.data == nullptr)
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_BUFFER,
                    (std::string("The ") + what + " has no data: it was released, or never given pixels.").c_str());
            if (view.width == 0 || view.height == 0)
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_PARAMETER,
                    (std::string("The ") + what + " is " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                     " pixels; there is nothing to convert.")
                        .c_str());
            if (image->IsCompressed())
                OSTREL_THROW(
                    OSTREL_ERR_NOT_IMPLEMENTED,
                    (std::string("The ") + what + " is compressed (" + PixelFormatTable::Lookup(view.pixelFormat).name +
                     "); compressed payloads are not converted.")
                        .c_str());
            return view;
        }

        Convert::ImageBytes BytesOf(const ImagePixelView& view)
        {
            Convert::ImageBytes bytes;
            // The same byte view serves source and destination, so const is dropped here.
            bytes.data = static_cast<uint8_t*>(const_cast<void*>(view.data));
            bytes.width = view.width;
            bytes.height = view.height;
            bytes.layout = &Pixel::LayoutOf(view.pixelFormat);
            // A planar image is its planes one after the other, each of whole rows.
            bytes.stride = bytes.layout->packing == PixelFormatTable::Packing::Planar ? Pixel::RowBytes(*bytes.layout, view.width)
                                                                                       : view.stride;
            // A planar image is three planes; every other packing is one.
            const unsigned planes = bytes.layout->packing == PixelFormatTable::Packing::Planar ? 3 : 1;
            // The buffer must reach the end of the last row. For example, 480 rows with stride
            // 1920 and 1920-byte rows need 479 * 1920 + 1920 = 921600 bytes.
            const size_t needed = (planes * view.height - 1) * bytes.stride + Pixel::RowBytes(*bytes.layout, view.width);
            // A stride shorter than one row would make rows overlap.
            if (bytes.stride < Pixel::RowBytes(*bytes.layout, view.width) || view.imageSize < needed)
                OSTREL_THROW(OSTREL_ERR_INVALID_BUFFER, "The image's rows do not fit its size; its layout is inconsistent.");
            return bytes;
        }
    } // namespace

    // The algorithm and thread fields are read and written only under the mutex. The mutex is
    // mutable so that the const Settings and Run can lock it.
    struct ImageProcessor::Impl
    {
        mutable std::mutex mutex;
        ColorProcessingAlgorithm algorithm = OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR;
        unsigned int threads = Convert::DefaultThreadCount();

        // Copies both fields under one lock, so a conversion never sees one setter's algorithm
        // with another's thread count.
        void Settings(ColorProcessingAlgorithm& a, unsigned int& t) const
        {
            std::lock_guard<std::mutex> lock(mutex);
            a = algorithm;
            t = threads;
        }

        /** Converts src to format, with a lookup table over its samples when given. */
        ImagePtr Run(const ImagePtr& srcImage, PixelFormatEnums format, const std::vector<uint16_t>* lut) const
        {
            // The settings are copied once and the lock is released, so a setter called during a
            // long conversion neither blocks nor changes this one.
            ColorProcessingAlgorithm usedAlgorithm;
            unsigned int usedThreads;
            Settings(usedAlgorithm, usedThreads);
            const ImagePixelView view = SourcePixels(srcImage, "source image");
            // All checks run before MakeDerived, so a failing pair allocates no result image.
            Convert::CheckConversion(view.pixelFormat, format, usedAlgorithm);
            Convert::CheckWidth(view.pixelFormat, view.width);
            Convert::CheckWidth(format, view.width);
            const Pixel::Layout& in = Pixel::LayoutOf(view.pixelFormat);
            const Pixel::Layout& out = Pixel::LayoutOf(format);
            // Only a Bayer-to-colour conversion records the algorithm just used. Any other
            // conversion keeps the source's recorded one; for example, RGB to BGR of a demosaiced
            // image keeps its original algorithm.
            const bool demosaics = in.model == Pixel::Model::Bayer && out.model != Pixel::Model::Bayer;
            const ColorProcessingAlgorithm recorded =
                demosaics ? usedAlgorithm : srcImage->GetColorProcessing();
            ImagePtr result = ImageInternal::ImageFactory::MakeDerived(*srcImage, format, recorded);
            const ImagePixelView target = result->GetPixelView();
            // A null table means plain conversion. The caller's vector outlives this call.
            Convert::RunConversion(BytesOf(view), BytesOf(target), usedAlgorithm, usedThreads, lut ? lut->data() : nullptr);
            return result;
        }
    };

    ImageProcessor::ImageProcessor() : m_pImpl(new Impl) {}

    // The mutex cannot be copied, so a fresh Impl is made and only the two settings are taken,
    // under the source's lock.
    ImageProcessor::ImageProcessor(const ImageProcessor& processor) : IImageProcessor(processor), m_pImpl(new Impl)
    {
        processor.m_pImpl->Settings(m_pImpl->algorithm, m_pImpl->threads);
    }

    ImageProcessor& ImageProcessor::operator=(const ImageProcessor& processor)
    {
        // Reads the other processor's settings under its lock, then takes this one's. Never
        // holding both means self-assignment and two crossing assignments cannot deadlock.
        ColorProcessingAlgorithm algorithm;
        unsigned int threads;
        processor.m_pImpl->Settings(algorithm, threads);
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->algorithm = algorithm;
        m_pImpl->threads = threads;
        return *this;
    }

    ImageProcessor::~ImageProcessor() = default;

    void ImageProcessor::SetColorProcessing(ColorProcessingAlgorithm colorAlgorithm)
    {
        // NONE is a valid setting (grey and colour images convert without it); an unknown
        // value would only fail later, far from where it was set.
        if (colorAlgorithm != OSTREL_COLOR_PROCESSING_ALGORITHM_NONE && Convert::DemosaicKernel(colorAlgorithm) == nullptr)
            OSTREL_THROW(
                OSTREL_ERR_INVALID_PARAMETER,
                ("Colour processing algorithm " + std::to_string(static_cast<long>(colorAlgorithm)) +
                 " is not one of OSTREL_COLOR_PROCESSING_ALGORITHM_NONE (0) .. "
                 "OSTREL_COLOR_PROCESSING_ALGORITHM_WEIGHTED_DIRECTIONAL_FILTER (9).")
                    .c_str());
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->algorithm = colorAlgorithm;
    }

    ColorProcessingAlgorithm ImageProcessor::GetColorProcessing()
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        return m_pImpl->algorithm;
    }

    void ImageProcessor::SetNumDecompressionThreads(unsigned int numThreads)
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // Zero asks for the default thread count, so the stored value is never 0.
        m_pImpl->threads = numThreads == 0 ? Convert::DefaultThreadCount() : numThreads;
    }

    unsigned int ImageProcessor::GetNumDecompressionThreads()
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        return m_pImpl->threads;
    }

    ImagePtr ImageProcessor::Convert(const ImagePtr& srcImage, PixelFormatEnums destFormat)
    {
        return m_pImpl->Run(srcImage, destFormat, nullptr);
    }

    void ImageProcessor::Convert(const ImagePtr& srcImage, ImagePtr& destImage, PixelFormatEnums destFormat)
    {
        // The destination's old image goes before the new one is made, when the conversion is
        // one the SDK makes (and the destination is not the source): its memory then takes the
        // new image, where holding both made every call fault in fresh pages, several times
        // slower than the conversion itself in a loop that reuses one destination.
        const auto converts = [&] {
            // Repeats Run's checks with the current settings. Any Exception counts as not
            // converting, so a conversion that will throw leaves destImage holding its old image.
            try
            {
                ColorProcessingAlgorithm algorithm;
                unsigned int threads;
                m_pImpl->Settings(algorithm, threads);
                const ImagePixelView view = srcImage->GetPixelView();
                Convert::CheckConversion(view.pixelFormat, destFormat, algorithm);
                Convert::CheckWidth(view.pixelFormat, view.width);
                Convert::CheckWidth(destFormat, view.width);
                // A source without data also keeps the destination.
                return view.data != nullptr;
            }
            catch (const Exception&)
            {
                return false;
            }
        };
        // The tests short-circuit, so GetPixelView runs only on a valid source. When both handles
        // name one image, clearing destImage could drop the source about to be read, since the two
        // parameters may be the same ImagePtr.
        if (destImage.IsValid() && srcImage.IsValid() && destImage.get() != srcImage.get() && converts())
            destImage = ImagePtr();
        // Through the class, so that a subclass's Convert decides for every form.
        destImage = Convert(srcImage, destFormat);
    }

    ImagePtr ImageProcessor::Convert(const ImageList& srcImageList, PixelFormatEnums destFormat)
    {
        // An empty list is refused before GetByIndex(0) is reached.
        const unsigned int size = srcImageList.GetSize();
        if (size == 0)
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The image list is empty; there is no image to convert.");
        ImagePtr chosen;
        // Takes the first valid entry whose payload type is an image and stops there.
        for (unsigned int i = 0; i < size && !chosen.IsValid(); ++i)
        {
            ImagePtr image = srcImageList.GetByIndex(i);
            if (image.IsValid() && image->GetImagePayloadType() == OSTREL_IMAGE_PAYLOAD_TYPE_IMAGE)
                chosen = image;
        }
        // With no image payload, entry 0 is passed on as it is, for the single-image Convert to
        // judge.
        if (!chosen.IsValid())
            chosen = srcImageList.GetByIndex(0);
        return Convert(chosen, destFormat);
    }

    void ImageProcessor::Convert(const ImageList& srcImageList, ImagePtr& destImage, PixelFormatEnums destFormat)
    {
        destImage = Convert(srcImageList, destFormat);
    }

    ImagePtr ImageProcessor::ApplyGamma(const ImagePtr& srcImage, float gamma, bool applyGammaInverse)
    {
        // The negated comparison also rejects NaN; isfinite rejects infinity.
        if (!(gamma > 0.0f) || !std::isfinite(gamma))
            OSTREL_THROW(
                OSTREL_ERR_INVALID_PARAMETER,
                ("Gamma must be a finite number greater than 0; " + std::to_string(gamma) + " is not.").c_str());
        const ImagePixelView view = SourcePixels(srcImage, "source image");
        const Pixel::Layout& layout = Pixel::LayoutOf(view.pixelFormat);
        // Unsupported formats are refused before a table is built.
        if (layout.model == Pixel::Model::Unsupported)
            OSTREL_THROW(
                OSTREL_ERR_NOT_IMPLEMENTED,
                (std::string("Gamma cannot be applied to ") + PixelFormatTable::Lookup(view.pixelFormat).name + ", since " +
                 layout.unsupportedBecause + ". " + Convert::SupportedFormatsText() + ".")
                    .c_str());
        // For example, an 8-bit layout gives max 255 and a 256-entry table.
        const double max = double(Pixel::MaxSample(layout));
        // The inverse raises to gamma; otherwise the exponent is 1 / gamma.
        const double exponent = applyGammaInverse ? double(gamma) : 1.0 / double(gamma);
        std::vector<uint16_t> lut(size_t(max) + 1);
        for (size_t i = 0; i < lut.size(); ++i)
            lut[i] = uint16_t(std::floor(max * std::pow(double(i) / max, exponent) + 0.5));
        // The output format is the input's, so the conversion only maps samples through the table
        // and keeps the recorded algorithm.
        return m_pImpl->Run(srcImage, view.pixelFormat, &lut);
    }

    void ImageProcessor::ApplyGamma(const ImagePtr& srcImage, ImagePtr& destImage, float gamma, bool applyGammaInverse)
    {
        destImage = ApplyGamma(srcImage, gamma, applyGammaInverse);
    }
} // namespace Ostrel
