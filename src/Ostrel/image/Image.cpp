/*
 * Each image's description and buffer live in an ImageState that is never changed once published;
 * a change builds a new state and installs it with Impl::Swap under a mutex, and each getter reads
 * one snapshot taken with Impl::Get. A holder of a state, such as an ImagePixelView through its
 * hold field, keeps the state's storage alive after the image is reset or released. A buffer is
 * either allocated here (64-byte aligned and zero-filled on request) or caller memory, kept alive
 * through an optional owner. The Create overloads start from an empty state and hand over to
 * ResetImage or DeepCopy. ImageFactory builds images from ready states and reads an image's
 * current state.
 */
#include "Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "image/ImageLayout.h"
#include "image/ImageState.h"
#include "image/codecs/ImageFiles.h"

namespace Ostrel
{
    using ImageInternal::ImageState;

    namespace
    {
        // Rows of SIMD kernels and DMA engines start well aligned in a buffer of the SDK's own.
        constexpr size_t kBufferAlignment = 64;

        using StatePtr = std::shared_ptr<const ImageState>;

        /** A buffer of at least size bytes, zeroed unless asked not to, freed when the last holder drops it. */
        std::shared_ptr<void> AllocateBuffer(size_t size, bool zeroed = true)
        {
            // aligned_alloc needs a size that is a multiple of the alignment, so the size is
            // rounded up: 100 becomes 128 and 128 stays 128.
            const size_t rounded = (size + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
            // Near SIZE_MAX the addition wraps, leaving rounded below size; for example, SIZE_MAX
            // - 10 wraps to 0, and the request is refused.
            if (rounded < size)
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            // A zero-byte image still gets one 64-byte block, so storage and data are non-null.
            void* block = std::aligned_alloc(kBufferAlignment, rounded == 0 ? kBufferAlignment : rounded);
            if (block == nullptr)
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            // Zeroes the whole rounded block, including the tail past size.
            if (zeroed)
                std::memset(block, 0, rounded);
            try
            {
                return std::shared_ptr<void>(block, std::free); // frees the block itself if it throws
            }
            catch (const std::bad_alloc&)
            {
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            }
        }

        /** Gives a description a zeroed buffer of its own, large enough for the image. */
        void OwnNewBuffer(ImageState& state, bool zeroed = true)
        {
            // bufferSize and validPayloadSize are the image size, not the rounded allocation size.
            state.storage = AllocateBuffer(state.imageSize, zeroed);
            state.data = state.storage.get();
            state.bufferSize = state.imageSize;
            state.validPayloadSize = state.imageSize;
            state.lent = false;
        }

        /** Places a description over caller memory. */
        void UseCallerMemory(
            ImageState& state, void* pData, size_t dataSize, bool sizeKnown, std::shared_ptr<void> owner)
        {
            // A compressed payload with a known size takes that size as its image size, so the
            // size check below always passes for it. Any other payload must supply at least the
            // image size computed from its geometry.
            const bool compressed = ImageInternal::IsCompressedPayload(state.pixelFormat, state.tlPayloadType);
            if (compressed && sizeKnown)
                state.imageSize = dataSize; // a compressed payload is as long as it is
            // When sizeKnown is false there is no check, and the buffer is taken to be exactly
            // imageSize bytes long.
            if (sizeKnown && dataSize < state.imageSize)
            {
                const std::string message = "The data holds " + std::to_string(dataSize) + " bytes, but a " +
                                            std::to_string(state.width) + " x " + std::to_string(state.height) + " " +
                                            PixelFormatTable::Lookup(state.pixelFormat).name + " image needs " +
                                            std::to_string(state.imageSize) + " bytes.";
                OSTREL_THROW(OSTREL_ERR_BUFFER_TOO_SMALL, message.c_str());
            }
            // The owner becomes the state's storage, so the caller's memory lives as long as any
            // state that points at it. With a null owner, nothing here keeps that memory alive.
            state.storage = std::move(owner);
            state.data = pData;
            state.bufferSize = sizeKnown ? dataSize : state.imageSize;
            state.validPayloadSize = state.bufferSize;
            state.lent = false;
        }
    } // namespace

