#ifndef OSTREL_IMAGE_LENTIMAGE_H
#define OSTREL_IMAGE_LENTIMAGE_H

// How an acquisition hands a filled stream buffer to the program as an image without
// copying it: the image borrows the buffer from its lender and gives it back exactly once,
// at Release() or when the last handle to the image goes, whichever comes first. The image
// keeps its lender alive, so an image that outlives its camera still returns its buffer to
// a pool that exists. (The image area knows lenders only through this interface; it never
// sees the transport layer.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "OstrelDefs.h"
#include "OstrelPlatform.h"
#include "CameraDefs.h"

namespace Ostrel
{
    class ImagePtr;
    class ChunkData;

    namespace ImageInternal
    {
        /** Whoever lent a buffer to an image and takes it back. */
        class IBufferLender
        {
          public:
            virtual ~IBufferLender() = default;

            /**
             * Takes back a buffer lent with CreateLentImage. Called once per lent image, from
             * whichever thread releases it; must not throw.
             */
            virtual void ReturnBuffer(void* cookie) noexcept = 0;
        };

        /** What the transport layer knows of a delivered frame. */
        struct LentImageInfo
        {
            size_t width = 0;
            size_t height = 0;
            size_t offsetX = 0;
            size_t offsetY = 0;
            size_t paddingX = 0; // bytes at the end of each row
            size_t paddingY = 0; // bytes after the last row
            PixelFormatEnums pixelFormat = UNKNOWN_PIXELFORMAT;
            uint64_t tlPixelFormat = 0; // the format's code in its namespace (PFNC)
            TLPixelFormatNamespace tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT;
            TLPayloadType tlPayloadType = OSTREL_TLPAYLOAD_TYPE_IMAGE;
            uint64_t id = 0;          // the buffer's identity in its stream
            uint64_t frameId = 0;     // the device's block/frame counter
            uint64_t timestamp = 0;   // device clock, nanoseconds
            uint64_t streamIndex = 0;
            size_t validPayloadSize = 0; // bytes the device actually filled
            bool incomplete = false;
            ImageStatus status = OSTREL_IMAGE_STATUS_NO_ERROR;
            uint64_t chunkLayoutId = 0; // not 0: the payload ends in a chunk trailer
            // Filled by the SDK as the frame is handed out: the values of its chunks, or why
            // they cannot be read.
            std::shared_ptr<const ChunkData> chunkData;
            std::string chunkError;
        };

        /**
         * An image over a lent buffer of bufferSize bytes at data. The image reads the buffer in
         * place; GetNDArray copies from it without an intermediate copy.
         */
        OSTREL_API ImagePtr CreateLentImage(
            std::shared_ptr<IBufferLender> lender,
            void* cookie,
            void* data,
            size_t bufferSize,
            const LentImageInfo& info);
    } // namespace ImageInternal
} // namespace Ostrel

#endif
