#include "genapi/ports/EventPorts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "OstrelException.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/IPort.h"
#include "OstrelGenApi/Lifetime.h"
#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** The data of the last event of one kind, as its Port node reads it. */
        class EventPorts::Port : public IPort
        {
          public:
            EAccessMode GetAccessMode() const override
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_received ? RO : NA;
            }

            void Read(void* pBuffer, int64_t Address, int64_t Length) override
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_received)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_ACCESS, "No event of this kind has arrived yet; its data is read inside the event's handler");
                if (Address < 0 || Length < 0 || uint64_t(Address) > m_data.size() || uint64_t(Length) > m_data.size() - uint64_t(Address))
                    OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, ("The event's data holds " + std::to_string(m_data.size()) + " bytes; a read of " +
                                                              std::to_string(Length) + " at " + std::to_string(Address) + " is outside it")
                                                                 .c_str());
                if (Length > 0)
                    std::memcpy(pBuffer, m_data.data() + Address, size_t(Length));
            }

            void Write(const void*, int64_t, int64_t) override
            {
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, "An event's data is read only");
            }

            void Assign(const void* data, size_t size)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const uint8_t* bytes = static_cast<const uint8_t*>(data);
                m_data.assign(bytes, bytes + (data != nullptr ? size : 0));
                m_received = true;
            }

          private:
            mutable std::mutex m_mutex;
            std::vector<uint8_t> m_data;
            bool m_received = false;
        };

        std::shared_ptr<EventPorts> EventPorts::Attach(INodeMap& nodeMap)
        {
            auto* map = dynamic_cast<detail::NodeMapImpl*>(&nodeMap);
            if (map == nullptr)
                return nullptr;
            std::shared_ptr<EventPorts> ports(new EventPorts);
            ports->m_keepNodeMap = ShareNodeMap(&nodeMap);
            ports->m_map = map;
            NodeList_t nodes;
            nodeMap.GetNodes(nodes);
            for (INode* node : nodes)
            {
                if (node->GetPrincipalInterfaceType() != intfIPort)
                    continue;
                const GenICam::gcstring eventId = node->GetEventID();
                if (eventId.empty())
                    continue;
                Entry entry;
                // EventID is written in hexadecimal, without a prefix.
                entry.eventId = std::strtoull(eventId.c_str(), nullptr, 16);
                entry.portName = node->GetName().c_str();
                entry.port = std::make_shared<Port>();
                // The event's name: the shortest "Event..." feature that reads the port.
                NodeList_t readers;
                node->GetParents(readers);
                std::vector<INode*> pending;
                for (size_t i = 0; i < readers.size(); ++i)
                    pending.push_back(readers[i]);
                std::vector<INode*> seen;
                while (!pending.empty())
                {
                    INode* reader = pending.back();
                    pending.pop_back();
                    if (std::find(seen.begin(), seen.end(), reader) != seen.end())
                        continue;
                    seen.push_back(reader);
                    const std::string name = reader->GetName().c_str();
                    if (reader->IsFeature() && name.compare(0, 5, "Event") == 0 &&
                        (entry.eventName.empty() || name.size() < entry.eventName.size()))
                        entry.eventName = name;
                    NodeList_t parents;
                    reader->GetParents(parents);
                    for (size_t i = 0; i < parents.size(); ++i)
                        pending.push_back(parents[i]);
                }
                nodeMap.Connect(entry.port.get(), entry.portName.c_str());
                KeepWithNodeMap(&nodeMap, entry.portName.c_str(), entry.port);
                ports->m_entries.push_back(entry);
            }
            if (ports->m_entries.empty())
                return nullptr;
            return ports;
        }

        const EventPorts::Entry* EventPorts::Find(uint64_t eventId) const
        {
            for (const Entry& entry : m_entries)
                if (entry.eventId == eventId)
                    return &entry;
            return nullptr;
        }

        bool EventPorts::Deliver(uint64_t eventId, const void* data, size_t size)
        {
            const Entry* entry = Find(eventId);
            if (entry == nullptr)
                return false;
            detail::MapLock lock(*m_map);
            entry->port->Assign(data, size);
            if (Node::NodeImpl* port = m_map->FindImpl(entry->portName))
            {
                port->InvalidateOwn();
                for (Node::NodeImpl* reader : port->Dependents())
                {
                    reader->InvalidateOwn();
                    m_map->QueueNotification(reader);
                }
            }
            lock.Finish();
            return true;
        }

        std::string EventPorts::NameOf(uint64_t eventId) const
        {
            const Entry* entry = Find(eventId);
            return entry != nullptr ? entry->eventName : std::string();
        }
    } // namespace GenApi
} // namespace Ostrel
