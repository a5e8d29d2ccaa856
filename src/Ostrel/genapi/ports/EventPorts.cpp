/*
 * Builds the link between device events and an engine node map. Attach finds each Port node that
 * has an EventID, connects a fresh DataPort to it and records the ID, the port's name and an event
 * name. Deliver later looks an ID up, copies the event's bytes into that port under the node map's
 * lock and invalidates the nodes reading it. The object can only be made through Attach, and Find
 * serves both Deliver and NameOf.
 */
#include "genapi/ports/EventPorts.h"

#include <algorithm>
#include <cstdlib>

#include "OstrelException.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/IPort.h"
#include "OstrelGenApi/Lifetime.h"
#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/ports/DataPort.h"

namespace Ostrel
{
    namespace GenApi
    {
        std::shared_ptr<EventPorts> EventPorts::Attach(INodeMap& nodeMap)
        {
            // Only the engine's own node map can take data ports; any other INodeMap gets null, as
            // does one without event ports.
            auto* map = dynamic_cast<detail::NodeMapImpl*>(&nodeMap);
            if (map == nullptr)
                return nullptr;
            std::shared_ptr<EventPorts> ports(new EventPorts);
            // Kept for this object's whole life, beside the raw pointer m_map that Deliver locks.
            ports->m_keepNodeMap = ShareNodeMap(&nodeMap);
            ports->m_map = map;
            ForEachPortNode(nodeMap, [&](INode& node) {
                const GenICam::gcstring eventId = node.GetEventID();
                if (eventId.empty())
                    return;
                // strtoull in base 16 also accepts a 0x prefix and stops at the first non-hex
                // character: "1A2B" gives 6699, and text with no hex digits gives 0.
                Entry entry;
                // EventID is written in hexadecimal, without a prefix.
                entry.eventId = std::strtoull(eventId.c_str(), nullptr, 16);
                entry.portName = node.GetName().c_str();
                entry.port = std::make_shared<DataPort>("The event's data", "No event of this kind has arrived yet; its data is read inside the event's handler");
                // The event's name: the shortest "Event..." feature that reads the port.
                NodeList_t readers;
                node.GetParents(readers);
                std::vector<INode*> pending;
                for (size_t i = 0; i < readers.size(); ++i)
                    pending.push_back(readers[i]);
                std::vector<INode*> seen;
                // Walks every ancestor, not only direct readers, since the Event feature may sit
                // several levels above the port; seen keeps a node reached by two paths from being
                // scanned twice.
                while (!pending.empty())
                {
                    INode* reader = pending.back();
                    pending.pop_back();
                    if (std::find(seen.begin(), seen.end(), reader) != seen.end())
                        continue;
                    seen.push_back(reader);
                    const std::string name = reader->GetName().c_str();
                    // Of EventExposureEnd and EventExposureEndTimestamp the shorter wins; between
                    // equal lengths the first one reached stays.
                    if (reader->IsFeature() && name.compare(0, 5, "Event") == 0 &&
                        (entry.eventName.empty() || name.size() < entry.eventName.size()))
                        entry.eventName = name;
                    NodeList_t parents;
                    reader->GetParents(parents);
                    for (size_t i = 0; i < parents.size(); ++i)
                        pending.push_back(parents[i]);
                }
                ConnectDataPort(nodeMap, entry.portName, entry.port);
                ports->m_entries.push_back(entry);
            });
            if (ports->m_entries.empty())
                return nullptr;
            return ports;
        }

        const EventPorts::Entry* EventPorts::Find(uint64_t eventId) const
        {
            // Linear search; when two ports share an ID, the one attached first wins.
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
            // InvalidatePortReaders needs the lock held; Finish ends it, and the callbacks that
            // were queued run only after that, so their exceptions reach Deliver's caller.
            detail::MapLock lock(*m_map);
            entry->port->Assign(static_cast<const uint8_t*>(data), size);
            InvalidatePortReaders(*m_map, entry->portName);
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
