/*
 * Implements the Port node, the only route from register nodes to the device: reads and writes are
 * checked by CheckRange and then handed to the IPort set by Connect, which must be called before
 * any register access. A read or write the device rejects is logged with its address, length and
 * port name, then rethrown unchanged to the caller. The chunk flag set while loading decides
 * whether a port without an IPort counts as unavailable or as not implemented.
 */
#include "genapi/nodes/PortNode.h"

#include <cstdio>
#include <string>

#include "core/log/Logger.h"
#include "genapi/xml/ElementReading.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {

            // Every element is accepted so loading never stops on port-specific tags; only ChunkID
            // or pChunkID leaves a trace, by marking this as a chunk port.
            bool PortImpl::ConfigureElement(NodeLoader&, pugi::xml_node el)
            {
                if (std::strcmp(el.name(), "ChunkID") == 0 || std::strcmp(el.name(), "pChunkID") == 0)
                    m_chunkPort = true;
                // ChunkID, SwapEndianess, CacheChunkData: the chunk and event ports of the SDK
                // hand the port node exactly the bytes it must see.
                return true;
            }

            EAccessMode PortImpl::OwnAccessMode()
            {
                // A chunk port is attached buffer by buffer: until then its data is only
                // temporarily unavailable.
                if (m_pPort == nullptr)
                    return m_chunkPort ? NA : NI;
                // Once connected, the access mode comes wholly from the connected IPort.
                return m_pPort->GetAccessMode();
            }

            void PortImpl::CheckRange(const void* pBuffer, int64_t address, int64_t length, const SourceLocation& where) const
            {
                // The missing port is checked first, before any argument, since the read or write
                // call after the checks uses m_pPort directly.
                if (m_pPort == nullptr)
                    Fail(OSTREL_ERR_GENICAM_ACCESS, "no port connected; connect one with INodeMap::Connect before reading registers", where);
                // A null buffer passes when length is zero.
                if (pBuffer == nullptr && length > 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the buffer is a null pointer", where);
                if (length < 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "negative length " + std::to_string(length), where);
                if (address < 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "negative address " + std::to_string(address), where);
            }

            namespace
            {
                /** A register access the device refused: what someone debugging a camera looks for first. */
                void LogFailedAccess(const char* what, const GenICam::gcstring& port, int64_t address, int64_t length)
                {
                    // The log level is checked first so no message text is built when errors are
                    // not logged.
                    if (!Core::Log::Wanted(OSTREL_LOG_LEVEL_ERROR))
                        return;
                    std::string reason = "unknown error";
                    try
                    {
                        // Rethrows the exception being handled so its message can be read; this
                        // only works because both callers invoke it from inside a catch block. The
                        // local catches end it, leaving the original exception active for the
                        // caller's own rethrow.
                        throw;
                    }
                    catch (const std::exception& error)
                    {
                        // Only std::exception carries a message; any other thrown type leaves
                        // "unknown error".
                        reason = error.what();
                    }
                    catch (...)
                    {
                    }
                    // 64 bytes hold the longest form: a 20-character length and 16 hexadecimal
                    // digits.
                    char where[64];
                    std::snprintf(where, sizeof where, " of %lld bytes at 0x%llx", static_cast<long long>(length),
                                  static_cast<unsigned long long>(address));
                    Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kGenApi,
                                     std::string("Register ") + what + where + " through port " + port.c_str() + " failed: " + reason);
                }
            } // namespace

            void PortImpl::PortRead(void* pBuffer, int64_t address, int64_t length)
            {
                CheckRange(pBuffer, address, length, OSTREL_HERE);
                try
                {
                    m_pPort->Read(pBuffer, address, length);
                }
                catch (...)
                {
                    // The bare rethrow below passes the device's exception through unchanged;
                    // logging adds no wrapping.
                    LogFailedAccess("read", GetName(false), address, length);
                    throw;
                }
            }

            void PortImpl::PortWrite(const void* pBuffer, int64_t address, int64_t length)
            {
                CheckRange(pBuffer, address, length, OSTREL_HERE);
                try
                {
                    m_pPort->Write(pBuffer, address, length);
                }
                catch (...)
                {
                    LogFailedAccess("write", GetName(false), address, length);
                    throw;
                }
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
