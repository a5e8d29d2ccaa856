#ifndef OSTREL_IMAGE_CHUNK_CHUNKDECODER_H
#define OSTREL_IMAGE_CHUNK_CHUNKDECODER_H

// How an image from a camera gets its chunk data: the camera's node map reads the chunks of
// the frame's payload through its chunk ports, and ChunkData takes the values of its Chunk
// features, once, as the frame is handed to the program. (The image area knows the stream
// only through the frame's description.)

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/LentImage.h"

namespace Ostrel
{
    namespace GenApi
    {
        struct INodeMap;
    }

    namespace ImageInternal
    {
        class IChunkDecoder
        {
          public:
            virtual ~IChunkDecoder() = default;

            /**
             * Reads the chunk data of a frame whose payload (image and chunk trailer) fills
             * size bytes at payload into info.chunkData, or the reason it cannot into
             * info.chunkError. Never throws: a damaged frame still reaches the program.
             */
            virtual void Decode(const uint8_t* payload, size_t size, LentImageInfo& info) noexcept = 0;
        };

        /** A decoder through the chunk ports of a camera's node map; null when it declares none. */
        std::shared_ptr<IChunkDecoder> MakeChunkDecoder(GenApi::INodeMap& nodeMap);

        /**
         * Gives info the chunk data of a frame that carries some (info.chunkLayoutId not 0),
         * through decoder, or the reason it has none: an incomplete frame has lost its trailer,
         * and a camera without a decoder describes no chunks.
         */
        void DecodeFrameChunks(IChunkDecoder* decoder, const uint8_t* payload, size_t size, LentImageInfo& info) noexcept;
    } // namespace ImageInternal
} // namespace Ostrel

#endif
