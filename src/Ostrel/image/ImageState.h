#ifndef OSTREL_IMAGE_IMAGESTATE_H
#define OSTREL_IMAGE_IMAGESTATE_H

// What an image is at one moment: its description and the buffer that holds its bytes. A
// state is never changed once an image publishes it; ResetImage, Release and DeepCopy
// publish a new one. A reader that took a state (GetPixelView) therefore keeps consistent
// bytes and layout however the image changes meanwhile, and the buffer is given back or
// freed when the last state that holds it goes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CameraDefs.h"
#include "Image.h"
#include "OstrelDefs.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        struct ImageState
        {
            size_t width = 0;
            size_t height = 0;
            size_t offsetX = 0;
            size_t offsetY = 0;
            size_t paddingX = 0;
            size_t paddingY = 0;
            size_t stride = 0;
            size_t imageSize = 0;
            PixelFormatEnums pixelFormat = UNKNOWN_PIXELFORMAT;
            uint64_t tlPixelFormat = 0;
            TLPixelFormatNamespace tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_UNKNOWN;
            TLPayloadType tlPayloadType = OSTREL_TLPAYLOAD_TYPE_UNKNOWN;
            ColorProcessingAlgorithm colorProcessing = OSTREL_COLOR_PROCESSING_ALGORITHM_NONE;
            uint64_t id = 0;
            uint64_t frameId = 0;
            uint64_t timestamp = 0;
            uint64_t streamIndex = 0;
            uint64_t chunkLayoutId = 0;
            // The values of the payload's chunks (immutable, shared by the states of one
            // frame), or why there are none although chunkLayoutId says the payload has some.
            std::shared_ptr<const ChunkData> chunkData;
            std::string chunkError;
            size_t validPayloadSize = 0;
            bool incomplete = false;
            ImageStatus status = OSTREL_IMAGE_STATUS_NO_ERROR;

            // The bytes: data points into whatever storage keeps them (an aligned block of
            // the image's own, a lent stream buffer, the owner of caller memory); storage is
            // empty for caller memory without an owner. data is null for an image without
            // data (empty, or released).
            std::shared_ptr<void> storage;
            void* data = nullptr;
            size_t bufferSize = 0;
            bool lent = false; // data is a stream buffer that goes back to its stream
        };

        /** Makes images from states; the one way the SDK's image code builds an Image. */
        class ImageFactory
        {
          public:
            static ImagePtr Make(std::shared_ptr<const ImageState> state);
            /** The state an image has at this moment: description and bytes of one instant. */
            static std::shared_ptr<const ImageState> StateOf(const Image& image);

            /**
             * A new image of the source's size in another format, with a buffer of its own
             * (not zeroed: the caller writes every byte) and the source's metadata (offsets,
             * frame ID, time stamp, stream, status): what a conversion of the source returns.
             */
            static ImagePtr MakeDerived(const IImage& source, PixelFormatEnums pixelFormat, ColorProcessingAlgorithm colorProcessing);
        };

        /**
         * A description of an image of the given geometry and format whose bytes lie
         * elsewhere (storage, data and bufferSize are left empty).
         *
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for an unknown pixel format or a
         *     size too large to address.
         */
        ImageState Describe(
            size_t width,
            size_t height,
            size_t offsetX,
            size_t offsetY,
            size_t paddingX,
            size_t paddingY,
            PixelFormatEnums pixelFormat,
            TLPayloadType payloadType);
    } // namespace ImageInternal
} // namespace Ostrel

#endif
