#include "genapi/ports/ChunkPorts.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "OstrelException.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/IPort.h"
#include "OstrelGenApi/Lifetime.h"
#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/ports/ChunkTrailer.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** The data of one chunk of the attached payload, as its Port node reads it. */
        class ChunkPorts::Port : public IPort
        {
          public:
            explicit Port(uint32_t chunkId) : m_chunkId(chunkId) {}

            EAccessMode GetAccessMode() const override
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_present ? RO : NA;
            }

            void Read(void* pBuffer, int64_t Address, int64_t Length) override
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_present)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_ACCESS, ("The last payload holds no chunk " + std::to_string(m_chunkId) +
                                                             ": enable it with ChunkSelector and ChunkEnable, and ChunkModeActive")
                                                                .c_str());
                if (Address < 0 || Length < 0 || uint64_t(Address) > m_data.size() || uint64_t(Length) > m_data.size() - uint64_t(Address))
                    OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, ("The chunk holds " + std::to_string(m_data.size()) + " bytes; a read of " +
                                                              std::to_string(Length) + " at " + std::to_string(Address) + " is outside it")
                                                                 .c_str());
                if (Length > 0)
                    std::memcpy(pBuffer, m_data.data() + Address, size_t(Length));
            }

            void Write(const void*, int64_t, int64_t) override
            {
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, "Chunk data is read only");
            }

            void Assign(const uint8_t* data, size_t size)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_data.assign(data, data + size);
                m_present = true;
            }

            void Clear()
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_data.clear();
                m_present = false;
            }

          private:
            const uint32_t m_chunkId;
            mutable std::mutex m_mutex;
            std::vector<uint8_t> m_data;
            bool m_present = false;
        };

        std::shared_ptr<ChunkPorts> ChunkPorts::Attach(INodeMap& nodeMap)
        {
            auto* map = dynamic_cast<detail::NodeMapImpl*>(&nodeMap);
            if (map == nullptr)
                return nullptr;
            std::shared_ptr<ChunkPorts> ports(new ChunkPorts);
            ports->m_keepNodeMap = ShareNodeMap(&nodeMap);
            ports->m_nodeMap = &nodeMap;
            ports->m_map = map;
            NodeList_t nodes;
            nodeMap.GetNodes(nodes);
            for (INode* node : nodes)
            {
                if (node->GetPrincipalInterfaceType() != intfIPort)
                    continue;
                Node::NodeImpl* impl = map->FindImpl(node->GetName().c_str());
                if (impl == nullptr)
                    continue;
                // ChunkID is written in hexadecimal, without a prefix.
                const char* text = impl->Xml().child("ChunkID").text().as_string();
                if (*text == '\0')
                    continue;
                char* end = nullptr;
                const unsigned long long id = std::strtoull(text, &end, 16);
                if (end == text || id > 0xFFFFFFFFull)
                    continue;
                Entry entry{uint32_t(id), node->GetName().c_str(), std::make_shared<Port>(uint32_t(id))};
                nodeMap.Connect(entry.port.get(), entry.portName.c_str());
                KeepWithNodeMap(&nodeMap, entry.portName.c_str(), entry.port);
                ports->m_entries.push_back(entry);
            }
            if (ports->m_entries.empty())
                return nullptr;
            return ports;
        }

        void ChunkPorts::Invalidate(const Entry& entry)
        {
            if (Node::NodeImpl* port = m_map->FindImpl(entry.portName))
            {
                port->InvalidateOwn();
                for (Node::NodeImpl* reader : port->Dependents())
                {
                    reader->InvalidateOwn();
                    m_map->QueueNotification(reader);
                }
            }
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
                for (const Entry& entry : m_entries)
                {
                    entry.port->Clear();
                    Invalidate(entry);
                }
                throw;
            }
            for (const Entry& entry : m_entries)
            {
                const ChunkSpan* found = nullptr;
                for (const ChunkSpan& chunk : chunks)
                    if (chunk.id == entry.chunkId)
                        found = &chunk;
                if (found != nullptr)
                    entry.port->Assign(payload + found->offset, found->length);
                else
                    entry.port->Clear();
                Invalidate(entry);
            }
            if (read)
                read(*m_nodeMap);
            lock.Finish();
        }

        std::vector<uint32_t> ChunkPorts::ChunkIds() const
        {
            std::vector<uint32_t> ids;
            for (const Entry& entry : m_entries)
                ids.push_back(entry.chunkId);
            return ids;
        }
    } // namespace GenApi
} // namespace Ostrel
