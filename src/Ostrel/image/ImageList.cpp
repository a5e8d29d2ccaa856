/*
 * Keeps a list of image handles that several threads can use, held in a pimpl whose mutex guards
 * one vector. Operations that must call into images (searches, removals by property, Release,
 * Save) first take a snapshot with Impl::Copy and work on it outside the lock, because an image's
 * getters lock the image. Only changes to the vector itself happen under the list lock. Removals
 * arrange for dropped handles to be destroyed after that lock is released, because giving up the
 * last handle may hand a stream buffer back.
 */
#include "ImageList.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Image.h"
#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "image/codecs/ImageFiles.h"

namespace Ostrel
{
    namespace
    {
        // Shared by indexed access and RemoveByIndex, so both report the index and the size they
        // checked it against.
        [[noreturn]] void ThrowPastEnd(unsigned int index, size_t size)
        {
            OSTREL_THROW(
                OSTREL_ERR_INVALID_INDEX,
                ("Index " + std::to_string(index) + " is past the end of a list of " + std::to_string(size) + " images.")
                    .c_str());
        }
    } // namespace

    struct ImageList::Impl
    {
        // Mutable so that const readers such as Copy and At can lock it.
        mutable std::mutex mutex;
        std::vector<ImagePtr> images;

        // Returns the vector by value while locked, so the snapshot stays valid however other
        // threads change the list afterwards.
        std::vector<ImagePtr> Copy() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return images;
        }

