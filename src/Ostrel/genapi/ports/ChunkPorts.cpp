/*
 * Connects an in-memory DataPort to each Port node of an engine node map that declares a ChunkID,
 * then fills those ports from each payload. Attach parses each ChunkID, creates and connects a
 * port per valid ID, and keeps a share of the node map so the raw pointers stay valid.
 * AttachBuffer, under the map's lock, parses the chunk trailer and gives each port its chunk or
 * clears it. It then invalidates the readers and calls read before finishing the lock.
 */
#include "genapi/ports/ChunkPorts.h"

#include <cstdlib>

#include "OstrelException.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/IPort.h"
#include "OstrelGenApi/Lifetime.h"
#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/ports/ChunkTrailer.h"
#include "genapi/ports/DataPort.h"

namespace Ostrel
{
    namespace GenApi
    {
        std::shared_ptr<ChunkPorts> ChunkPorts::Attach(INodeMap& nodeMap)
        {
            // Only engine node maps are handled; any other INodeMap yields null.
            auto* map = dynamic_cast<detail::NodeMapImpl*>(&nodeMap);
            if (map == nullptr)
                return nullptr;
            std::shared_ptr<ChunkPorts> ports(new ChunkPorts);
            ports->m_keepNodeMap = ShareNodeMap(&nodeMap);
            ports->m_nodeMap = &nodeMap;
            ports->m_map = map;
            ForEachPortNode(nodeMap, [&](INode& node) {
                Node::NodeImpl* impl = map->FindImpl(node.GetName().c_str());
                if (impl == nullptr)
                    return;
                // ChunkID is written in hexadecimal, without a prefix.
                const char* text = impl->Xml().child("ChunkID").text().as_string();
                if (*text == '\0')
                    return;
                char* end = nullptr;
                // Parsed as hex: "1F" gives 31. Digits stop the parse at the first non-hex
                // character, so "1Fzz" also gives 31.
                const unsigned long long id = std::strtoull(text, &end, 16);
                // Text with no leading hex digit, or an ID wider than 32 bits, leaves that port
                // unconnected.
                if (end == text || id > 0xFFFFFFFFull)
                    return;
                Entry entry{uint32_t(id), node.GetName().c_str(), std::make_shared<DataPort>(
                    "The chunk", "The last payload holds no chunk " + std::to_string(id) +
                                     ": enable it with ChunkSelector and ChunkEnable, and ChunkModeActive")};
                // The port is kept alive with the node map, so the connection outlives this
                // ChunkPorts object.
                ConnectDataPort(nodeMap, entry.portName, entry.port);
                ports->m_entries.push_back(entry);
            });
            // Null when no Port node carries a usable ChunkID.
            if (ports->m_entries.empty())
                return nullptr;
            return ports;
        }

        void ChunkPorts::AttachBuffer(const uint8_t* payload, size_t size, const std::function<void(INodeMap&)>& read)
        {
            detail::MapLock lock(*m_map);
            // Parsed first: a damaged payload leaves no chunk of it behind.
            std::vector<ChunkSpan> chunks;
            try
            {
                chunks = ParseChunkTrailer(payload, size);
            }
            catch (...)
            {
                // On a damaged trailer, every port is cleared and its readers invalidated before
                // rethrowing, so the chunk features read as not available.
                for (const Entry& entry : m_entries)
                {
                    entry.port->Clear();
                    InvalidatePortReaders(*m_map, entry.portName);
                }
                throw;
            }
            for (const Entry& entry : m_entries)
            {
                const ChunkSpan* found = nullptr;
                // Without a break, the last chunk with a matching ID wins when the payload repeats
                // it.
                for (const ChunkSpan& chunk : chunks)
                    if (chunk.id == entry.chunkId)
                        found = &chunk;
                if (found != nullptr)
                    entry.port->Assign(payload + found->offset, found->length);
                else
                    entry.port->Clear();
                // Runs for every port, present or not, so no feature keeps a value cached from the
                // previous payload.
                InvalidatePortReaders(*m_map, entry.portName);
            }
            if (read)
                read(*m_nodeMap);
            // Reached only when parsing and read both return normally.
            lock.Finish();
        }

        // Returns IDs in Attach's discovery order; two ports sharing an ID give it twice.
        std::vector<uint32_t> ChunkPorts::ChunkIds() const
        {
            std::vector<uint32_t> ids;
            for (const Entry& entry : m_entries)
                ids.push_back(entry.chunkId);
            return ids;
        }
    } // namespace GenApi
} // namespace Ostrel
