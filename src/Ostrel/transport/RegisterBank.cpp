/*
 * Keeps registers in a map ordered by start address and serves port reads and writes by calling
 * each register's functions. The Add methods wrap typed getters and setters into byte functions of
 * a fixed length and refuse overlaps. Read and Write split an access along register bounds in
 * Walk, check every piece before touching any, then read or write each register whole through a
 * temporary buffer.
 */
#include "transport/RegisterBank.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            std::string Hex(uint64_t value)
            {
                std::ostringstream text;
                text << "0x" << std::hex << value;
                return text.str();
            }

            // Writes the low length bytes of value, least significant first; higher bytes are
            // dropped, so 0x12345 in two bytes stores 0x45, 0x23.
            void StoreLittleEndian(uint8_t* bytes, unsigned length, uint64_t value)
            {
                for (unsigned i = 0; i < length; ++i)
                    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
            }

            // The inverse of StoreLittleEndian, zero-extending: the two bytes 0xFF 0xFF give
            // 65535.
            uint64_t LoadLittleEndian(const uint8_t* bytes, unsigned length)
            {
                uint64_t value = 0;
                for (unsigned i = 0; i < length; ++i)
                    value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
                return value;
            }
        } // namespace

        RegisterBank::RegisterBank(std::string name) : m_name(std::move(name)) {}

        RegisterBank::~RegisterBank() = default;

        void RegisterBank::Add(uint64_t address, Register reg)
        {
            // next is the first register starting at or after the new address; since the map holds
            // no overlaps, only next and the register before it can collide.
            auto next = m_registers.lower_bound(address);
            const bool overlapsNext = next != m_registers.end() && next->first < address + reg.length;
            bool overlapsPrevious = false;
            if (next != m_registers.begin())
            {
                auto previous = std::prev(next);
                // Example: a 4-byte register at 0x10 ends at 0x14, so a new register at 0x12
                // overlaps it while one at 0x14 does not.
                overlapsPrevious = previous->first + previous->second.length > address;
            }
            if (overlapsNext || overlapsPrevious)
                OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, (m_name + ": register at " + Hex(address) + " overlaps another").c_str());
            m_registers.emplace(address, std::move(reg));
        }

        void RegisterBank::AddInteger(uint64_t address, unsigned length, IntegerGetter get, IntegerSetter set)
        {
            if (length == 0 || length > 8)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (m_name + ": an integer register has 1 to 8 bytes").c_str());
            Register reg;
            reg.length = length;
            // The getter's value is cut to length bytes, so a 2-byte register whose getter returns
            // -1 reads as 0xFF 0xFF.
            reg.read = [get, length](uint8_t* bytes) { StoreLittleEndian(bytes, length, static_cast<uint64_t>(get())); };
            // Without a setter, write stays empty, which Write refuses as a read-only register.
            if (set)
                reg.write = [set, length](const uint8_t* bytes) { set(static_cast<int64_t>(LoadLittleEndian(bytes, length))); };
            Add(address, std::move(reg));
        }

        void RegisterBank::AddBytes(uint64_t address, unsigned length, std::function<void(uint8_t*)> read,
                                    std::function<void(const uint8_t*)> write)
        {
            if (length == 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (m_name + ": a byte register has at least one byte").c_str());
            Register reg;
            reg.length = length;
            reg.read = std::move(read);
            reg.write = std::move(write);
            Add(address, std::move(reg));
        }

        void RegisterBank::AddFloat(uint64_t address, FloatGetter get, FloatSetter set)
        {
            static_assert(sizeof(double) == 8, "registers hold IEEE doubles");
            Register reg;
            reg.length = 8;
            reg.read = [get](uint8_t* bytes) {
                const double value = get();
                uint64_t raw;
                // memcpy copies the double's bit pattern, which is then stored little-endian like
                // an integer.
                std::memcpy(&raw, &value, 8);
                StoreLittleEndian(bytes, 8, raw);
            };
            if (set)
                reg.write = [set](const uint8_t* bytes) {
                    const uint64_t raw = LoadLittleEndian(bytes, 8);
                    double value;
                    std::memcpy(&value, &raw, 8);
                    set(value);
                };
            Add(address, std::move(reg));
        }

        void RegisterBank::AddString(uint64_t address, unsigned length, StringGetter get, StringSetter set)
        {
            Register reg;
            reg.length = length;
            reg.read = [get, length](uint8_t* bytes) {
                const std::string text = get();
                // Zero-fills first, so a shorter text is padded; a text of length bytes or more
                // fills the register with no terminating zero.
                std::memset(bytes, 0, length);
                std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), length));
            };
            if (set)
                reg.write = [set, length](const uint8_t* bytes) {
                    size_t size = 0;
                    // The text ends at the first zero byte or at the register's end, whichever
                    // comes first.
                    while (size < length && bytes[size] != 0)
                        ++size;
                    set(std::string(reinterpret_cast<const char*>(bytes), size));
                };
            Add(address, std::move(reg));
        }

        GenApi::EAccessMode RegisterBank::GetAccessMode() const
        {
            // Reports the whole port as readable and writable; read-only registers are refused per
            // access in Write.
            return GenApi::RW;
        }

        template <class Visit>
        void RegisterBank::Walk(int64_t address, int64_t length, const char* what, Visit visit)
        {
            // With both values non-negative, address plus length stays below 2^64, so end cannot
            // wrap.
            if (address < 0 || length < 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, (m_name + ": " + what + " at a negative address or length").c_str());
            // The registers the access covers, all found before any is touched, so that a refused
            // access changes nothing.
            struct Part
            {
                Register* reg;
                size_t from, count, offset;
            };
            std::vector<Part> parts;
            uint64_t at = static_cast<uint64_t>(address);
            const uint64_t end = at + static_cast<uint64_t>(length);
            while (at < end)
            {
                // upper_bound finds the first register starting after at; only the one before it
                // can hold at, and it is a gap when that one ends at or before at.
                auto it = m_registers.upper_bound(at);
                if (it == m_registers.begin() || std::prev(it)->first + std::prev(it)->second.length <= at)
                    OSTREL_THROW(
                        OSTREL_ERR_INVALID_ADDRESS,
                        (m_name + ": no register at " + Hex(at) + " (" + what + " of " + std::to_string(length) + " bytes at " +
                         Hex(static_cast<uint64_t>(address)) + ")")
                            .c_str());
                --it;
                // A piece ends at the access's end or its register's end, whichever is first.
                // Example: 4-byte registers at 0x10 and 0x14 and a 6-byte access at 0x12 give
                // pieces (0x10, from 2, count 2, offset 0) and (0x14, from 0, count 4, offset 2).
                const uint64_t partEnd = std::min<uint64_t>(end, it->first + it->second.length);
                parts.push_back(Part{&it->second, static_cast<size_t>(at - it->first), static_cast<size_t>(partEnd - at),
                                     static_cast<size_t>(at - static_cast<uint64_t>(address))});
                at = partEnd;
            }
            // The first pass only checks, so a visitor that throws there, as Write does for a
            // read-only register, leaves every register unchanged.
            for (const Part& part : parts)
                visit(*part.reg, part.from, part.count, part.offset, true);
            for (const Part& part : parts)
                visit(*part.reg, part.from, part.count, part.offset, false);
        }

        void RegisterBank::Read(void* pBuffer, int64_t Address, int64_t Length)
        {
            uint8_t* out = static_cast<uint8_t*>(pBuffer);
            // A read has nothing to check; a zero length gives no pieces and leaves the buffer
            // untouched.
            Walk(Address, Length, "read", [out](Register& reg, size_t from, size_t count, size_t outOffset, bool checking) {
                if (checking)
                    return;
                // Each register is read whole into a temporary, so a getter always fills its full
                // length; only the covered bytes are copied out.
                std::vector<uint8_t> bytes(reg.length);
                reg.read(bytes.data());
                std::memcpy(out + outOffset, bytes.data() + from, count);
            });
        }

        void RegisterBank::Write(const void* pBuffer, int64_t Address, int64_t Length)
        {
            const uint8_t* in = static_cast<const uint8_t*>(pBuffer);
            const std::string& name = m_name;
            Walk(Address, Length, "write", [in, &name, Address](Register& reg, size_t from, size_t count, size_t inOffset, bool checking) {
                // Checked in both passes, so the first pass already refuses; Address plus inOffset
                // minus from is the register's start, so a write at 0x12 into a register at 0x10
                // names 0x10.
                if (!reg.write)
                    OSTREL_THROW(
                        OSTREL_ERR_ACCESS_DENIED,
                        (name + ": the register at " + Hex(static_cast<uint64_t>(Address) + inOffset - from) + " is read-only").c_str());
                if (checking)
                    return;
                std::vector<uint8_t> bytes(reg.length);
                // A write to part of a register reads it first so its other bytes keep their
                // values; a whole write skips the getter.
                if (from != 0 || count != reg.length)
                    reg.read(bytes.data());
                std::memcpy(bytes.data() + from, in + inOffset, count);
                reg.write(bytes.data());
            });
        }
    } // namespace Transport
} // namespace Ostrel
