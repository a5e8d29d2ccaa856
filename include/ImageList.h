#ifndef OSTREL_IMAGELIST_H
#define OSTREL_IMAGELIST_H

#include <cstdint>
#include <memory>

#include "Interface/IImageList.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * The SDK's image list. A value: copying a list copies its handles, not the images. A
     * subclass may replace any operation but indexing. Safe to use from several threads.
     */
    class OSTREL_API ImageList : public IImageList
    {
      public:
        /** An empty list. */
        ImageList();

        /**
         * A list holding the same images as another.
         *
         * @param iface The list to copy.
         */
        ImageList(const ImageList& iface);

        /** Makes this list hold the same images as another. */
        ImageList& operator=(const ImageList& iface);

        ~ImageList() override;

        /**
         * Loads a list saved by Save (or a single image saved with SIOption).
         *
         * @param pFilename The file's name.
         * @return A new list of new images, in the order they were saved.
         */
        static ImageList Load(const char* pFilename);

        // The operations of IImageList, documented there.
        ImagePtr operator[](unsigned int index) const override;
        unsigned int GetSize() const override;
        ImagePtr GetByIndex(unsigned int index) const override;
        ImagePtr GetByPixelFormat(PixelFormatEnums pixelFormat) const override;
        ImagePtr GetByStreamIndex(uint64_t streamIndex) const override;
        ImagePtr GetByPayloadType(ImagePayloadType payloadType) const override;
        void Clear() override;
        void RemoveByIndex(unsigned int index) override;
        void RemoveByPixelFormat(PixelFormatEnums pixelFormat) override;
        void RemoveByStreamIndex(uint64_t streamIndex) override;
        void RemoveByPayloadType(ImagePayloadType payloadType) override;
        void Append(const ImageList& list) override;
        void Add(ImagePtr image) override;
        void Release() override;
        void Save(const char* pFilename) override;

      private:
        struct Impl;
        std::unique_ptr<Impl> m_pImpl;
    };
} // namespace Ostrel

#endif
