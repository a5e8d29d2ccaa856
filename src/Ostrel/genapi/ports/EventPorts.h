#ifndef OSTREL_GENAPI_PORTS_EVENTPORTS_H
#define OSTREL_GENAPI_PORTS_EVENTPORTS_H

// How a device event's data reaches a node map, as it does on a real camera: the description
// declares a Port node with the event's EventID and registers that read through it
// (EventExposureEndFrameID, EventExposureEndTimestamp, ...). Delivering an event gives that
// port the event's data, forgets what the nodes reading it had cached and calls their
// callbacks, so that the nodes read the event being handled until the next one of its kind
// arrives. Before the first one they are not available.

#include <cstddef>
#include <cstdint>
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

        class EventPorts
        {
          public:
            /**
             * Connects a port to every Port node of an engine node map that has an EventID; null
             * when the description declares none. The ports live as long as the node map uses
             * them and this object; a node map destroyed meanwhile takes no more data.
             */
            static std::shared_ptr<EventPorts> Attach(INodeMap& nodeMap);

            /**
             * Hands the node map an event's data. False when no port has the event's ID.
             * Callbacks of the nodes reading the port run here, after the node map's lock is
             * released; their exceptions reach the caller.
             *
             * @throws Exception "node map destroyed" once its node map is gone.
             */
            bool Deliver(uint64_t eventId, const void* data, size_t size);

            /**
             * The event's name as features name it: the shortest name beginning with "Event"
             * among the features reading its port (EventExposureEnd beside
             * EventExposureEndTimestamp); empty for an unknown ID.
             */
            std::string NameOf(uint64_t eventId) const;

            struct Entry
            {
                uint64_t eventId;
                std::string portName;
                std::string eventName;
                std::shared_ptr<DataPort> port;
            };

          private:
            EventPorts() = default;
            const Entry* Find(uint64_t eventId) const;

            std::shared_ptr<void> m_keepNodeMap;
            detail::NodeMapImpl* m_map = nullptr;
            std::vector<Entry> m_entries;
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
