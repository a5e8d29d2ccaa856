#ifndef OSTREL_INTERFACE_IIMAGE_H
#define OSTREL_INTERFACE_IIMAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CameraDefs.h"
#include "ChunkData.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"
#include "ImageFileOptions.h"
#include "ImagePtr.h"
#include "OstrelGenApi/GCString.h"

namespace Ostrel
{
    class ImageStatistics;

#ifndef SWIG
    /**
     * The pixels of an image together with the layout that describes them, taken at one
     * moment. The bytes stay readable while the view lives, whatever happens to the image
     * meanwhile (Release, ResetImage, DeepCopy into it from another thread).
     */
    struct ImagePixelView
    {
        /** First byte of the image, or a null pointer for an image without data. */
        const void* data = nullptr;
        /** Bytes of the image at data (the stride times the height, plus the padding after the last row). */
        size_t imageSize = 0;
        size_t width = 0;
        size_t height = 0;
        /** Bytes from the start of one row to the start of the next. */
        size_t stride = 0;
        size_t numChannels = 0;
        size_t bitsPerPixel = 0;
        PixelFormatEnums pixelFormat = UNKNOWN_PIXELFORMAT;
        PixelFormatIntType intType = OSTREL_INT_TYPE_UNKNOWN;
        /** Keeps the bytes at data alive; the view's reader drops it when done. */
        std::shared_ptr<const void> hold;
    };
#endif

    /**
     * An image: its pixels, their layout and what the transport layer said about them. Images
     * are handed out as ImagePtr handles, by acquisition (GetNextImage) and by Image::Create.
     * Every operation may be called from any thread.
     */
    class OSTREL_API IImage
    {
      public:
        virtual ~IImage() = default;

        /**
         * The colour-processing algorithm that produced this image from a Bayer image.
         *
         * @return OSTREL_COLOR_PROCESSING_ALGORITHM_NONE for an image that was not demosaiced.
         */
        virtual ColorProcessingAlgorithm GetColorProcessing() const = 0;

        /**
         * Gives the image new dimensions and a new buffer of its own, large enough for them.
         * A buffer the image borrowed before (a stream buffer, caller memory) is given back.
         *
         * @param width Width in pixels.
         * @param height Height in pixels.
         * @param offsetX Horizontal offset of the image on the sensor, in pixels.
         * @param offsetY Vertical offset of the image on the sensor, in pixels.
         * @param pixelFormat Pixel format of the image.
         */
        virtual void ResetImage(
            size_t width, size_t height, size_t offsetX, size_t offsetY, PixelFormatEnums pixelFormat) = 0;

        /**
         * Gives the image new dimensions over caller memory. The image reads and writes the
         * memory at pData in place and never frees it; the caller keeps it valid as long as
         * the image uses it. A null pData gives the image a buffer of its own.
         *
         * @param width Width in pixels.
         * @param height Height in pixels.
         * @param offsetX Horizontal offset of the image on the sensor, in pixels.
         * @param offsetY Vertical offset of the image on the sensor, in pixels.
         * @param pixelFormat Pixel format of the image.
         * @param pData The image data.
         */
        virtual void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData) = 0;

        /**
         * Gives the image new dimensions over caller memory of a known size and payload type.
         * An uncompressed payload smaller than the image needs is refused.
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
        virtual void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData,
            TLPayloadType dataPayloadType,
            size_t dataSize) = 0;

        /**
         * Gives up the image's buffer: a stream buffer goes back to its stream, caller memory
         * is no longer used, a buffer of the image's own is freed. The image keeps its
         * description (size, format, frame ID) but no longer has data. Images from
         * GetNextImage() must be released before EndAcquisition(). Releasing twice does
         * nothing more.
         */
        virtual void Release() = 0;

        /**
         * The identity of the buffer the image was delivered in, within its stream.
         *
         * @return 0 for an image not made by acquisition.
         */
        virtual uint64_t GetID() const = 0;

        /** The index of the stream that delivered the image (0 for the first stream). */
        virtual uint64_t GetStreamIndex() const = 0;

        /**
         * The image's first byte.
         *
         * @return A pointer into the image's buffer, or a null pointer when it has none.
         */
        virtual void* GetData() const = 0;

        /** Data a transport layer attached to the image; a null pointer when there is none. */
        virtual void* GetPrivateData() const = 0;

        /** The largest value a sample of the image's pixel format can have. */
        virtual double GetDataAbsoluteMax() const = 0;

