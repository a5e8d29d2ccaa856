/*
 * Holds the memory a program supplies for frames in one of two forms: a single block that each
 * acquisition splits into payload-sized frames, or a list of equal-sized buffers. Each setter
 * replaces whichever form was set before and returns the memory owner it displaced. ForFrames
 * turns the current set into stream buffers for one acquisition and records how many frames a
 * block was split into, which Count and Size then report. TakeOwned gives up the memory only when
 * an owner came with it.
 */
#include "system/UserBufferSet.h"

#include <algorithm>
#include <string>

#include "OstrelException.h"
#include "transport/Stream.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        void UserBufferSet::Forget()
        {
            // Leaves m_memoryOwner alone: the setters and TakeOwned move it out themselves so they
            // can return it.
            m_block = nullptr;
            m_blockSize = 0;
            m_blockDivided = 0;
            m_buffers.clear();
            m_bufferSize = 0;
        }

        std::shared_ptr<void> UserBufferSet::SetBlock(void* block, uint64_t totalSize, std::shared_ptr<void> memoryOwner)
        {
            if (block == nullptr || totalSize == 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "SetUserBuffers: give a block of memory and its size in bytes");
            // Block and buffer forms never coexist; Count, Size and TotalSize pick the form by
            // testing m_block first.
            Forget();
            m_block = block;
            m_blockSize = totalSize;
            // The displaced owner goes back to the caller rather than being released here, so the
            // memory it keeps alive outlives this call.
            std::shared_ptr<void> replaced = std::move(m_memoryOwner);
            m_memoryOwner = std::move(memoryOwner);
            return replaced;
        }

        std::shared_ptr<void> UserBufferSet::SetBuffers(void** buffers, uint64_t count, uint64_t size, std::shared_ptr<void> memoryOwner)
        {
            if (buffers == nullptr || count == 0 || size == 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "SetUserBuffers: give the buffers, their number and their size in bytes");
            if (count > Transport::Stream::kMaxBufferCount)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             ("SetUserBuffers: at most " + std::to_string(Transport::Stream::kMaxBufferCount) + " buffers").c_str());
            for (uint64_t i = 0; i < count; ++i)
                if (buffers[i] == nullptr)
                    OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, ("SetUserBuffers: buffer " + std::to_string(i) + " is a null pointer").c_str());
            // Reached only after every check passed, so a rejected call leaves the earlier buffers
            // and owner untouched.
            Forget();
            m_buffers.assign(buffers, buffers + count);
            m_bufferSize = size;
            std::shared_ptr<void> replaced = std::move(m_memoryOwner);
            m_memoryOwner = std::move(memoryOwner);
            return replaced;
        }

        std::vector<Transport::StreamBuffer> UserBufferSet::ForFrames(uint64_t payload)
        {
            std::vector<Transport::StreamBuffer> buffers;
            if (m_block != nullptr)
            {
                // For example, a 10,000,000-byte block with 3,000,000-byte frames gives 3 frames
                // and leaves the last 1,000,000 bytes unused; the count is capped at
                // kMaxBufferCount.
                const uint64_t count = std::min<uint64_t>(m_blockSize / payload, Transport::Stream::kMaxBufferCount);
                if (count == 0)
                    OSTREL_THROW(OSTREL_ERR_BUFFER_TOO_SMALL,
                                 ("BeginAcquisition: the user buffer of " + std::to_string(m_blockSize) + " bytes holds no frame of " +
                                  std::to_string(payload) + " bytes")
                                     .c_str());
                for (uint64_t i = 0; i < count; ++i)
                    buffers.push_back(Transport::StreamBuffer{static_cast<uint8_t*>(m_block) + i * payload, size_t(payload)});
                // Kept so Count and Size describe the division made by the last acquisition.
                m_blockDivided = count;
                return buffers;
            }
            if (m_buffers.empty())
                OSTREL_THROW(OSTREL_ERR_INVALID_BUFFER,
                             "BeginAcquisition: the buffer ownership is USER but no user buffers were set; call SetUserBuffers first");
            // Buffers larger than a frame are accepted; each stream buffer keeps the full
            // m_bufferSize.
            if (m_bufferSize < payload)
                OSTREL_THROW(OSTREL_ERR_BUFFER_TOO_SMALL,
                             ("BeginAcquisition: user buffers of " + std::to_string(m_bufferSize) + " bytes are smaller than a frame of " +
                              std::to_string(payload) + " bytes")
                                 .c_str());
            for (void* buffer : m_buffers)
                buffers.push_back(Transport::StreamBuffer{static_cast<uint8_t*>(buffer), size_t(m_bufferSize)});
            return buffers;
        }

        std::shared_ptr<void> UserBufferSet::TakeOwned()
        {
            // An owner may keep memory alive without pointing at it: having one means having
            // its control block, not a non-null pointer.
            if (m_memoryOwner.use_count() == 0)
                return nullptr;
            // Without an owner the function returns early, so buffers the program manages stay
            // set; with one, the set is cleared before the owner is handed out.
            Forget();
            return std::move(m_memoryOwner);
        }

        uint64_t UserBufferSet::Count() const
        {
            return m_block != nullptr ? m_blockDivided : m_buffers.size();
        }

        uint64_t UserBufferSet::Size() const
        {
            if (m_block != nullptr)
                return m_blockDivided != 0 ? m_blockSize / m_blockDivided : 0;
            return m_bufferSize;
        }

        uint64_t UserBufferSet::TotalSize() const
        {
            return m_block != nullptr ? m_blockSize : m_bufferSize * m_buffers.size();
        }
    } // namespace SystemInternal
} // namespace Ostrel
