/*
 * Connects a camera's node map to per-frame chunk decoding. MakeChunkDecoder wraps the node map's
 * chunk ports in a decoder, or returns null when there are none. DecodeFrameChunks decides for
 * each frame whether to decode or records why not. The decoder attaches the payload to the ports
 * and fills a fresh ChunkData from the node map. Failures end up as text in info.chunkError and
 * never escape as exceptions.
 */
#include "image/chunk/ChunkDecoder.h"

#include <new>

#include "ChunkData.h"
#include "genapi/ports/ChunkPorts.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        namespace
        {
            class NodeMapChunkDecoder : public IChunkDecoder
            {
              public:
                explicit NodeMapChunkDecoder(std::shared_ptr<GenApi::ChunkPorts> ports) : m_ports(std::move(ports)) {}

                void Decode(const uint8_t* payload, size_t size, LentImageInfo& info) noexcept override
                {
                    try
                    {
                        // A new ChunkData is made for each frame, so data already handed out for
                        // earlier frames stays unchanged.
                        auto data = std::make_shared<ChunkData>();
                        // The lambda captures data by reference and calls SetChunks with whatever
                        // map AttachBuffer passes to it.
                        m_ports->AttachBuffer(payload, size, [&data](GenApi::INodeMap& map) { data->SetChunks(&map); });
                        // Reached only when attaching and reading both succeeded; after a throw,
                        // chunkData keeps its previous value.
                        info.chunkData = std::move(data);
                    }
                    catch (const std::bad_alloc&)
                    {
                        info.chunkError = "The chunk data of the frame could not be read: out of memory";
                    }
                    catch (const std::exception& error)
                    {
                        info.chunkError = error.what();
                    }
                }

              private:
                const std::shared_ptr<GenApi::ChunkPorts> m_ports;
            };
        } // namespace

        std::shared_ptr<IChunkDecoder> MakeChunkDecoder(GenApi::INodeMap& nodeMap)
        {
            std::shared_ptr<GenApi::ChunkPorts> ports = GenApi::ChunkPorts::Attach(nodeMap);
            if (!ports)
                return nullptr;
            return std::make_shared<NodeMapChunkDecoder>(std::move(ports));
        }

        void DecodeFrameChunks(IChunkDecoder* decoder, const uint8_t* payload, size_t size, LentImageInfo& info) noexcept
        {
            // 0 means the frame carries no chunk data: nothing is set, neither data nor error.
            if (info.chunkLayoutId == 0)
                return;
            try
            {
                // Tested before the decoder, so an incomplete frame reports the lost trailer even
                // when a decoder exists.
                if (info.incomplete)
                    info.chunkError = "The frame arrived incomplete, and its chunk data, which ends it, with it";
                else if (decoder == nullptr)
                    info.chunkError = "The frame carries chunk data, but the camera's description declares no chunk ports to read it through";
                else
                    decoder->Decode(payload, size, info);
            }
            catch (...)
            {
                // Only the strings above can fail (out of memory): the image then reports no reason.
            }
        }
    } // namespace ImageInternal
} // namespace Ostrel
