#ifndef OSTREL_UTILITY_UTILITYIMAGES_H
#define OSTREL_UTILITY_UTILITYIMAGES_H

// What every image utility does around its computation: take a consistent view of the source,
// refuse what it cannot work on with a message that names the format and says what to do,
// make the result, and hand it to the caller's destination.

#include <cstddef>
#include <cstdint>
#include <string>

#include "CameraDefs.h"
#include "Image.h"
#include "ImagePtr.h"
#include "Interface/IImage.h"
#include "OstrelDefs.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        /**
         * The pixels of a source image, held for the length of a call.
         *
         * @param what The argument's name, for the message.
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for an empty handle, OSTREL_ERR_INVALID_BUFFER
         *     for an image without data.
         */
        ImagePixelView SourceView(const ImagePtr& image, const char* what, const SourceLocation& where);

        /** The name of a pixel format, also of a value that is none ("pixel format 9999"). */
        std::string FormatName(PixelFormatEnums format);

        /** A new image of the SDK's own with zeroed pixels. */
        ImagePtr NewImage(size_t width, size_t height, PixelFormatEnums format);

        /** The first byte of an image made by NewImage. */
        uint8_t* Pixels(const ImagePtr& image);

        /**
         * Makes a destination image a copy of a result. The result is always computed apart
         * from the destination, so that a destination that is also the source is read whole
         * before it changes.
         *
         * @param what The destination's name, for the message.
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for an empty destination handle.
         */
        void Deliver(const ImagePtr& result, ImagePtr& destination, const char* what, const SourceLocation& where);

        /** Refuses a destination that is an empty handle before any work is done. */
        void RequireDestination(const ImagePtr& destination, const char* what, const SourceLocation& where);

        /** Bytes at a pixel's first sample, row by row. */
        inline const uint8_t* RowOf(const ImagePixelView& view, size_t y)
        {
            return static_cast<const uint8_t*>(view.data) + y * view.stride;
        }
    } // namespace UtilityInternal
} // namespace Ostrel

#endif