        ImagePtr At(unsigned int index) const
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The bounds check and the read share one lock, so a concurrent removal cannot shrink
            // the list between them.
            if (index >= images.size())
                ThrowPastEnd(index, images.size());
            return images[index];
        }

        /** The first image that matches, or the failure naming what was looked for. */
        template <class Match>
        ImagePtr Find(Match match, const std::string& what) const
        {
            // The images are asked outside the list's lock: an image's getters take its own.
            for (const ImagePtr& image : Copy())
                if (match(image))
                    return image;
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("The list has no image " + what + ".").c_str());
        }

        /** Removes every image that matches; none is a failure naming what was looked for. */
        template <class Match>
        void RemoveAll(Match match, const std::string& what)
        {
            // The match runs on a snapshot without the lock; its verdict is applied to the live
            // vector afterwards.
            std::vector<ImagePtr> kept;
            std::vector<ImagePtr> removed;
            for (const ImagePtr& image : Copy())
                (match(image) ? removed : kept).push_back(image);
            if (removed.empty())
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("The list has no image " + what + ".").c_str());
            // removed is declared before this guard, so its copies outlive the lock and the last
            // handle to a removed image is dropped only after the mutex is released.
            std::lock_guard<std::mutex> lock(mutex);
            // Only the removed handles go: images added meanwhile by another thread stay.
            images.erase(
                std::remove_if(
                    images.begin(),
                    images.end(),
                    [&removed](const ImagePtr& image) {
                        // Every entry equal to a matched handle goes, so a handle that appears
                        // twice, for instance after appending a list to itself, is removed from
                        // both places.
                        return std::find(removed.begin(), removed.end(), image) != removed.end();
                    }),
                images.end());
        }
    };

    ImageList::ImageList() : m_pImpl(new Impl) {}

    // The new Impl is not yet visible to any other thread, so its vector is filled without its
    // lock; the source is read through its own locked Copy.
    ImageList::ImageList(const ImageList& iface) : IImageList(iface), m_pImpl(new Impl)
    {
        m_pImpl->images = iface.m_pImpl->Copy();
    }

    ImageList& ImageList::operator=(const ImageList& iface)
    {
        // The source is copied before this list's lock is taken, so the two locks are never held
        // together and self-assignment never locks the same mutex twice.
        std::vector<ImagePtr> images = iface.m_pImpl->Copy();
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // After the swap the local vector holds the old handles; it is destroyed after the guard,
        // so they are dropped outside the lock.
        m_pImpl->images.swap(images);
        return *this;
    }

    ImageList::~ImageList() = default;

    ImagePtr ImageList::operator[](unsigned int index) const
    {
        return m_pImpl->At(index);
    }

    unsigned int ImageList::GetSize() const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // The count is narrowed to unsigned int, the type every index of this interface uses.
        return static_cast<unsigned int>(m_pImpl->images.size());
    }

    ImagePtr ImageList::GetByIndex(unsigned int index) const
    {
        return m_pImpl->At(index);
    }

    namespace
    {
        std::string WithPixelFormat(PixelFormatEnums pixelFormat)
        {
            return std::string("with pixel format ") + PixelFormatTable::Lookup(pixelFormat).name + " (" +
                   std::to_string(static_cast<long>(pixelFormat)) + ")";
        }

        std::string FromStream(uint64_t streamIndex)
        {
            return "from stream " + std::to_string(streamIndex);
        }

        std::string WithPayloadType(ImagePayloadType payloadType)
        {
            return "with payload type " + std::to_string(static_cast<long>(payloadType));
        }
    } // namespace

    ImagePtr ImageList::GetByPixelFormat(PixelFormatEnums pixelFormat) const
    {
        return m_pImpl->Find(
            [pixelFormat](const ImagePtr& image) { return image->GetPixelFormat() == pixelFormat; },
            WithPixelFormat(pixelFormat));
    }

    ImagePtr ImageList::GetByStreamIndex(uint64_t streamIndex) const
    {
        return m_pImpl->Find(
            [streamIndex](const ImagePtr& image) { return image->GetStreamIndex() == streamIndex; },
            FromStream(streamIndex));
    }

    ImagePtr ImageList::GetByPayloadType(ImagePayloadType payloadType) const
    {
        return m_pImpl->Find(
            [payloadType](const ImagePtr& image) { return image->GetImagePayloadType() == payloadType; },
            WithPayloadType(payloadType));
    }

    void ImageList::Clear()
    {
        std::vector<ImagePtr> dropped;
        {
            std::lock_guard<std::mutex> lock(m_pImpl->mutex);
            dropped.swap(m_pImpl->images);
        }
        // The handles go here, outside the lock: the last one may give a stream buffer back.
    }

    void ImageList::RemoveByIndex(unsigned int index)
    {
        // Declared before the guard, so it is destroyed after the lock is released and the
        // moved-out handle, which may be the last one to its image, dies outside the lock.
        ImagePtr dropped;
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        std::vector<ImagePtr>& images = m_pImpl->images;
        if (index >= images.size())
            ThrowPastEnd(index, images.size());
        dropped = std::move(images[index]);
        // erase only removes the moved-from slot; the handle itself now lives in dropped.
        images.erase(images.begin() + index);
    }

    void ImageList::RemoveByPixelFormat(PixelFormatEnums pixelFormat)
    {
        m_pImpl->RemoveAll(
            [pixelFormat](const ImagePtr& image) { return image->GetPixelFormat() == pixelFormat; },
            WithPixelFormat(pixelFormat));
    }

    void ImageList::RemoveByStreamIndex(uint64_t streamIndex)
    {
        m_pImpl->RemoveAll(
            [streamIndex](const ImagePtr& image) { return image->GetStreamIndex() == streamIndex; },
            FromStream(streamIndex));
    }

    void ImageList::RemoveByPayloadType(ImagePayloadType payloadType)
    {
        m_pImpl->RemoveAll(
            [payloadType](const ImagePtr& image) { return image->GetImagePayloadType() == payloadType; },
            WithPayloadType(payloadType));
    }

    void ImageList::Append(const ImageList& list)
    {
        // Copied first, so that appending a list to itself doubles it instead of deadlocking.
        const std::vector<ImagePtr> added = list.m_pImpl->Copy();
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->images.insert(m_pImpl->images.end(), added.begin(), added.end());
    }

    void ImageList::Add(ImagePtr image)
    {
        // Empty handles are refused here, so the searches and Release can dereference any handle
        // this method added.
        if (!image.IsValid())
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "An empty image handle cannot be added to a list.");
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        m_pImpl->images.push_back(std::move(image));
    }

    void ImageList::Release()
    {
        // Each image is released but stays in the list; the handles themselves are not removed.
        for (const ImagePtr& image : m_pImpl->Copy())
            image->Release();
    }

    void ImageList::Save(const char* pFilename)
    {
        // The snapshot is what gets written, so the file holds the list as it was at one moment.
        ImageFiles::SaveList(m_pImpl->Copy(), pFilename);
    }

    ImageList ImageList::Load(const char* pFilename)
    {
        ImageList list;
        // The list is still local to this call, so its vector is set without locking.
        list.m_pImpl->images = ImageFiles::LoadList(pFilename);
        return list;
    }
} // namespace Ostrel
