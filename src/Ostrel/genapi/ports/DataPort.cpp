/*
 * Provides a read-only port over bytes held in memory, guarded by a mutex, plus helpers that bind
 * such ports into a node map. Assign copies bytes and marks the port present, and Clear empties it
 * and marks it absent. The access mode follows that flag: RO when present, NA otherwise. Read
 * throws while absent or out of range, and Write always throws. The free functions connect a port
 * to a named Port node, find Port nodes and invalidate a port's readers.
 */
#include "genapi/ports/DataPort.h"

#include <cstring>

#include "OstrelException.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/Lifetime.h"
#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        DataPort::DataPort(std::string what, std::string whyAbsent) : m_what(std::move(what)), m_whyAbsent(std::move(whyAbsent)) {}

        EAccessMode DataPort::GetAccessMode() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_present ? RO : NA;
        }

        void DataPort::Read(void* pBuffer, int64_t Address, int64_t Length)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_present)
                OSTREL_THROW(OSTREL_ERR_GENICAM_ACCESS, m_whyAbsent.c_str());
            // Checks Address and Length separately against the size, never adding them, so no sum
            // can overflow. With 8 bytes, a read of 2 at 6 passes and 3 at 6 fails.
            if (Address < 0 || Length < 0 || uint64_t(Address) > m_data.size() || uint64_t(Length) > m_data.size() - uint64_t(Address))
                OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, (m_what + " holds " + std::to_string(m_data.size()) + " bytes; a read of " +
                                                          std::to_string(Length) + " at " + std::to_string(Address) + " is outside it")
                                                             .c_str());
            // A zero-length read, even at Address equal to the size, copies nothing.
            if (Length > 0)
                std::memcpy(pBuffer, m_data.data() + Address, size_t(Length));
        }

        void DataPort::Write(const void*, int64_t, int64_t)
        {
            OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, (m_what + " is read only").c_str());
        }

        void DataPort::Assign(const uint8_t* data, size_t size)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Null data yields a port that is present but empty.
            m_data.assign(data, data + (data != nullptr ? size : 0));
            m_present = true;
        }

        void DataPort::Clear()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_data.clear();
            m_present = false;
        }

        void InvalidatePortReaders(detail::NodeMapImpl& map, const std::string& portName)
        {
            // A name with no engine node does nothing.
            if (Node::NodeImpl* port = map.FindImpl(portName))
            {
                port->InvalidateOwn();
                // Each node returned by Dependents is invalidated and queued for notification, not
                // only the port itself.
                for (Node::NodeImpl* reader : port->Dependents())
                {
                    reader->InvalidateOwn();
                    map.QueueNotification(reader);
                }
            }
        }

        void ForEachPortNode(INodeMap& nodeMap, const std::function<void(INode&)>& each)
        {
            NodeList_t nodes;
            nodeMap.GetNodes(nodes);
            for (INode* node : nodes)
                if (node->GetPrincipalInterfaceType() == intfIPort)
                    each(*node);
        }

        void ConnectDataPort(INodeMap& nodeMap, const std::string& portName, const std::shared_ptr<DataPort>& port)
        {
            nodeMap.Connect(port.get(), portName.c_str());
            // The port is kept with the node map, because Connect is given only its raw pointer.
            KeepWithNodeMap(&nodeMap, portName.c_str(), port);
        }
    } // namespace GenApi
} // namespace Ostrel
