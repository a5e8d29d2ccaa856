// ImageUtility::CreateScaled: nearest-neighbour scaling of whole pixels.

#include <cmath>
#include <cstring>
#include <vector>

#include "ImageUtility.h"
#include "utility/Samples.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        // No result side may pass this many pixels: far beyond any sensor, and small enough
        // that width times height times bytes per pixel cannot wrap.
        constexpr double kMaxSide = 1 << 20;

        /** Copies whole pixels of N bytes; a row equal to the one before is copied whole. */
        template <size_t N>
        void CopyPixels(const ImagePixelView& view, const std::vector<size_t>& rows, const std::vector<size_t>& columns,
                        uint8_t* out, size_t outStride)
        {
            // The result width is the number of entries in columns, and each entry is already a
            // byte offset into a source row.
            const size_t width = columns.size();
            for (size_t y = 0; y < rows.size(); ++y)
            {
                uint8_t* row = out + y * outStride;
                // When enlarging, neighbouring result rows often take the same source row (three
                // rows each at factor 3), and copying the finished row above is cheaper than
                // gathering its pixels again.
                if (y > 0 && rows[y] == rows[y - 1])
                {
                    std::memcpy(row, row - outStride, width * N);
                    continue;
                }
                const uint8_t* in = RowOf(view, rows[y]);
                for (size_t x = 0; x < width; ++x)
                    std::memcpy(row + x * N, in + columns[x], N);
            }
        }

        // The side is rounded to the nearest whole pixel and never drops below 1. A side of 3 at
        // factor 0.1 gives 0.3, which rounds to 0 and becomes 1, so the result is never empty.
        size_t ScaledSide(size_t side, double factor)
        {
            const double scaled = std::round(static_cast<double>(side) * factor);
            return scaled < 1.0 ? 1 : static_cast<size_t>(scaled);
        }

        ImagePtr Scale(const ImagePtr& srcImage, ImageScalingAlgorithm scalingAlg, double scalingFactor)
        {
            if (scalingAlg != OSTREL_IMAGE_SCALING_ALGORITHM_NEAREST_NEIGHBOR)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "Scaling algorithm " + std::to_string(static_cast<int>(scalingAlg)) +
                          " is unknown; use OSTREL_IMAGE_SCALING_ALGORITHM_NEAREST_NEIGHBOR.",
                      OSTREL_HERE);
            // Writing the test as not greater than 0 also refuses NaN, and isfinite refuses
            // infinity.
            if (!(scalingFactor > 0.0) || !std::isfinite(scalingFactor))
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "The scaling factor must be a number greater than 0, not " + std::to_string(scalingFactor) + ".",
                      OSTREL_HERE);
            const ImagePixelView view = SourceView(srcImage, "srcImage", OSTREL_HERE);
            const SampleLayout layout = RequireUnpacked(view.pixelFormat, "Scaling", OSTREL_HERE);
            // Nearest-neighbour picks would break the repeating arrangement of a mosaic, so any
            // pattern is refused.
            if (layout.pattern != PixelFormatTable::Pattern::None)
                Raise(OSTREL_ERR_IM_NOT_SUPPORTED,
                      "Scaling does not support " + FormatName(view.pixelFormat) +
                          ": it would mix the colours or angles of its mosaic. Convert the image first with "
                          "ImageProcessor.Convert (to Mono8, RGB8, ...).",
                      OSTREL_HERE);
            // The bound is checked on the unrounded product, before any size_t arithmetic or
            // allocation can overflow.
            if (static_cast<double>(view.width) * scalingFactor > kMaxSide ||
                static_cast<double>(view.height) * scalingFactor > kMaxSide)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "Scaling a " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                          " image by " + std::to_string(scalingFactor) + " gives an image too large to make.",
                      OSTREL_HERE);
            const size_t width = ScaledSide(view.width, scalingFactor);
            const size_t height = ScaledSide(view.height, scalingFactor);
            ImagePtr result = NewImage(width, height, view.pixelFormat);
            uint8_t* out = Pixels(result);
            const size_t outStride = result->GetStride();
            const size_t pixelBytes = layout.bytesPerPixel;
            // Each result pixel takes the source pixel under its centre.
            std::vector<size_t> columns(width);
            for (size_t x = 0; x < width; ++x)
            {
                // The source pixel is the floor of (x + 0.5) * W / w. For W = 4 and w = 6 the
                // columns are 0, 1, 1, 2, 3, 3.
                const size_t source = static_cast<size_t>((static_cast<double>(x) + 0.5) * view.width / width);
                // The clamp guards against rounding reaching W, and the index is multiplied by
                // pixelBytes up front so that CopyPixels only adds offsets.
                columns[x] = (source < view.width ? source : view.width - 1) * pixelBytes;
            }
            std::vector<size_t> rows(height);
            for (size_t y = 0; y < height; ++y)
            {
                const size_t source = static_cast<size_t>((static_cast<double>(y) + 0.5) * view.height / height);
                // Rows stay as indices, because RowOf takes a row number and CopyPixels compares
                // neighbouring entries to find repeated rows.
                rows[y] = source < view.height ? source : view.height - 1;
            }
            // A constant N gives each memcpy a fixed size; other pixel sizes take the general loop
            // below, which copies every row in full without the repeated-row shortcut.
            switch (pixelBytes)
            {
            case 1:
                CopyPixels<1>(view, rows, columns, out, outStride);
                break;
            case 2:
                CopyPixels<2>(view, rows, columns, out, outStride);
                break;
            case 3:
                CopyPixels<3>(view, rows, columns, out, outStride);
                break;
            case 4:
                CopyPixels<4>(view, rows, columns, out, outStride);
                break;
            case 6:
                CopyPixels<6>(view, rows, columns, out, outStride);
                break;
            case 8:
                CopyPixels<8>(view, rows, columns, out, outStride);
                break;
            default:
                for (size_t y = 0; y < height; ++y)
                {
                    const uint8_t* in = RowOf(view, rows[y]);
                    uint8_t* row = out + y * outStride;
                    for (size_t x = 0; x < width; ++x)
                        std::memcpy(row + x * pixelBytes, in + columns[x], pixelBytes);
                }
            }
            return result;
        }
    } // namespace

    ImagePtr ImageUtility::CreateScaled(const ImagePtr& srcImage, ImageScalingAlgorithm scalingAlg, double scalingFactor)
    {
        return Scale(srcImage, scalingAlg, scalingFactor);
    }

    // The destination is checked before scaling starts, and the finished image is then handed over
    // to it.
    void ImageUtility::CreateScaled(
        const ImagePtr& srcImage, ImagePtr& destImage, ImageScalingAlgorithm scalingAlg, double scalingFactor)
    {
        RequireDestination(destImage, "destImage", OSTREL_HERE);
        Deliver(Scale(srcImage, scalingAlg, scalingFactor), destImage, "destImage", OSTREL_HERE);
    }
} // namespace Ostrel
