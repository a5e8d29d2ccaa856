/*
 * Loads register descriptions and moves their bytes between the device and callers through a Port
 * node, keeping a byte cache per register. While loading, ConfigureElement gathers address terms,
 * length, port, caching mode, byte order, sign and bit range; Finish then fixes the default length
 * and checks a constant one. On access, length and address are worked out anew from their terms,
 * ReadBytes and WriteBytes talk to the port and keep m_cache, m_cacheValid and m_cacheAddress in
 * step, and GetRegister and SetRegister add argument checks and partial writes. LoadUnsigned and
 * StoreUnsigned turn bytes into integers by byte order, and RegisterImpl shows the raw bytes as
 * hexadecimal text.
 */
#include "genapi/nodes/RegisterNodes.h"

#include <cstring>

#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/nodes/SwissKnifeNode.h"
#include "genapi/nodes/NumberText.h"
#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // A register longer than this is a broken description, not a device: refusing
                // it keeps a bad length from allocating gigabytes.
                constexpr int64_t kMaxRegisterLength = 64LL * 1024 * 1024;

                // Adding as unsigned keeps overflow defined: INT64_MAX plus 1 wraps to INT64_MIN.
                int64_t WrappingAdd(int64_t a, int64_t b)
                {
                    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
                }

                // Same wrap for products, as in a large index times its offset.
                int64_t WrappingMultiply(int64_t a, int64_t b)
                {
                    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
                }
            } // namespace

            bool RegisterBase::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                const char* tag = el.name();
                // Several Address elements add up instead of replacing each other.
                if (std::strcmp(tag, "Address") == 0)
                    m_addressConst = WrappingAdd(m_addressConst, loader.Int(*this, el));
                else if (std::strcmp(tag, "pAddress") == 0)
                    m_addressNodes.push_back(loader.ReadRef(*this, el));
                else if (std::strcmp(tag, "IntSwissKnife") == 0 && *el.attribute("Name").value() != '\0')
                {
                    // A named embedded formula already exists in the map under a name built from
                    // the enclosing element, so it is found and read like a pAddress node.
                    NodeImpl* n = loader.Map().FindImpl(NodeLoader::EmbeddedName(m_xmlOuter ? m_xmlOuter : m_xml, el));
                    loader.Reads(*this, n);
                    m_addressNodes.push_back(n);
                }
                else if (std::strcmp(tag, "IntSwissKnife") == 0)
                {
                    // An address computed by a formula written inside the register element.
                    auto sk = std::make_shared<SwissKnifeImpl>(loader.Map(), m_name + "/Address", Kind::IntSwissKnife);
                    // The formula belongs to this register alone; its inputs become this
                    // register's dependencies so that changes to them reach the register.
                    loader.Embed(*sk, el);
                    for (NodeImpl* c : sk->m_readChildren)
                        loader.Reads(*this, c);
                    m_addressFormulas.push_back(sk);
                }
                else if (std::strcmp(tag, "pIndex") == 0)
                {
                    IndexTerm term;
                    term.index = loader.ReadRef(*this, el);
                    term.offset.present = true;
                    // Without Offset or pOffset the index counts in steps of 1 byte.
                    term.offset.i = 1;
                    // strtoll with base 0 takes decimal, "0x" hexadecimal and leading-zero octal
                    // offsets.
                    if (pugi::xml_attribute off = el.attribute("Offset"))
                        term.offset.i = std::strtoll(off.value(), nullptr, 0);
                    else if (pugi::xml_attribute poff = el.attribute("pOffset"))
                    {
                        term.offset.node = loader.Map().FindImpl(poff.value());
                        if (term.offset.node == nullptr)
                            Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                                std::string("pIndex refers to offset node '") + poff.value() + "', which the description does not define",
                                OSTREL_HERE);
                        // The offset node is registered as a read dependency because the address
                        // is computed from its value.
                        loader.Reads(*this, term.offset.node);
                    }
                    m_indexTerms.push_back(term);
                }
                else if (loader.ReadOperand(*this, el, "Length", false, m_length))
                    return true;
                else if (std::strcmp(tag, "AccessMode") == 0)
                    ReadEnumText<EAccessModeClass>(*this, el, m_xmlAccess, "access mode", OSTREL_HERE);
                else if (std::strcmp(tag, "pPort") == 0)
                {
                    NodeImpl* p = loader.Ref(*this, el);
                    // Only a Port node can carry register traffic; a node of any other kind is
                    // rejected here.
                    m_pPort = dynamic_cast<PortImpl*>(p);
                    if (m_pPort == nullptr)
                        Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "pPort names '" + p->Name() + "', which is not a Port node", OSTREL_HERE);
                    // The port is recorded both as written and as read, since register access uses
                    // it in both directions.
                    loader.Writes(*this, p);
                    loader.Reads(*this, p);
                }
                else if (std::strcmp(tag, "Cachable") == 0)
                    ReadEnumText<ECachingModeClass>(*this, el, m_cachable, "caching mode", OSTREL_HERE);
                else if (std::strcmp(tag, "Endianess") == 0)
                    ReadEnumText<EEndianessClass>(*this, el, m_endianess, "byte order", OSTREL_HERE);
                else if (std::strcmp(tag, "Sign") == 0)
                    ReadEnumText<ESignClass>(*this, el, m_sign, "sign", OSTREL_HERE);
                else if (std::strcmp(tag, "LSB") == 0)
                    m_lsb = loader.Int(*this, el);
                else if (std::strcmp(tag, "MSB") == 0)
                    m_msb = loader.Int(*this, el);
                else if (std::strcmp(tag, "Bit") == 0)
                    m_lsb = m_msb = loader.Int(*this, el);
                else
                    return ReadNumberFormat(*this, el, m_representation, m_unit, OSTREL_HERE);
                return true;
            }

            void RegisterBase::Finish()
            {
                if (!m_length.present)
                {
                    // IIDC leaf kinds (ConfRom, IntKey ...) are quadlets.
                    m_length.present = true;
                    m_length.i = 4;
                }
                // A length taken from a node is not known yet and is checked on each access in
                // GetRegisterLength instead.
                if (!m_length.IsNode() && (m_length.i < 0 || m_length.i > kMaxRegisterLength))
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "register length " + std::to_string(m_length.i) + " is outside 0 to " + std::to_string(kMaxRegisterLength),
                        OSTREL_HERE);
            }

            void RegisterBase::InvalidateOwn()
            {
                NodeImpl::InvalidateOwn();
                // Dropping the cache makes the next ReadBytes go to the device.
                m_cacheValid = false;
            }

            const NodeImpl* RegisterBase::UnconnectedRegister() const
            {
                // Returns this register while it has no usable port and nullptr once its port is
                // connected.
                if (m_pPort == nullptr || !m_pPort->IsConnected())
                    return this;
                return nullptr;
            }

            PortImpl& RegisterBase::PortOrFail(const SourceLocation& where) const
            {
                // The two failures differ in kind: no pPort is a fault in the description, while
                // an unconnected port means Connect was never called.
                if (m_pPort == nullptr)
                    Fail(OSTREL_ERR_GENICAM_ACCESS, "the register names no port (pPort)", where);
                if (!m_pPort->IsConnected())
                    Fail(OSTREL_ERR_GENICAM_ACCESS,
                        "no port connected (port node '" + m_pPort->Name() + "'); connect one with INodeMap::Connect", where);
                return *m_pPort;
            }

            EAccessMode RegisterBase::OwnAccessMode()
            {
                // Without a port there is nowhere to read from, so the register is not
                // implemented.
                if (m_pPort == nullptr)
                    return NI;
                EAccessMode mode = Combine(m_xmlAccess, m_pPort->GetAccessMode());
                // NI and NA are returned early since the nodes below cannot make them any better.
                if (mode == NI || mode == NA)
                    return mode;
                // Where the register lies and how long it is must be known to use it.
                for (NodeImpl* n : m_addressNodes)
                    mode = AccessNeeding(mode, n);
                for (const IndexTerm& t : m_indexTerms)
                    mode = AccessNeeding(mode, t.index);
                return AccessNeeding(mode, m_length.node);
            }

            int64_t RegisterBase::GetRegisterLength()
            {
                if (!m_length.IsNode())
                    return m_length.i;
                // A length node is re-read on each access, so a length that changes takes effect
                // at once.
                const int64_t len = m_length.node->ReadAsInt(false);
                if (len < 0 || len > kMaxRegisterLength)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "register length " + std::to_string(len) + " (from '" + m_length.node->Name() + "') is outside 0 to " +
                            std::to_string(kMaxRegisterLength),
                        OSTREL_HERE);
                return len;
            }

            int64_t RegisterBase::GetRegisterAddress()
            {
                // Addresses wrap around the 64-bit range like the device's own arithmetic; a
                // description whose terms overflow gets an address the port refuses, not
                // undefined behaviour.
                int64_t address = m_addressConst;
                for (NodeImpl* n : m_addressNodes)
                    address = WrappingAdd(address, n->ReadAsInt(false));
                for (auto& f : m_addressFormulas)
                    address = WrappingAdd(address, f->GetInt(false, false));
                for (const IndexTerm& t : m_indexTerms)
                    address = WrappingAdd(address, WrappingMultiply(t.index->ReadAsInt(false), EvalInt(t.offset, false)));
                return address;
            }

            const uint8_t* RegisterBase::ReadBytes(bool ignoreCache, const SourceLocation& where)
            {
                // The port is checked before the cache, so a disconnected port fails even when
                // cached bytes exist.
                PortImpl& port = PortOrFail(where);
                // Cached bytes are returned without checking readability or recomputing the
                // address.
                if (m_cacheValid && !ignoreCache)
                    return m_cache.data();
                CheckReadable(where);
                const int64_t length = GetRegisterLength();
                const int64_t address = GetRegisterAddress();
                // The cache is resized to the current length, which may differ from the last read
                // when the length comes from a node.
                m_cache.resize(static_cast<size_t>(length));
                port.PortRead(m_cache.data(), address, length);
                m_cacheAddress = address;
                // Whether the bytes just read may serve later reads is up to ValueCacheAllowed; if
                // not, the next read goes to the device again.
                m_cacheValid = ValueCacheAllowed();
                return m_cache.data();
            }

            void RegisterBase::WriteBytes(const uint8_t* pBytes, const SourceLocation& where)
            {
                PortImpl& port = PortOrFail(where);
                const int64_t length = GetRegisterLength();
                const int64_t address = GetRegisterAddress();
                port.PortWrite(pBytes, address, length);
                // In write-through mode the written bytes become the cache, so reading back does
                // not touch the device; in any other mode the cache is dropped.
                if (m_cachable == WriteThrough && ValueCacheAllowed())
                {
                    // SetRegister passes its own buffer, but a caller passing m_cache itself must
                    // not be copied onto itself.
                    if (m_cache.data() != pBytes)
                        m_cache.assign(pBytes, pBytes + length);
                    m_cacheAddress = address;
                    m_cacheValid = true;
                }
                else
                    m_cacheValid = false;
                // The cache state chosen above is saved around AfterWrite, so whatever AfterWrite
                // does to the flag is undone.
                const bool keep = m_cacheValid;
                AfterWrite();
                m_cacheValid = keep;
            }

            void RegisterBase::GetRegister(uint8_t* pBuffer, int64_t length, bool verify, bool ignoreCache)
            {
                if (pBuffer == nullptr && length != 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the buffer is a null pointer", OSTREL_HERE);
                if (length < 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "negative length " + std::to_string(length), OSTREL_HERE);
                CheckReadable(OSTREL_HERE);
                const int64_t regLength = GetRegisterLength();
                // Reading fewer bytes than the register holds is allowed: from an 8-byte register
                // with length 4 the first 4 bytes in address order are copied.
                if (length > regLength)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "cannot read " + std::to_string(length) + " bytes from a register of " + std::to_string(regLength) + " bytes",
                        OSTREL_HERE);
                // A zero-length read still checks access and length but does not touch the port.
                if (length == 0)
                    return;
                // The whole register is read, through the cache when it is valid, and only the
                // requested prefix is copied out.
                const uint8_t* bytes = ReadBytes(ignoreCache, OSTREL_HERE);
                std::memcpy(pBuffer, bytes, static_cast<size_t>(length));
            }

            void RegisterBase::SetRegister(const uint8_t* pBuffer, int64_t length, bool verify)
            {
                if (pBuffer == nullptr && length != 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the buffer is a null pointer", OSTREL_HERE);
                if (length < 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "negative length " + std::to_string(length), OSTREL_HERE);
                CheckWritable(OSTREL_HERE);
                const int64_t regLength = GetRegisterLength();
                if (length > regLength)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "cannot write " + std::to_string(length) + " bytes to a register of " + std::to_string(regLength) + " bytes",
                        OSTREL_HERE);
                // The device always receives the full register length, so shorter input is padded
                // out to it.
                std::vector<uint8_t> bytes(static_cast<size_t>(regLength), 0);
                // When the register can be read, its current bytes fill the rest: a 4-byte
                // register holding 11 22 33 44 written with AA BB becomes AA BB 33 44. Otherwise
                // the rest stays zero, giving AA BB 00 00.
                if (length < regLength && IsReadable(GetAccessMode()))
                {
                    // A short write keeps the register's remaining bytes.
                    const uint8_t* current = ReadBytes(false, OSTREL_HERE);
                    std::memcpy(bytes.data(), current, static_cast<size_t>(regLength));
                }
                if (length > 0)
                    std::memcpy(bytes.data(), pBuffer, static_cast<size_t>(length));
                WriteBytes(bytes.data(), OSTREL_HERE);
            }

