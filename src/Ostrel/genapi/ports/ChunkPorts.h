#ifndef OSTREL_GENAPI_PORTS_CHUNKPORTS_H
#define OSTREL_GENAPI_PORTS_CHUNKPORTS_H

// How a payload's chunk data reaches a node map, as on a real camera: the description declares
// Port nodes with a ChunkID and the Chunk features that read through them (ChunkTimestamp,
// ChunkExposureTime, ...). Attaching a payload parses its chunk trailer (ChunkTrailer.h) and
// gives each port the data of the chunk with its ID; a port whose chunk the payload lacks
// reads as not available, and so do the features reading it. The nodes keep showing the last
// attached payload until the next one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OstrelGenApi/INodeMap.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            class NodeMapImpl;
        }
        class DataPort;

        class ChunkPorts
        {
          public:
            /**
             * Connects a port to every Port node of an engine node map that has a ChunkID; null
             * when the description declares none. Keeps the node map object alive.
             */
            static std::shared_ptr<ChunkPorts> Attach(INodeMap& nodeMap);

            /**
             * Gives the ports the chunks of a payload and calls read with the node map's lock
             * held, so that what it reads belongs to this payload alone. Callbacks of the chunk
             * features run after the lock is released.
             *
             * @throws Exception OSTREL_ERR_PARSING_CHUNK_DATA for a damaged trailer (the ports
             *     then hold no chunk); "node map destroyed" once its node map is gone; whatever
             *     read throws.
             */
            void AttachBuffer(const uint8_t* payload, size_t size, const std::function<void(INodeMap&)>& read);

            /** The chunk IDs the description knows. */
            std::vector<uint32_t> ChunkIds() const;

          private:
            struct Entry
            {
                uint32_t chunkId;
                std::string portName;
                std::shared_ptr<DataPort> port;
            };

            ChunkPorts() = default;

            std::shared_ptr<void> m_keepNodeMap;
            INodeMap* m_nodeMap = nullptr;
            detail::NodeMapImpl* m_map = nullptr;
            std::vector<Entry> m_entries;
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
