/*
 * Backs a port with a byte buffer mapped at a base address. Reads and writes check that the whole
 * range lies inside the buffer, then copy the bytes and count the access. One mutex guards the
 * buffer, the access mode and both counters, so Assign may resize the memory while other threads
 * use the port, and each access is checked against the size current under the lock. Content, Size,
 * ReadCount and WriteCount let a caller inspect what was done through the port.
 */
#include "OstrelGenApi/MemoryPort.h"

#include <cstring>
#include <string>

#include "OstrelDefs.h"
#include "OstrelException.h"
#include "genicam/CheckedList.h"

namespace Ostrel
{
    namespace GenApi
    {
        MemoryPort::MemoryPort(size_t size, int64_t base) : m_base(base)
        {
            // The size is the caller's: it goes through the SDK's allocation guard.
            GenICam::detail::CheckAllocationSize(size);
            GenICam::detail::Allocating([&] { m_memory.assign(size, 0); });
        }
        MemoryPort::~MemoryPort() = default;

        EAccessMode MemoryPort::GetAccessMode() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_access;
        }

        void MemoryPort::SetAccessMode(EAccessMode mode)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_access = mode;
        }

        void MemoryPort::Check(const void* pBuffer, int64_t Address, int64_t Length, const char* func) const
        {
            // A zero length is allowed, and then so is a null buffer.
            if (Length < 0)
                throw Exception(__LINE__, __FILE__, func, ("negative length " + std::to_string(Length)).c_str(), OSTREL_ERR_INVALID_PARAMETER);
            if (pBuffer == nullptr && Length > 0)
                throw Exception(__LINE__, __FILE__, func, "the buffer is a null pointer", OSTREL_ERR_INVALID_PARAMETER);
            // In unsigned arithmetic: the address and the base may be anywhere in the 64-bit range,
            // and their difference must not overflow into a small offset.
            const uint64_t size = m_memory.size();
            const uint64_t offset = static_cast<uint64_t>(Address) - static_cast<uint64_t>(m_base);
            // Address < m_base rules out wrapped offsets, and offset may equal size only for an
            // empty access. Example: base 0x1000, size 0x100, Address 0x10F0, Length 0x20 gives
            // offset 0xF0 with room for 0x10 bytes, so the access throws.
            if (Address < m_base || offset > size || static_cast<uint64_t>(Length) > size - offset)
            {
                char text[160];
                std::snprintf(text, sizeof text, "access of %lld bytes at 0x%llx is outside the memory 0x%llx to 0x%llx",
                    static_cast<long long>(Length), static_cast<unsigned long long>(Address), static_cast<unsigned long long>(m_base),
                    static_cast<unsigned long long>(static_cast<uint64_t>(m_base) + size));
                throw Exception(__LINE__, __FILE__, func, text, OSTREL_ERR_INVALID_ADDRESS);
            }
        }

        void MemoryPort::Read(void* pBuffer, int64_t Address, int64_t Length)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The check runs under the lock, so a concurrent Assign cannot shrink the memory
            // between the check and the copy.
            Check(pBuffer, Address, Length, __func__);
            if (Length > 0)
                std::memcpy(pBuffer, m_memory.data() + (static_cast<uint64_t>(Address) - static_cast<uint64_t>(m_base)), static_cast<size_t>(Length));
            // Counted only once Check passes, zero-length accesses included; a refused access
            // throws before this line.
            ++m_reads;
        }

        void MemoryPort::Write(const void* pBuffer, int64_t Address, int64_t Length)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Check(pBuffer, Address, Length, __func__);
            if (Length > 0)
                std::memcpy(m_memory.data() + (static_cast<uint64_t>(Address) - static_cast<uint64_t>(m_base)), pBuffer, static_cast<size_t>(Length));
            ++m_writes;
        }

        void MemoryPort::Assign(const void* pData, size_t size)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const uint8_t* p = static_cast<const uint8_t*>(pData);
            // Replaces both the contents and the size while the base stays, so the valid addresses
            // become the base up to the base plus the new size.
            GenICam::detail::Allocating([&] { m_memory.assign(p, p + size); });
        }

        size_t MemoryPort::Size() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_memory.size();
        }

        std::vector<uint8_t> MemoryPort::Content() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Returns a copy taken under the lock, so later writes do not show in it.
            return m_memory;
        }

        uint64_t MemoryPort::ReadCount() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_reads;
        }

        uint64_t MemoryPort::WriteCount() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_writes;
        }
    } // namespace GenApi
} // namespace Ostrel
