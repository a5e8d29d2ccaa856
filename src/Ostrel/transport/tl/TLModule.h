#ifndef OSTREL_TRANSPORT_TL_TLMODULE_H
#define OSTREL_TRANSPORT_TL_TLMODULE_H

// One of the SDK's own transport-layer modules (system, interface, device, stream): a node map
// built by the engine from the module's built-in description, whose port is a register bank
// that the module fills with functions over the SDK's state. So the transport layer's features
// are read, written and executed like a camera's.

#include <string>

#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/INodeMapDyn.h"
#include "transport/RegisterBank.h"

namespace Ostrel
{
    namespace Transport
    {
        class TLModule
        {
          public:
            TLModule(const TLModule&) = delete;
            TLModule& operator=(const TLModule&) = delete;

            /** The module's node map; lives as long as the module. */
            GenApi::INodeMap& NodeMap() const;

          protected:
            /**
             * Loads a built-in description and connects its port to the module's registers,
             * which the derived module then adds.
             *
             * @param description The description's file name ("StreamModule.xml").
             * @param deviceName  The name the node map reports.
             * @param portName    The description's port node.
             */
            TLModule(const char* description, const std::string& deviceName, const char* portName);

            /** Destroys the node map through the engine, which orphans nodes still referred to. */
            ~TLModule();

            RegisterBank m_registers;

          private:
            GenApi::INodeMapDyn* m_nodeMap;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
