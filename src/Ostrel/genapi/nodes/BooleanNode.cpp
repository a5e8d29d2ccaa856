/*
 * Implements a Boolean node whose value is either kept in the node itself or mapped onto an
 * integer held by another node, using OnValue and OffValue. ConfigureElement reads the node's
 * elements from the XML description at load time: Value, the elements that m_source recognises,
 * OnValue and OffValue. GetBool reads through m_source and compares the result with the on and off
 * values. SetBool writes the matching raw value to the write target, or to the stored constant,
 * then to every copy, then calls AfterWrite. GetInt, ToString and FromString all route through
 * GetBool or SetBool.
 */
#include "genapi/nodes/BooleanNode.h"

#include <cstring>

#include "genapi/nodes/NumberText.h"
#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {

            // Returns true when this node consumed the element and false when the element is not
            // one it reads.
            bool BooleanImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (Is(el, "Value"))
                {
                    // A local Boolean holds true or false (schema xs:boolean).
                    const std::string text = el.child_value();
                    m_source.value.present = true;
                    // Only these exact spellings are accepted in the description; unlike
                    // FromString, "True" or " 1" fail here.
                    if (text == "true" || text == "1")
                        m_source.value.i = 1;
                    else if (text == "false" || text == "0")
                        m_source.value.i = 0;
                    else
                        Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "Value '" + text + "' is not true or false", OSTREL_HERE);
                    return true;
                }
                // Elements that m_source recognises are handled before OnValue and OffValue are
                // looked for.
                if (m_source.Configure(loader, *this, el, false))
                    return true;
                if (Is(el, "OnValue"))
                    m_onValue = loader.Int(*this, el);
                else if (Is(el, "OffValue"))
                    m_offValue = loader.Int(*this, el);
                else
                    return false;
                return true;
            }

            EAccessMode BooleanImpl::OwnAccessMode()
            {
                return m_source.Access(*this);
            }

            bool BooleanImpl::GetBool(bool verify, bool ignoreCache)
            {
                ValueBusyGuard busy(*this);
                CheckReadable(OSTREL_HERE);
                const Operand* constant = nullptr;
                // Current yields the node to read, or null with constant pointing at the stored
                // operand.
                NodeImpl* node = m_source.Current(*this, &constant);
                if (node == nullptr)
                    return m_source.IsLocal() ? constant->i != 0 : constant->i == m_onValue;
                // With OnValue 3 and OffValue 0, a read of 3 gives true, 0 gives false, and 7
                // reaches Fail.
                const int64_t value = node->ReadAsInt(ignoreCache);
                if (value == m_onValue)
                    return true;
                if (value == m_offValue)
                    return false;
                Fail(OSTREL_ERR_GENICAM_LOGICAL,
                    "value '" + std::to_string(value) + "' is neither true (" + std::to_string(m_onValue) + ") nor false (" +
                        std::to_string(m_offValue) + ")",
                    OSTREL_HERE);
            }

            int64_t BooleanImpl::GetInt(bool verify, bool ignoreCache)
            {
                return GetBool(verify, ignoreCache) ? 1 : 0;
            }

            void BooleanImpl::SetBool(bool value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                const int64_t raw = value ? m_onValue : m_offValue;
                Operand* constant = nullptr;
                // WriteTarget yields the node to write, or null with constant pointing at the
                // stored operand.
                if (NodeImpl* node = m_source.WriteTarget(*this, constant))
                    node->SetInt(raw, verify);
                else
                    constant->i = m_source.IsLocal() ? (value ? 1 : 0) : raw; // as GetBool reads it
                // Each copy receives the same raw value without verification, after the main
                // write.
                for (NodeImpl* copy : m_source.copies)
                    copy->SetInt(raw, false);
                AfterWrite();
            }

            std::string BooleanImpl::ToString(bool verify, bool ignoreCache)
            {
                return GetBool(verify, ignoreCache) ? "1" : "0";
            }

            void BooleanImpl::FromString(const std::string& text, bool verify)
            {
                // Every space and tab is removed, not only the ones at the ends, and the rest is
                // lowercased, so " True\t" and "tr ue" both become "true".
                std::string t;
                for (char c : text)
                    if (c != ' ' && c != '\t')
                        t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (t == "1" || t == "true")
                    SetBool(true, verify);
                else if (t == "0" || t == "false")
                    SetBool(false, verify);
                else
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' is not a boolean (true, false, 1 or 0)", OSTREL_HERE);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
