#ifndef OSTREL_GENAPI_NODES_STRINGNODES_H
#define OSTREL_GENAPI_NODES_STRINGNODES_H

// The string family: String and TextDesc (a text of the node's own or of its pValue) and
// StringReg (a NUL-terminated text in a register).

#include <cstdint>
#include <string>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/RegisterNodes.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** String (and TextDesc): a text held by the node itself or by its pValue. */
            class StringImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                std::string GetString(bool verify, bool ignoreCache) override;
                void SetString(const std::string& value, bool verify) override;
                int64_t GetMaxLength() override;
                std::string ToString(bool verify, bool ignoreCache) override { return GetString(verify, ignoreCache); }
                void FromString(const std::string& text, bool verify) override { SetString(text, verify); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                std::string m_value;
                NodeImpl* m_pValue = nullptr;
            };

            /** StringReg: a NUL-terminated text in a register. */
            class StringRegImpl : public RegisterBase
            {
              public:
                using RegisterBase::RegisterBase;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
                std::string GetString(bool verify, bool ignoreCache) override;
                void SetString(const std::string& value, bool verify) override;
                int64_t GetMaxLength() override { return GetRegisterLength(); }
                std::string ToString(bool verify, bool ignoreCache) override { return GetString(verify, ignoreCache); }
                void FromString(const std::string& text, bool verify) override { SetString(text, verify); }
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
