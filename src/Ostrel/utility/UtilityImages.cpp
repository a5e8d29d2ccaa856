/*
 * Helpers shared by the image utilities: they check a source handle and its data, name a pixel
 * format for messages, make a result image and its byte pointer, and hand a result to a caller's
 * destination after checking that handle.
 */
#include "utility/UtilityImages.h"

#include "PixelFormatTable.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        ImagePixelView SourceView(const ImagePtr& image, const char* what, const SourceLocation& where)
        {
            if (!image.IsValid())
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      std::string(what) + " is an empty image handle; pass an image.",
                      where);
            ImagePixelView view = image->GetPixelView();
            // A handle can be valid while its image holds no pixel buffer, so the data pointer is
            // checked apart from the handle.
            if (view.data == nullptr)
                Raise(OSTREL_ERR_INVALID_BUFFER,
                      std::string(what) + " has no data: it was released, or never given pixels.",
                      where);
            return view;
        }

        std::string FormatName(PixelFormatEnums format)
        {
            // The table is looked up only below UNKNOWN_PIXELFORMAT. The unsigned cast also sends
            // negative values to the numeric-name branch.
            if (static_cast<unsigned>(format) >= static_cast<unsigned>(UNKNOWN_PIXELFORMAT))
                return format == UNKNOWN_PIXELFORMAT ? std::string("an unknown pixel format")
                                                     : "pixel format " + std::to_string(static_cast<int>(format));
            return PixelFormatTable::Lookup(format).name;
        }

        ImagePtr NewImage(size_t width, size_t height, PixelFormatEnums format)
        {
            return Image::Create(width, height, 0, 0, format, nullptr);
        }

        uint8_t* Pixels(const ImagePtr& image)
        {
            return static_cast<uint8_t*>(image->GetData());
        }

        void RequireDestination(const ImagePtr& destination, const char* what, const SourceLocation& where)
        {
            if (!destination.IsValid())
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      std::string(what) + " is an empty image handle; pass an image to receive the result "
                                          "(Image.Create() makes one).",
                      where);
        }

        void Deliver(const ImagePtr& result, ImagePtr& destination, const char* what, const SourceLocation& where)
        {
            // Checking again lets Deliver stand alone when no earlier RequireDestination was made.
            RequireDestination(destination, what, where);
            destination->DeepCopy(result);
        }
    } // namespace UtilityInternal
} // namespace Ostrel