// Big-endian treats the first byte as most significant: bytes 12 34 give 0x1234, little-endian
// gives 0x3412.
uint64_t LoadUnsigned(const uint8_t* bytes, int64_t len, EEndianess endianess)
            {
                uint64_t raw = 0;
                if (endianess == BigEndian)
                    for (int64_t i = 0; i < len; ++i)
                        raw = (raw << 8) | bytes[i];
                else
                    for (int64_t i = len - 1; i >= 0; --i)
                        raw = (raw << 8) | bytes[i];
                return raw;
            }

            // The inverse of LoadUnsigned; once raw is shifted out, further bytes are written as
            // zero.
            void StoreUnsigned(uint8_t* bytes, int64_t len, EEndianess endianess, uint64_t raw)
            {
                if (endianess == BigEndian)
                    for (int64_t i = len - 1; i >= 0; --i, raw >>= 8)
                        bytes[i] = static_cast<uint8_t>(raw);
                else
                    for (int64_t i = 0; i < len; ++i, raw >>= 8)
                        bytes[i] = static_cast<uint8_t>(raw);
            }

            std::string RegisterImpl::ToString(bool verify, bool ignoreCache)
            {
                // Raw bytes as hexadecimal, two digits per byte in address order.
                const int64_t len = GetRegisterLength();
                std::vector<uint8_t> bytes(static_cast<size_t>(len));
                GetRegister(bytes.data(), len, verify, ignoreCache);
                static const char kHex[] = "0123456789ABCDEF";
                std::string text = "0x";
                // Upper-case digits in address order: bytes 0A FF give "0x0AFF".
                for (uint8_t b : bytes)
                {
                    text += kHex[b >> 4];
                    text += kHex[b & 15];
                }
                return text;
            }

            void RegisterImpl::FromString(const std::string& text, bool verify)
            {
                // The 0x prefix is optional and may use either case of x.
                size_t pos = (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0;
                // An odd digit count is rejected up front, so text[pos + 1] below always exists.
                if ((text.size() - pos) % 2 != 0)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' is not a hexadecimal byte string", OSTREL_HERE);
                std::vector<uint8_t> bytes;
                for (; pos < text.size(); pos += 2)
                {
                    int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
                    if (hi < 0 || lo < 0)
                        Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' is not a hexadecimal byte string", OSTREL_HERE);
                    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
                }
                // Fewer bytes than the register holds make a short write, keeping the rest as
                // SetRegister does; more bytes fail there.
                SetRegister(bytes.data(), static_cast<int64_t>(bytes.size()), verify);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