        /** The smallest value a sample of the image's pixel format can have. */
        virtual double GetDataAbsoluteMin() const = 0;

        /** Bytes of the buffer behind the image, at least its image size; 0 without data. */
        virtual size_t GetBufferSize() const = 0;

        /**
         * Makes this image a copy of another: same description, its own copy of the pixels.
         * Afterwards the two images share no buffer.
         *
         * @param pSrcImage The image to copy.
         */
        virtual void DeepCopy(const ImagePtr pSrcImage) = 0;

        /** Width in pixels. */
        virtual size_t GetWidth() const = 0;

        /** Height in pixels. */
        virtual size_t GetHeight() const = 0;

        /** Bytes from the start of one row to the start of the next, row padding included. */
        virtual size_t GetStride() const = 0;

        /** Bits per pixel of the pixel format, all channels together. */
        virtual size_t GetBitsPerPixel() const = 0;

        /** Channels (samples) per pixel of the pixel format. */
        virtual size_t GetNumChannels() const = 0;

        /** Horizontal offset of the image on the sensor, in pixels. */
        virtual size_t GetXOffset() const = 0;

        /** Vertical offset of the image on the sensor, in pixels. */
        virtual size_t GetYOffset() const = 0;

        /** Bytes of padding at the end of each row. */
        virtual size_t GetXPadding() const = 0;

        /** Bytes of padding after the last row. */
        virtual size_t GetYPadding() const = 0;

        /** The frame counter the device gave the image (0 for an image not made by acquisition). */
        virtual uint64_t GetFrameID() const = 0;

        /** What kind of payload the image carries. */
        virtual ImagePayloadType GetImagePayloadType() const = 0;

        /** The transport layer's payload type of the image as a plain number. */
        virtual size_t GetPayloadType() const = 0;

        /** The transport layer's payload type of the image. */
        virtual TLPayloadType GetTLPayloadType() const = 0;

        /** The pixel format's code in the transport layer's namespace. */
        virtual uint64_t GetTLPixelFormat() const = 0;

        /** The namespace of GetTLPixelFormat(). */
        virtual TLPixelFormatNamespace GetTLPixelFormatNamespace() const = 0;

        /** The name of the pixel format ("Mono8", "BayerRG12p", ...). */
        virtual GenICam::gcstring GetPixelFormatName() const = 0;

        /** The pixel format. */
        virtual PixelFormatEnums GetPixelFormat() const = 0;

        /** The integer type of the pixel format's samples. */
        virtual PixelFormatIntType GetPixelFormatIntType() const = 0;

        /** Whether the transport layer delivered the image incomplete. */
        virtual bool IsIncomplete() const = 0;

        /** Bytes of the buffer that the device actually filled. */
        virtual size_t GetValidPayloadSize() const = 0;

        /** The identity of the chunk layout of the image's chunk data (0 when there is none). */
        virtual uint64_t GetChunkLayoutId() const = 0;

        /** The device's time stamp of the image, in nanoseconds of the device clock. */
        virtual uint64_t GetTimeStamp() const = 0;

        /**
         * Saves the image in a file, written under a temporary name and renamed when complete,
         * so that a failed save leaves no partial file (and an existing file untouched).
         * PGM, PPM, BMP, JPEG, JPEG 2000, TIFF and PNG hold grey, RGB and RGBA images of the
         * pixel formats they can (Mono8 to Mono16, RGB8 to RGB16, BGR8 to BGR16, RGBa, BGRa);
         * other pixel formats are refused with a message to convert the image first. RAW
         * writes the image's bytes as they are, for every pixel format.
         *
         * @param pFilename The file's name.
         * @param format The file format; OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT picks it from
         *     the name's extension (.png, .jpg, .jp2, .j2k, .tif, .bmp, .pgm, .ppm, .pnm, .raw,
         *     and .osi for the SDK's own file).
         */
        virtual void Save(const char* pFilename, ImageFileFormat format = OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT) const = 0;

        /**
         * Saves the image as PNG with the given settings.
         *
         * @param pFilename The file's name.
         * @param pOption Interlacing and compression level.
         */
        virtual void Save(const char* pFilename, const PNGOption& pOption) const = 0;

        /**
         * Saves the image as PPM with the given settings.
         *
         * @param pFilename The file's name.
         * @param pOption Binary or text samples.
         */
        virtual void Save(const char* pFilename, const PPMOption& pOption) const = 0;

