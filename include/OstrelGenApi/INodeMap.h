#ifndef OSTREL_GENAPI_INODEMAP_H
#define OSTREL_GENAPI_INODEMAP_H

#include <cstdint>

#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/IPort.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * A node map: every node of one GenICam description (a camera, a transport-layer
         * module, chunk data or events), looked up by name. Every operation takes the node
         * map's lock, so a node map may be used from several threads.
         */
        class OSTREL_API INodeMap
        {
          public:
            /**
             * Lists every node of the node map.
             *
             * @param Nodes Receives the nodes (appended).
             */
            virtual void GetNodes(NodeList_t& Nodes) const = 0;

            /**
             * Finds a node by name.
             *
             * @param Name The node's name (a name-space prefix "Std::" or "Cust::" is allowed).
             * @return The node, or a null pointer when the node map has none of that name.
             */
            virtual INode* GetNode(const GenICam::gcstring& Name) const = 0;

            /** Forgets every cached value; the next reads go to the device. */
            virtual void InvalidateNodes() const = 0;

            /**
             * Connects a port to the port node of the given name.
             *
             * @param pPort    The port that serves the registers.
             * @param PortName The name of the port node.
             * @return True when the node map has such a port node and it is now connected.
             */
            virtual bool Connect(IPort* pPort, const GenICam::gcstring& PortName) const = 0;

            /**
             * Connects a port to the node map's port node ("Device" or its only port).
             *
             * @param pPort The port that serves the registers.
             * @return True when a port node was found and connected.
             */
            virtual bool Connect(IPort* pPort) const = 0;

            /** The device name given when the node map was created. */
            virtual GenICam::gcstring GetDeviceName() = 0;

            /**
             * Tells polled nodes that time has passed; those whose polling time has elapsed
             * are invalidated and their callbacks run.
             *
             * @param ElapsedTime Milliseconds since the last call.
             */
            virtual void Poll(int64_t ElapsedTime) = 0;

            /** The number of nodes in the node map. */
            virtual uint64_t GetNumNodes() const = 0;

          protected:
            ~INodeMap() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