    namespace ImageInternal
    {
        // Builds a description without a buffer: ComputeLayout gives the stride and image size.
        // The transport-layer pixel code comes from the pixel format table, in the PFNC 32-bit
        // namespace.
        ImageState Describe(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            size_t paddingX,
            size_t paddingY,
            PixelFormatEnums pixelFormat,
            TLPayloadType payloadType)
        {
            const ImageLayout layout = ComputeLayout(width, height, paddingX, paddingY, pixelFormat);
            ImageState state;
            state.width = width;
            state.height = height;
            state.offsetX = offsetX;
            state.offsetY = offsetY;
            state.paddingX = paddingX;
            state.paddingY = paddingY;
            state.stride = layout.stride;
            state.imageSize = layout.imageSize;
            state.pixelFormat = pixelFormat;
            state.tlPixelFormat = PixelFormatTable::Lookup(pixelFormat).code;
            state.tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT;
            state.tlPayloadType = payloadType;
            return state;
        }
    } // namespace ImageInternal

    // mutex guards both state and handedOut.
    struct Image::Impl
    {
        mutable std::mutex mutex;
        StatePtr state;
        // Every chunk data GetChunkData handed out: the references stay valid while the image
        // object lives, whatever states it publishes meanwhile.
        std::vector<std::shared_ptr<const ChunkData> > handedOut;

        // Returns a copy of the pointer under the lock, so the caller reads fields without locking
        // and a concurrent Swap cannot free this snapshot under it.
        StatePtr Get() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return state;
        }

