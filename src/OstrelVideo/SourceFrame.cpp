#include "SourceFrame.h"

#include <climits>
#include <string>

#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        namespace
        {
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
        } // namespace

        SourceFrame TakeSourceFrame(const ImagePtr& image)
        {
            if (!image.IsValid())
            {
                ThrowVideoError(OSTREL_ERR_INVALID_PARAMETER, "The image to append is an empty handle.");
            }
            if (image->IsCompressed())
            {
                ThrowVideoError(OSTREL_ERR_IM_NOT_SUPPORTED,
                                "The image to append is compressed: decompress it with ImageProcessor.Convert first.");
            }
            SourceFrame frame;
            frame.view = image->GetPixelView();
            const ImagePixelView& view = frame.view;
            frame.format = LayoutOf(view.pixelFormat);
            if (frame.format == AV_PIX_FMT_NONE)
            {
                ThrowVideoError(OSTREL_ERR_IM_NOT_SUPPORTED,
                                "A video takes images in Mono8, Mono16, RGB8, BGR8, RGBa8 or BGRa8, not in " +
                                    std::string(image->GetPixelFormatName().c_str()) +
                                    ": convert the image with ImageProcessor.Convert to Mono8 or RGB8 first.");
            }
            if (view.data == nullptr || view.width == 0 || view.height == 0)
            {
                ThrowVideoError(OSTREL_ERR_NO_DATA, "The image to append has no pixels (it was released or never filled).");
            }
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

        bool IsColour(AVPixelFormat format)
        {
            return format != AV_PIX_FMT_GRAY8 && format != AV_PIX_FMT_GRAY16LE;
        }

        bool HasAlpha(AVPixelFormat format)
        {
            return format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_BGRA;
        }
    } // namespace Video
} // namespace Ostrel
