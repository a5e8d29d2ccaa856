/*
 * Declares BooleanImpl, a NodeImpl exposing the boolean interface. The value's location is held in
 * a ValueSource, and m_onValue and m_offValue give the raw integers that stand for true and false.
 * UnconnectedRegister is forwarded to that source.
 */
#ifndef OSTREL_GENAPI_NODES_BOOLEANNODE_H
#define OSTREL_GENAPI_NODES_BOOLEANNODE_H

// Boolean: true or false, kept or mapped to OnValue and OffValue of its value's source.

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
            /** Boolean. */
            class BooleanImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                bool GetBool(bool verify, bool ignoreCache) override;
                void SetBool(bool value, bool verify) override;
                int64_t GetInt(bool verify, bool ignoreCache) override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                ValueSource m_source;
                // The defaults of 1 and 0 let a source holding 1 or 0 read as true or false when
                // the description gives no OnValue or OffValue.
                int64_t m_onValue = 1;
                int64_t m_offValue = 0;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