        /** Publishes a new state; the old one is dropped by the caller, outside the lock. */
        StatePtr Swap(StatePtr next)
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::swap(state, next);
            // Hands back the previous state. Callers here discard it after the lock is released,
            // so freeing a buffer never happens while the mutex is held.
            return next;
        }
    };

    namespace ImageInternal
    {
        // The constructor's default state is replaced by the given one before the image is shared,
        // so no other thread sees the default.
        ImagePtr ImageFactory::Make(std::shared_ptr<const ImageState> state)
        {
            std::shared_ptr<Image> image(new Image());
            image->m_pImpl->state = std::move(state);
            return ImagePtr(std::shared_ptr<IImage>(std::move(image)));
        }

        std::shared_ptr<const ImageState> ImageFactory::StateOf(const Image& image)
        {
            return image.m_pImpl->Get();
        }

        // Copies the geometry and stream metadata of source with zero padding and an image payload
        // type, and gives the result its own buffer. The pixel bytes are left for the caller's
        // conversion to fill. Chunk data and chunk layout are not copied.
        ImagePtr ImageFactory::MakeDerived(
            const IImage& source, PixelFormatEnums pixelFormat, ColorProcessingAlgorithm colorProcessing)
        {
            auto state = std::make_shared<ImageState>(Describe(
                source.GetWidth(), source.GetHeight(), source.GetXOffset(), source.GetYOffset(), 0, 0, pixelFormat,
                OSTREL_TLPAYLOAD_TYPE_IMAGE));
            // Not zeroed: the conversion writes every byte of it.
            OwnNewBuffer(*state, false);
            state->colorProcessing = colorProcessing;
            state->id = source.GetID();
            state->frameId = source.GetFrameID();
            state->timestamp = source.GetTimeStamp();
            state->streamIndex = source.GetStreamIndex();
            state->incomplete = source.IsIncomplete();
            state->status = source.GetImageStatus();
            return Make(std::move(state));
        }
    } // namespace ImageInternal

    // Starts with an empty state so Get never returns a null pointer.
    Image::Image() : m_pImpl(new Impl)
    {
        m_pImpl->state = std::make_shared<const ImageState>();
    }

    Image::~Image() = default;

    ImagePtr Image::Create()
    {
        return ImageInternal::ImageFactory::Make(std::make_shared<const ImageState>());
    }

    // DeepCopy throws if image is an empty handle.
    ImagePtr Image::Create(const ImagePtr image)
    {
        ImagePtr copy = Create();
        copy->DeepCopy(image);
        return copy;
    }

    ImagePtr Image::Create(
        size_t width, size_t height, size_t offsetX, size_t offsetY, PixelFormatEnums pixelFormat, void* pData)
    {
        ImagePtr image = Create();
        image->ResetImage(width, height, offsetX, offsetY, pixelFormat, pData);
        return image;
    }

    ImagePtr Image::Create(
        size_t width,
        size_t height,
        size_t offsetX,
        size_t offsetY,
        PixelFormatEnums pixelFormat,
        void* pData,
        TLPayloadType dataPayloadType,
        size_t dataSize)
    {
        ImagePtr image = Create();
        image->ResetImage(width, height, offsetX, offsetY, pixelFormat, pData, dataPayloadType, dataSize);
        return image;
    }

    ImagePtr Image::Create(
        size_t width,
        size_t height,
        size_t offsetX,
        size_t offsetY,
        PixelFormatEnums pixelFormat,
        void* pData,
        TLPayloadType dataPayloadType,
        size_t dataSize,
        std::shared_ptr<void> dataOwner)
    {
        ImagePtr image = Create();
        image->ResetImage(
            width, height, offsetX, offsetY, pixelFormat, pData, dataPayloadType, dataSize, std::move(dataOwner));
        return image;
    }

    // Returns null for a value that matches no case.
    const char* Image::GetImageStatusDescription(ImageStatus status)
    {
        switch (status)
        {
        case OSTREL_IMAGE_STATUS_UNKNOWN_ERROR:
            return "The image has a fault of an unknown kind.";
        case OSTREL_IMAGE_STATUS_NO_ERROR:
            return "The image arrived complete and intact.";
        case OSTREL_IMAGE_STATUS_CRC_CHECK_FAILED:
            return "The payload does not match its checksum.";
        case OSTREL_IMAGE_STATUS_DATA_OVERFLOW:
            return "The device sent more data than the buffer holds; the rest was dropped.";
        case OSTREL_IMAGE_STATUS_MISSING_PACKETS:
            return "Packets of the image were lost on the way.";
        case OSTREL_IMAGE_STATUS_LEADER_BUFFER_SIZE_INCONSISTENT:
            return "The leader of the image announced a size that does not match the buffer.";
        case OSTREL_IMAGE_STATUS_TRAILER_BUFFER_SIZE_INCONSISTENT:
            return "The trailer of the image reported a size that does not match the buffer.";
        case OSTREL_IMAGE_STATUS_PACKETID_INCONSISTENT:
            return "The packets of the image arrived with inconsistent packet IDs.";
        case OSTREL_IMAGE_STATUS_MISSING_LEADER:
            return "The leader of the image never arrived.";
        case OSTREL_IMAGE_STATUS_MISSING_TRAILER:
            return "The trailer of the image never arrived.";
        case OSTREL_IMAGE_STATUS_DATA_INCOMPLETE:
            return "The image is incomplete: the device did not fill the whole buffer.";
        case OSTREL_IMAGE_STATUS_INFO_INCONSISTENT:
            return "The information delivered with the image contradicts itself.";
        case OSTREL_IMAGE_STATUS_CHUNK_DATA_INVALID:
            return "The chunk data of the image cannot be parsed.";
        case OSTREL_IMAGE_STATUS_NO_SYSTEM_RESOURCES:
            return "The host had no resources (buffers, memory) left to deliver the image.";
        }
        return nullptr;
    }

    ColorProcessingAlgorithm Image::GetColorProcessing() const
    {
        return m_pImpl->Get()->colorProcessing;
    }

    // Builds the state from scratch, so id, timestamp, status and chunk data go back to their
    // defaults, and gives it a new zero-filled buffer.
    void Image::ResetImage(size_t width, size_t height, size_t offsetX, size_t offsetY, PixelFormatEnums pixelFormat)
    {
        auto next = std::make_shared<ImageState>(ImageInternal::Describe(
            width, height, offsetX, offsetY, 0, 0, pixelFormat, OSTREL_TLPAYLOAD_TYPE_IMAGE));
        OwnNewBuffer(*next);
        m_pImpl->Swap(std::move(next));
    }

    void Image::ResetImage(
        size_t width, size_t height, size_t offsetX, size_t offsetY, PixelFormatEnums pixelFormat, void* pData)
    {
        // A null pointer here means an image with a buffer of its own.
        if (pData == nullptr)
        {
            ResetImage(width, height, offsetX, offsetY, pixelFormat);
            return;
        }
        auto next = std::make_shared<ImageState>(ImageInternal::Describe(
            width, height, offsetX, offsetY, 0, 0, pixelFormat, OSTREL_TLPAYLOAD_TYPE_IMAGE));
        // Without a size, the caller's memory is assumed to hold exactly the computed image size,
        // and nothing keeps it alive.
        UseCallerMemory(*next, pData, 0, false, nullptr);
        m_pImpl->Swap(std::move(next));
    }

    void Image::ResetImage(
        size_t width,
        size_t height,
        size_t offsetX,
        size_t offsetY,
        PixelFormatEnums pixelFormat,
        void* pData,
        TLPayloadType dataPayloadType,
        size_t dataSize)
    {
        ResetImage(width, height, offsetX, offsetY, pixelFormat, pData, dataPayloadType, dataSize, nullptr);
    }

    void Image::ResetImage(
        size_t width,
        size_t height,
        size_t offsetX,
        size_t offsetY,
        PixelFormatEnums pixelFormat,
        void* pData,
        TLPayloadType dataPayloadType,
        size_t dataSize,
        std::shared_ptr<void> dataOwner)
    {
        // The three cases are a null pointer with size 0, which gets an own zero-filled buffer; a
        // null pointer with any other size, which throws; and caller memory, which is checked
        // against dataSize and kept alive by dataOwner if given.
        auto next = std::make_shared<ImageState>(
            ImageInternal::Describe(width, height, offsetX, offsetY, 0, 0, pixelFormat, dataPayloadType));
        if (pData == nullptr)
        {
            if (dataSize != 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The data is a null pointer, but its size is not 0.");
            OwnNewBuffer(*next);
        }
        else
            UseCallerMemory(*next, pData, dataSize, true, std::move(dataOwner));
        m_pImpl->Swap(std::move(next));
    }

    // Keeps the description and metadata and drops only the buffer. An image without data is left
    // as it is.
    void Image::Release()
    {
        StatePtr current = m_pImpl->Get();
        if (current->data == nullptr)
            return;
        auto next = std::make_shared<ImageState>(*current);
        next->storage.reset();
        next->data = nullptr;
        next->bufferSize = 0;
        next->lent = false;
        // Drops this snapshot first, so the old state returned by Swap is the only reference held
        // here. If no reader still holds it, the buffer goes as soon as that result is discarded.
        current.reset();
        // The buffer goes back (or is freed) when the old state goes: here, or when the last
        // reader that holds a view of it is done.
        m_pImpl->Swap(std::move(next));
    }

    uint64_t Image::GetID() const
    {
        return m_pImpl->Get()->id;
    }

    uint64_t Image::GetStreamIndex() const
    {
        return m_pImpl->Get()->streamIndex;
    }

    void* Image::GetData() const
    {
        return m_pImpl->Get()->data;
    }

    void* Image::GetPrivateData() const
    {
        // This class has no private data and always returns null.
        return nullptr;
    }

    double Image::GetDataAbsoluteMax() const
    {
        return ImageInternal::AbsoluteMax(m_pImpl->Get()->pixelFormat);
    }

    double Image::GetDataAbsoluteMin() const
    {
        return ImageInternal::AbsoluteMin(m_pImpl->Get()->pixelFormat);
    }

    size_t Image::GetBufferSize() const
    {
        return m_pImpl->Get()->bufferSize;
    }

    // An SDK image is copied from one snapshot: every field, chunk data included, plus all
    // bufferSize bytes. Any other IImage is described from its pixel view and getters, and only
    // its imageSize pixel bytes are copied. The copy owns a new buffer in both cases, and a source
    // without data gives a copy without a buffer.
    void Image::DeepCopy(const ImagePtr pSrcImage)
    {
        if (!pSrcImage.IsValid())
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The image to copy is an empty handle.");
        auto next = std::make_shared<ImageState>();
        const void* bytes = nullptr;
        size_t count = 0;
        // sourceState and view are declared outside the branches so the source bytes they hold
        // stay alive until the memcpy below.
        StatePtr sourceState;
        ImagePixelView view;
        if (const Image* source = dynamic_cast<const Image*>(pSrcImage.get()))
        {
            // One state of an SDK image gives description and bytes at the same moment; the
            // whole buffer is copied, so chunk data behind the pixels comes along.
            sourceState = source->m_pImpl->Get();
            *next = *sourceState;
            bytes = sourceState->data;
            count = sourceState->bufferSize;
        }
        else
        {
            view = pSrcImage->GetPixelView();
            *next = ImageInternal::Describe(
                view.width,
                view.height,
                pSrcImage->GetXOffset(),
                pSrcImage->GetYOffset(),
                pSrcImage->GetXPadding(),
                pSrcImage->GetYPadding(),
                view.pixelFormat,
                pSrcImage->GetTLPayloadType());
            next->id = pSrcImage->GetID();
            next->frameId = pSrcImage->GetFrameID();
            next->timestamp = pSrcImage->GetTimeStamp();
            next->streamIndex = pSrcImage->GetStreamIndex();
            next->status = pSrcImage->GetImageStatus();
            next->incomplete = pSrcImage->IsIncomplete();
            bytes = view.data;
            count = view.imageSize;
        }
        // Clears the storage and lent flag copied from the source, so the copy never shares or
        // lends the source's buffer.
        next->storage.reset();
        next->data = nullptr;
        next->bufferSize = 0;
        next->lent = false;
        if (bytes != nullptr)
        {
            // AllocateBuffer zero-fills the block, including the rounded tail, and memcpy then
            // overwrites the first count bytes.
            next->storage = AllocateBuffer(count);
            next->data = next->storage.get();
            next->bufferSize = count;
            std::memcpy(next->data, bytes, count);
        }
        m_pImpl->Swap(std::move(next));
    }

    size_t Image::GetWidth() const
    {
        return m_pImpl->Get()->width;
    }

    size_t Image::GetHeight() const
    {
        return m_pImpl->Get()->height;
    }

    size_t Image::GetStride() const
    {
        return m_pImpl->Get()->stride;
    }

    size_t Image::GetBitsPerPixel() const
    {
        return PixelFormatTable::Lookup(m_pImpl->Get()->pixelFormat).bitsPerPixel;
    }

    size_t Image::GetNumChannels() const
    {
        return PixelFormatTable::Lookup(m_pImpl->Get()->pixelFormat).numChannels;
    }

    size_t Image::GetXOffset() const
    {
        return m_pImpl->Get()->offsetX;
    }

    size_t Image::GetYOffset() const
    {
        return m_pImpl->Get()->offsetY;
    }

    size_t Image::GetXPadding() const
    {
        return m_pImpl->Get()->paddingX;
    }

    size_t Image::GetYPadding() const
    {
        return m_pImpl->Get()->paddingY;
    }

    uint64_t Image::GetFrameID() const
    {
        return m_pImpl->Get()->frameId;
    }

    ImagePayloadType Image::GetImagePayloadType() const
    {
        // Derived from the transport-layer payload type, which is the only payload type stored.
        return ImageInternal::ToImagePayloadType(m_pImpl->Get()->tlPayloadType);
    }

    size_t Image::GetPayloadType() const
    {
        // Returns the raw numeric value of the transport-layer payload type.
        return static_cast<size_t>(m_pImpl->Get()->tlPayloadType);
    }

    TLPayloadType Image::GetTLPayloadType() const
    {
        return m_pImpl->Get()->tlPayloadType;
    }

    uint64_t Image::GetTLPixelFormat() const
    {
        return m_pImpl->Get()->tlPixelFormat;
    }

    TLPixelFormatNamespace Image::GetTLPixelFormatNamespace() const
    {
        return m_pImpl->Get()->tlPixelFormatNamespace;
    }

    GenICam::gcstring Image::GetPixelFormatName() const
    {
        return PixelFormatTable::Lookup(m_pImpl->Get()->pixelFormat).name;
    }

    PixelFormatEnums Image::GetPixelFormat() const
    {
        return m_pImpl->Get()->pixelFormat;
    }

    PixelFormatIntType Image::GetPixelFormatIntType() const
    {
        return PixelFormatTable::Lookup(m_pImpl->Get()->pixelFormat).intType;
    }

    bool Image::IsIncomplete() const
    {
        return m_pImpl->Get()->incomplete;
    }

    size_t Image::GetValidPayloadSize() const
    {
        return m_pImpl->Get()->validPayloadSize;
    }

    uint64_t Image::GetChunkLayoutId() const
    {
        return m_pImpl->Get()->chunkLayoutId;
    }

    uint64_t Image::GetTimeStamp() const
    {
        return m_pImpl->Get()->timestamp;
    }

    // Loading is done by ImageFiles; the format argument is passed through unchanged.
    ImagePtr Image::Load(const char* pFilename, ImageFileFormat format)
    {
        return ImageFiles::Load(pFilename, format);
    }

    void Image::Save(const char* pFilename, ImageFileFormat format) const
    {
        ImageFiles::Save(*this, pFilename, format);
    }

    void Image::Save(const char* pFilename, const PNGOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const PPMOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const PGMOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const TIFFOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const JPEGOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const JPG2Option& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const BMPOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    void Image::Save(const char* pFilename, const SIOption& pOption) const
    {
        ImageFiles::Save(*this, pFilename, pOption);
    }

    // Always returns false.
    bool Image::HasCRC() const
    {
        // No transport layer of the SDK delivers a payload checksum yet.
        return false;
    }

    // Throws the stored parse error when chunk data failed to parse, and otherwise a not-available
    // error when there is none. The returned reference stays valid for the life of this image
    // object, even after a reset or release publishes a new state, because handedOut keeps every
    // chunk data returned.
    const ChunkData& Image::GetChunkData() const
    {
        StatePtr state = m_pImpl->Get();
        if (!state->chunkData)
        {
            if (!state->chunkError.empty())
                OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, state->chunkError.c_str());
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                         "The image carries no chunk data: set the camera's ChunkModeActive and enable the chunks wanted (ChunkSelector, "
                         "ChunkEnable) before the acquisition");
        }
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        std::vector<std::shared_ptr<const ChunkData> >& handedOut = m_pImpl->handedOut;
        // Each distinct chunk data is stored once, so repeated calls on the same state do not grow
        // the list. The list never shrinks while the object lives.
        if (std::find(handedOut.begin(), handedOut.end(), state->chunkData) == handedOut.end())
            handedOut.push_back(state->chunkData);
        return *state->chunkData;
    }

    // Can be true while GetChunkData throws, when the chunks arrived but could not be parsed.
    bool Image::HasChunkData() const
    {
        // A transport layer gives a chunk layout only to a payload that carries chunks.
        return m_pImpl->Get()->chunkLayoutId != 0;
    }

    bool Image::CheckCRC() const
    {
        // Without a checksum nothing can be confirmed, so the answer is no, never a guess.
        return false;
    }

    size_t Image::GetImageSize() const
    {
        return m_pImpl->Get()->imageSize;
    }

    bool Image::IsInUse() const
    {
        const StatePtr state = m_pImpl->Get();
        // A lent flag without data counts as not in use.
        return state->lent && state->data != nullptr;
    }

    ImageStatus Image::GetImageStatus() const
    {
        return m_pImpl->Get()->status;
    }

    bool Image::IsCompressed() const
    {
        const StatePtr state = m_pImpl->Get();
        return ImageInternal::IsCompressedPayload(state->pixelFormat, state->tlPayloadType);
    }

    const void* Image::GetImageData() const
    {
        return m_pImpl->Get()->data;
    }

    ImagePixelView Image::GetPixelView() const
    {
        StatePtr state = m_pImpl->Get();
        const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(state->pixelFormat);
        ImagePixelView view;
        view.data = state->data;
        // A view of an image without a buffer reports size 0, so a caller that copies imageSize
        // bytes copies nothing.
        view.imageSize = state->data != nullptr ? state->imageSize : 0;
        view.width = state->width;
        view.height = state->height;
        view.stride = state->stride;
        view.numChannels = entry.numChannels;
        view.bitsPerPixel = entry.bitsPerPixel;
        view.pixelFormat = state->pixelFormat;
        view.intType = entry.intType;
        // Moved last because the fields above are read through state. The view's hold keeps this
        // state and its storage alive, so data stays valid even after the image is reset or
        // released.
        view.hold = std::move(state);
        return view;
    }
} // namespace Ostrel
