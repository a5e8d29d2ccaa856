#include "ImagePtr.h"

#include "Interface/IImage.h"

namespace Ostrel
{
    // The number given to the handle's null constructors only says "no image"; whatever it
    // is, the handle starts empty.
    ImagePtr::ImagePtr() noexcept = default;
    ImagePtr::ImagePtr(const int) noexcept {}
    ImagePtr::ImagePtr(const long) noexcept {}
    ImagePtr::ImagePtr(const std::nullptr_t) noexcept {}
    ImagePtr::~ImagePtr() = default;

    ImagePtr::ImagePtr(const BasePtr<IImage>& other) noexcept : BasePtr<IImage>(other) {}

    ImagePtr::ImagePtr(std::shared_ptr<IImage> image) noexcept : BasePtr<IImage>(std::move(image)) {}
} // namespace Ostrel
