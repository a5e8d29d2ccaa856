#ifndef OSTREL_GENAPI_NODES_PORTNODE_H
#define OSTREL_GENAPI_NODES_PORTNODE_H

// Port: the node through which registers reach the device.

#include <cstdint>

#include "genapi/nodes/NodeImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** A Port: the node through which registers reach the device. */
            class PortImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void PortRead(void* pBuffer, int64_t address, int64_t length) override;
                void PortWrite(const void* pBuffer, int64_t address, int64_t length) override;
                void Connect(IPort* pPort) { m_pPort = pPort; }
                bool IsConnected() const { return m_pPort != nullptr; }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                void CheckRange(const void* pBuffer, int64_t address, int64_t length, const SourceLocation& where) const;
                IPort* m_pPort = nullptr;
                bool m_chunkPort = false;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