        /**
         * Saves the image as PGM with the given settings.
         *
         * @param pFilename The file's name.
         * @param pOption Binary or text samples.
         */
        virtual void Save(const char* pFilename, const PGMOption& pOption) const = 0;

        /**
         * Saves the image as TIFF with the given settings.
         *
         * @param pFilename The file's name.
         * @param pOption The compression method.
         */
        virtual void Save(const char* pFilename, const TIFFOption& pOption) const = 0;

        /**
         * Saves the image as JPEG with the given settings.
         *
         * @param pFilename The file's name.
         * @param pOption Quality and progressive coding.
         */
        virtual void Save(const char* pFilename, const JPEGOption& pOption) const = 0;

        /**
         * Saves the image as JPEG 2000 with the given settings: a JP2 file, or a bare
         * codestream when the name ends in .j2k, .j2c or .jpc.
         *
         * @param pFilename The file's name.
         * @param pOption The quality (100 is lossless).
         */
        virtual void Save(const char* pFilename, const JPG2Option& pOption) const = 0;

        /**
         * Saves the image as BMP with the given settings.
         *
         * @param pFilename The file's name.
         * @param pOption Whether colour images get a palette.
         */
        virtual void Save(const char* pFilename, const BMPOption& pOption) const = 0;

        /**
         * Saves the image in the SDK's own file, which holds every pixel format with the whole
         * description of the image (size, offsets, padding, payload type, frame ID, time stamp,
         * ...); Image::Load gives back exactly this image.
         *
         * @param pFilename The file's name (.osi by custom).
         * @param pOption Settings of the SDK's own file.
         */
        virtual void Save(const char* pFilename, const SIOption& pOption) const = 0;

        /**
         * The chunk data the camera appended to the frame, read as the frame arrived. The
         * reference lives as long as this image object; a ChunkData copy of it lives on its own.
         *
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when the image carries no chunk data
         *     (HasChunkData() is false: turn ChunkModeActive on before the acquisition);
         *     OSTREL_ERR_PARSING_CHUNK_DATA, saying what is wrong, when it arrived damaged.
         */
        virtual const ChunkData& GetChunkData() const = 0;

        /**
         * Computes the statistics of the channels enabled in pStatistics from the image's
         * pixels (see ImageStatistics for what each channel means for each kind of format).
         *
         * @param pStatistics Receives the results of its enabled channels.
         * @throws Exception OSTREL_ERR_NOT_IMPLEMENTED for a pixel format whose samples the SDK
         *     cannot read (compressed, signed, floating point, 3-D data).
         */
        virtual void CalculateStatistics(ImageStatistics& pStatistics) const;

        /** Whether the payload carries a checksum. */
        virtual bool HasCRC() const = 0;

        /** Whether the payload carries chunk data. */
        virtual bool HasChunkData() const = 0;

        /**
         * Checks the payload against its checksum.
         *
         * @return true when the payload carries a checksum and it matches; false otherwise.
         */
        virtual bool CheckCRC() const = 0;

        /** Bytes of the image: the stride times the height, plus the padding after the last row. */
        virtual size_t GetImageSize() const = 0;

        /** Whether the image still holds a stream buffer, which Release() gives back. */
        virtual bool IsInUse() const = 0;

        /** Whether the image arrived intact, and what went wrong if not. */
        virtual ImageStatus GetImageStatus() const = 0;

        /** Whether the pixels are compressed (a compressed pixel format or payload type). */
        virtual bool IsCompressed() const = 0;

        /** The first byte of the pixels proper; a null pointer when the image has no data. */
        virtual const void* GetImageData() const = 0;

#ifndef SWIG
        /**
         * The pixels and their layout at this moment, kept readable while the view lives.
         * This is how a reader in another thread than the image's owner copies an image
         * safely.
         */
        virtual ImagePixelView GetPixelView() const = 0;

        /**
         * ResetImage over caller memory of dataSize bytes that dataOwner keeps alive. The
         * image holds dataOwner exactly as long as it uses the memory (until the next
         * ResetImage, Release or its destruction) and never frees the memory itself.
         */
        virtual void ResetImage(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            PixelFormatEnums pixelFormat,
            void* pData,
            TLPayloadType dataPayloadType,
            size_t dataSize,
            std::shared_ptr<void> dataOwner) = 0;
#endif

      protected:
        IImage() = default;
        IImage(const IImage&) = default;
        IImage& operator=(const IImage&) = default;
    };
} // namespace Ostrel

#endif
