/*
 * Turns an appended image into a SourceFrame the converter can read: its pixels, stride, size and
 * the FFmpeg layout matching its pixel format. Images in one of six accepted formats are taken as
 * they are; any other is converted to RGB8 or Mono8 by an image processor that the caller owns and
 * passes in, so it is made on the first image that needs it and kept for later ones. Each failure
 * throws a video error saying what is wrong with the image.
 */
#include "SourceFrame.h"

#include <climits>
#include <string>

#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        namespace
        {
            // Pairs an image pixel format with the FFmpeg layout of the same bytes.
            struct AcceptedFormat
            {
                PixelFormatEnums pixelFormat;
                AVPixelFormat layout;
            };

            // The formats a recorder takes as they are: grey and colour of 8 bits per sample,
            // and 16-bit grey. Everything else is converted by the image processor first.
            constexpr AcceptedFormat AcceptedFormats[] = {
                {PixelFormat_Mono8, AV_PIX_FMT_GRAY8},
                {PixelFormat_Mono16, AV_PIX_FMT_GRAY16LE},
                {PixelFormat_RGB8, AV_PIX_FMT_RGB24},
                {PixelFormat_BGR8, AV_PIX_FMT_BGR24},
                {PixelFormat_RGBa8, AV_PIX_FMT_RGBA},
                {PixelFormat_BGRa8, AV_PIX_FMT_BGRA},
            };

            // Linear search of the table; AV_PIX_FMT_NONE means the format needs conversion.
            AVPixelFormat LayoutOf(PixelFormatEnums pixelFormat)
            {
                for (const AcceptedFormat& accepted : AcceptedFormats)
                {
                    if (accepted.pixelFormat == pixelFormat)
                    {
                        return accepted.layout;
                    }
                }
                return AV_PIX_FMT_NONE;
            }

            // Whether a format's pictures have colour: several channels, or a colour mosaic.
            bool HasColour(PixelFormatEnums pixelFormat)
            {
                const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(pixelFormat);
                // A one-channel image counts as colour when it has a mosaic pattern other than
                // None or Polarized, so a polarized image goes to Mono8.
                return entry.numChannels > 1 ||
                       (entry.pattern != PixelFormatTable::Pattern::None && entry.pattern != PixelFormatTable::Pattern::Polarized);
            }

            ImagePtr ConvertForVideo(const ImagePtr& image, PixelFormatEnums pixelFormat, std::unique_ptr<ImageProcessor>& processor)
            {
                // Both targets are accepted formats, so the converted image needs no second
                // conversion.
                const PixelFormatEnums target = HasColour(pixelFormat) ? PixelFormat_RGB8 : PixelFormat_Mono8;
                try
                {
                    if (!processor)
                    {
                        processor = std::make_unique<ImageProcessor>();
                    }
                    return processor->Convert(image, target);
                }
                catch (const Exception& e)
                {
                    ThrowVideoError(OSTREL_ERR_IM_NOT_SUPPORTED,
                                    "A video takes images in Mono8, Mono16, RGB8, BGR8, RGBa8 or BGRa8, and " +
                                        std::string(PixelFormatTable::Lookup(pixelFormat).name) +
                                        " cannot be converted to " + PixelFormatTable::Lookup(target).name + ": " +
                                        e.GetErrorMessage());
                }
            }
        } // namespace

        SourceFrame TakeSourceFrame(const ImagePtr& image, std::unique_ptr<ImageProcessor>& processor)
        {
            if (!image.IsValid())
            {
                ThrowVideoError(OSTREL_ERR_INVALID_PARAMETER, "The image to append is an empty handle.");
            }
            SourceFrame frame;
            frame.view = image->GetPixelView();
            frame.format = LayoutOf(frame.view.pixelFormat);
            // An image without pixels skips conversion, so it reaches the no-data error below
            // rather than a conversion error.
            if (frame.format == AV_PIX_FMT_NONE && frame.view.data != nullptr)
            {
                const ImagePtr converted = ConvertForVideo(image, frame.view.pixelFormat, processor);
                frame.view = converted->GetPixelView();
                frame.format = LayoutOf(frame.view.pixelFormat);
            }
            const ImagePixelView& view = frame.view;
            if (view.data == nullptr || view.width == 0 || view.height == 0)
            {
                ThrowVideoError(OSTREL_ERR_NO_DATA, "The image to append has no pixels (it was released or never filled).");
            }
            // Reached only when the processor returned a format outside the table.
            if (frame.format == AV_PIX_FMT_NONE)
            {
                ThrowVideoError(OSTREL_ERR_IM_NOT_SUPPORTED, "The image processor gave an image a video cannot take.");
            }
            // The last row needs only its pixel bytes, not a full stride: 640x480 Mono8 with
            // stride 640 needs 640*479 + 640 = 307200 bytes. The INT_MAX limits let the casts to
            // int below keep their values.
            if (view.width > INT_MAX || view.height > INT_MAX || view.stride > INT_MAX ||
                view.stride * (view.height - 1) + view.width * view.bitsPerPixel / 8 > view.imageSize)
            {
                ThrowVideoError(OSTREL_ERR_INVALID_BUFFER, "The image to append is larger than its buffer.");
            }
            frame.data = static_cast<const unsigned char*>(view.data);
            frame.stride = static_cast<int>(view.stride);
            frame.width = static_cast<int>(view.width);
            frame.height = static_cast<int>(view.height);
            return frame;
        }

        // Any format other than the two grey layouts counts as colour.
        bool IsColour(AVPixelFormat format)
        {
            return format != AV_PIX_FMT_GRAY8 && format != AV_PIX_FMT_GRAY16LE;
        }

        // Only the two four-channel layouts carry alpha.
        bool HasAlpha(AVPixelFormat format)
        {
            return format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_BGRA;
        }
    } // namespace Video
} // namespace Ostrel
