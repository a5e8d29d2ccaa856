#ifndef OSTREL_GENAPI_PORTS_DATAPORT_H
#define OSTREL_GENAPI_PORTS_DATAPORT_H

// A read-only port over a copy of bytes that arrived with a frame or an event: the data behind
// a description's chunk or event Port nodes. Until data is given it is not available, and a
// read says why in the owner's words.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/IPort.h"

namespace Ostrel
{
    namespace GenApi
    {
        class DataPort : public IPort
        {
          public:
            /**
             * @param what      What the data is, for messages ("The chunk", "The event's data").
             * @param whyAbsent What a read says while there is no data.
             */
            DataPort(std::string what, std::string whyAbsent);

            EAccessMode GetAccessMode() const override;
            void Read(void* pBuffer, int64_t Address, int64_t Length) override;
            void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

            /** Keeps a copy of the data; null data counts as none. */
            void Assign(const uint8_t* data, size_t size);
            /** Back to no data. */
            void Clear();

          private:
            const std::string m_what;
            const std::string m_whyAbsent;
            mutable std::mutex m_mutex;
            std::vector<uint8_t> m_data;
            bool m_present = false;
        };

        namespace detail
        {
            class NodeMapImpl;
        }

        /**
         * New data arrived behind the Port node portName: the node and every node reading
         * through it read anew, and their callbacks are queued. With the node map's lock held.
         */
        void InvalidatePortReaders(detail::NodeMapImpl& map, const std::string& portName);

        /** Calls each with every Port node of the node map. */
        void ForEachPortNode(INodeMap& nodeMap, const std::function<void(INode&)>& each);

        /** Connects a data port to the Port node portName, kept as long as the node map. */
        void ConnectDataPort(INodeMap& nodeMap, const std::string& portName, const std::shared_ptr<DataPort>& port);
    } // namespace GenApi
} // namespace Ostrel

#endif
