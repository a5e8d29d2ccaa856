#ifndef OSTREL_INTERFACE_IIMAGELIST_H
#define OSTREL_INTERFACE_IIMAGELIST_H

#include <cstdint>

#include "CameraDefs.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"
#include "ImagePtr.h"

namespace Ostrel
{
    class ImageList;

    /**
     * A list of images that belong together, such as the parts of one multi-part or
     * multi-stream acquisition. The list holds image handles, so an image stays alive while a
     * list holds it; every image it gives back is a new handle.
     */
    class OSTREL_API IImageList
    {
      public:
        virtual ~IImageList() = default;

        /**
         * The image at a position; not overridable.
         *
         * @param index Position in the list, from 0.
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end of the list.
         */
        virtual ImagePtr operator[](unsigned int index) const = 0;

        /** The number of images in the list. */
        virtual unsigned int GetSize() const = 0;

        /**
         * The image at a position.
         *
         * @param index Position in the list, from 0.
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end of the list.
         */
        virtual ImagePtr GetByIndex(unsigned int index) const = 0;

        /**
         * The first image of a pixel format.
         *
         * @param pixelFormat The pixel format.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when no image has it.
         */
        virtual ImagePtr GetByPixelFormat(PixelFormatEnums pixelFormat) const = 0;

        /**
         * The first image delivered by a stream.
         *
         * @param streamIndex The stream's index.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when no image came from it.
         */
        virtual ImagePtr GetByStreamIndex(uint64_t streamIndex) const = 0;

        /**
         * The first image of a payload type.
         *
         * @param payloadType The payload type.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when no image has it.
         */
        virtual ImagePtr GetByPayloadType(ImagePayloadType payloadType) const = 0;

        /** Empties the list; the images live on while other handles hold them. */
        virtual void Clear() = 0;

        /**
         * Removes the image at a position.
         *
         * @param index Position in the list, from 0.
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end of the list.
         */
        virtual void RemoveByIndex(unsigned int index) = 0;

        /**
         * Removes every image of a pixel format.
         *
         * @param pixelFormat The pixel format.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when no image has it.
         */
        virtual void RemoveByPixelFormat(PixelFormatEnums pixelFormat) = 0;

        /**
         * Removes every image delivered by a stream.
         *
         * @param streamIndex The stream's index.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when no image came from it.
         */
        virtual void RemoveByStreamIndex(uint64_t streamIndex) = 0;

        /**
         * Removes every image of a payload type.
         *
         * @param payloadType The payload type.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when no image has it.
         */
        virtual void RemoveByPayloadType(ImagePayloadType payloadType) = 0;

        /**
         * Adds the images of another list at the end of this one.
         *
         * @param list The list whose images are added; it may be this list itself.
         */
        virtual void Append(const ImageList& list) = 0;

        /**
         * Adds an image at the end of the list.
         *
         * @param image The image; an empty handle is refused.
         */
        virtual void Add(ImagePtr image) = 0;

        /** Releases every image of the list (IImage::Release); the list keeps its handles. */
        virtual void Release() = 0;

        /**
         * Saves every image of the list in one file of the SDK's own format, each with its
         * whole description; ImageList::Load gives the list back. The file is written under a
         * temporary name and renamed when complete.
         *
         * @param pFilename The file's name (.osi by custom).
         */
        virtual void Save(const char* pFilename) = 0;

      protected:
        IImageList() = default;
        IImageList(const IImageList&) = default;
        IImageList& operator=(const IImageList&) = default;
    };
} // namespace Ostrel

#endif
