/*
 * Implements the two text nodes. StringImpl holds its text itself or passes every read and write
 * to the node named by pValue. StringRegImpl keeps its text in a register's bytes, reached through
 * RegisterBase's port and byte cache. A read stops at the first NUL byte. A write pads the text
 * with NUL bytes to the register's full length, so the whole register is written at once.
 */
#include "genapi/nodes/StringNodes.h"

#include <cstring>

#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            bool StringImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (Is(el, "Value"))
                    m_value = el.child_value();
                else if (Is(el, "pValue"))
                {
                    // pValue is passed to loader.Writes as well as read, because SetString
                    // forwards every write to it.
                    m_pValue = loader.ReadRef(*this, el);
                    loader.Writes(*this, m_pValue);
                }
                else
                    return false;
                return true;
            }

            EAccessMode StringImpl::OwnAccessMode()
            {
                // A local text is always readable and writable; with pValue the node takes on that
                // node's access mode.
                return m_pValue ? m_pValue->GetAccessMode() : RW;
            }

            std::string StringImpl::GetString(bool verify, bool ignoreCache)
            {
                ValueBusyGuard busy(*this);
                CheckReadable(OSTREL_HERE);
                if (m_pValue)
                    return m_pValue->GetString(verify, ignoreCache);
                return m_value;
            }

            void StringImpl::SetString(const std::string& value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                if (m_pValue)
                    m_pValue->SetString(value, verify);
                else
                    m_value = value;
                AfterWrite();
            }

            int64_t StringImpl::GetMaxLength()
            {
                DepthGuard depth(*this);
                // A local text has no length limit, which is reported as INT64_MAX.
                return m_pValue ? m_pValue->GetMaxLength() : INT64_MAX;
            }

            std::string StringRegImpl::GetString(bool, bool ignoreCache)
            {
                // Called first, so an access without a port fails before any access check or
                // register read.
                PortOrFail(OSTREL_HERE);
                // A valid cached copy is returned without the readability check; ignoreCache
                // forces both the check and a fresh read.
                if (!m_cacheValid || ignoreCache)
                    CheckReadable(OSTREL_HERE);
                const int64_t len = GetRegisterLength();
                const char* bytes = reinterpret_cast<const char*>(ReadBytes(ignoreCache, OSTREL_HERE));
                // Only len bytes are searched, so a register with no NUL yields all len bytes as
                // text; e.g. len 8 holding "ab" then NULs gives "ab".
                const void* nul = std::memchr(bytes, 0, static_cast<size_t>(len));
                return std::string(bytes, nul ? static_cast<const char*>(nul) - bytes : static_cast<size_t>(len));
            }

            void StringRegImpl::SetString(const std::string& value, bool)
            {
                PortOrFail(OSTREL_HERE);
                CheckWritable(OSTREL_HERE);
                const int64_t len = GetRegisterLength();
                // A text exactly as long as the register fits and is stored with no terminating
                // NUL; one byte more fails.
                if (static_cast<int64_t>(value.size()) > len)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "text of " + std::to_string(value.size()) + " bytes does not fit the register's " + std::to_string(len) + " bytes",
                        OSTREL_HERE);
                // Zero-filled, so every byte after the text is NUL; WriteBytes always writes all
                // len bytes.
                std::vector<uint8_t> bytes(static_cast<size_t>(len), 0);
                std::memcpy(bytes.data(), value.data(), value.size());
                WriteBytes(bytes.data(), OSTREL_HERE);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
