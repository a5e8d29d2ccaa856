#ifndef OSTREL_IMAGEPTR_H
#define OSTREL_IMAGEPTR_H

#include <cstddef>
#include <memory>

#include "BasePtr.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    class IImage;

    /**
     * A reference-counted handle to an image. The image lives while a handle to it lives;
     * copying the handle adds a reference.
     */
    class OSTREL_API ImagePtr : public BasePtr<IImage>
    {
      public:
        /** An empty handle. */
        ImagePtr() noexcept;

        /**
         * An empty handle.
         *
         * @param nMustBeNull Not used.
         */
        ImagePtr(const int nMustBeNull) noexcept;

        /**
         * An empty handle.
         *
         * @param nMustBeNull Not used.
         */
        ImagePtr(const long nMustBeNull) noexcept;

        /** An empty handle. */
        ImagePtr(const std::nullptr_t) noexcept;

        /** Drops this handle's reference. */
        virtual ~ImagePtr();

#ifndef SWIG
        ImagePtr(const ImagePtr&) noexcept = default;
        ImagePtr(ImagePtr&&) noexcept = default;
        ImagePtr& operator=(const ImagePtr&) = default;
        ImagePtr& operator=(ImagePtr&&) noexcept = default;

        /** A handle to the object of any image handle. */
        ImagePtr(const BasePtr<IImage>& other) noexcept;

        /** A handle sharing ownership of an image; how the SDK makes image handles. */
        explicit ImagePtr(std::shared_ptr<IImage> image) noexcept;

        using BasePtr<IImage>::operator=;
#endif
    };
} // namespace Ostrel

#endif
