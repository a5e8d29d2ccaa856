/*
 * Declares CommandImpl, a NodeImpl exposing the command interface. m_source says where the command
 * value is written and read back, and m_commandValue holds the optional CommandValue operand.
 */
#ifndef OSTREL_GENAPI_NODES_COMMANDNODE_H
#define OSTREL_GENAPI_NODES_COMMANDNODE_H

// Command: writes CommandValue to its value's source and reports when the device is done.

#include <cstdint>
#include <string>
#include <vector>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/ValueSource.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** Command. */
            class CommandImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Execute(bool verify) override;
                bool IsDone(bool verify) override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                ValueSource m_source;
                // When no CommandValue element is present, Execute and IsDone use 1.
                Operand m_commandValue;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
