#ifndef OSTREL_IMAGE_H
#define OSTREL_IMAGE_H

#include <cstddef>
#include <memory>

#include "Interface/IImage.h"
#include "ImagePtr.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        class ImageFactory;
    }

    /**
     * The SDK's image. It owns an aligned buffer, borrows a stream buffer until Release(), or
     * works in place on caller memory. Images are made by Create (and by acquisition) and
     * used through ImagePtr handles; the operations are those of IImage.
     */
    class OSTREL_API Image : public IImage
    {
      public:
        /** An empty image: no pixels, pixel format UNKNOWN_PIXELFORMAT. */
        static ImagePtr Create();

        /**
         * A deep copy of an image: same description, its own copy of the pixels.
         *
         * @param image The image to copy; an empty handle is refused.
         */
        static ImagePtr Create(const ImagePtr image);

        /**
         * An image over caller memory, read and written in place; the image never frees it.
         * With a null pData the image gets a zeroed buffer of its own.
         *
         * @param width Width in pixels.
         * @param height Height in pixels.
         * @param offsetX Horizontal offset of the image on the sensor, in pixels.
         * @param offsetY Vertical offset of the image on the sensor, in pixels.
         * @param pixelFormat Pixel format of the image.
         * @param pData The image data: rows of the pixel format, one after the other.
         */
        static ImagePtr Create(
            size_t width, size_t height, size_t offsetX, size_t offsetY, PixelFormatEnums pixelFormat, void* pData);

        /**
         * An image over caller memory of a known size and payload type. An uncompressed
         * payload smaller than the image needs is refused.
         *
         * @param width Width in pixels.
         * @param height Height in pixels.
         * @param offsetX Horizontal offset of the image on the sensor, in pixels.
         * @param offsetY Vertical offset of the image on the sensor, in pixels.
         * @param pixelFormat Pixel format of the image.
         * @param pData The image data.
         * @param dataPayloadType The payload type of the data.
         * @param dataSize Bytes at pData.
         */
        static ImagePtr Create(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData,
            TLPayloadType dataPayloadType,
            size_t dataSize);

#ifndef SWIG
        /**
         * An image over caller memory of dataSize bytes that dataOwner keeps alive. The image
         * holds dataOwner exactly as long as it uses the memory and never frees the memory
         * itself; this is how a binding lends a buffer of its own language to an image.
         */
        static ImagePtr Create(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData,
            TLPayloadType dataPayloadType,
            size_t dataSize,
            std::shared_ptr<void> dataOwner);
#endif

        /**
         * Loads an image file. Grey files load as Mono8 to Mono16, colour files as RGB8 to
         * RGB16 (RGBa with alpha), the SDK's own file as the very image that was saved.
         *
         * @param pFilename The file's name.
         * @param format The file format; OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT recognises it
         *     by the file's first bytes, whatever its name.
         * @return A new image with a buffer of its own.
         */
        static ImagePtr Load(const char* pFilename, ImageFileFormat format = OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT);

        /**
         * A sentence describing an image status.
         *
         * @param status The status, as GetImageStatus() reports it.
         * @return The description, or a null pointer for a value that is no image status.
         */
        static const char* GetImageStatusDescription(ImageStatus status);

        ~Image() override;

        // The operations of IImage, documented there.
        ColorProcessingAlgorithm GetColorProcessing() const override;
        void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat) override;
        void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData) override;
        void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData,
            TLPayloadType dataPayloadType,
            size_t dataSize) override;
        void Release() override;
        uint64_t GetID() const override;
        uint64_t GetStreamIndex() const override;
        void* GetData() const override;
        void* GetPrivateData() const override;
        double GetDataAbsoluteMax() const override;
        double GetDataAbsoluteMin() const override;
        size_t GetBufferSize() const override;
        void DeepCopy(const ImagePtr pSrcImage) override;
        size_t GetWidth() const override;
        size_t GetHeight() const override;
        size_t GetStride() const override;
        size_t GetBitsPerPixel() const override;
        size_t GetNumChannels() const override;
        size_t GetXOffset() const override;
        size_t GetYOffset() const override;
        size_t GetXPadding() const override;
        size_t GetYPadding() const override;
        uint64_t GetFrameID() const override;
        ImagePayloadType GetImagePayloadType() const override;
        size_t GetPayloadType() const override;
        TLPayloadType GetTLPayloadType() const override;
        uint64_t GetTLPixelFormat() const override;
        TLPixelFormatNamespace GetTLPixelFormatNamespace() const override;
        GenICam::gcstring GetPixelFormatName() const override;
        PixelFormatEnums GetPixelFormat() const override;
        PixelFormatIntType GetPixelFormatIntType() const override;
        bool IsIncomplete() const override;
        size_t GetValidPayloadSize() const override;
        uint64_t GetChunkLayoutId() const override;
        uint64_t GetTimeStamp() const override;
        void Save(const char* pFilename, ImageFileFormat format = OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT) const override;
        void Save(const char* pFilename, const PNGOption& pOption) const override;
        void Save(const char* pFilename, const PPMOption& pOption) const override;
        void Save(const char* pFilename, const PGMOption& pOption) const override;
        void Save(const char* pFilename, const TIFFOption& pOption) const override;
        void Save(const char* pFilename, const JPEGOption& pOption) const override;
        void Save(const char* pFilename, const JPG2Option& pOption) const override;
        void Save(const char* pFilename, const BMPOption& pOption) const override;
        void Save(const char* pFilename, const SIOption& pOption) const override;
        const ChunkData& GetChunkData() const override;
        bool HasCRC() const override;
        bool HasChunkData() const override;
        bool CheckCRC() const override;
        size_t GetImageSize() const override;
        bool IsInUse() const override;
        ImageStatus GetImageStatus() const override;
        bool IsCompressed() const override;
        const void* GetImageData() const override;

#ifndef SWIG
        ImagePixelView GetPixelView() const override;

        void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData,
            TLPayloadType dataPayloadType,
            size_t dataSize,
            std::shared_ptr<void> dataOwner) override;
#endif

      private:
        friend class ImageInternal::ImageFactory;
        // Opaque, so that the header does not depend on how an image stores its state.
        struct Impl;

        Image();
        Image(const Image&) = delete;
        Image& operator=(const Image&) = delete;

        std::unique_ptr<Impl> m_pImpl;
    };
} // namespace Ostrel

#endif
