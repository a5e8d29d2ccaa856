#ifndef OSTREL_SYSTEM_USERBUFFERSET_H
#define OSTREL_SYSTEM_USERBUFFERSET_H

// The memory a program gives a camera for its frames (SetUserBuffers): one block that each
// acquisition divides into frames, or a number of buffers of one size, and the owner that keeps
// that memory alive while the camera may use it. The camera guards it with its lifecycle lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "transport/Producer.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        class UserBufferSet
        {
          public:
            /**
             * One block for the frames of each acquisition. Returns the owner of the memory it
             * replaces, for the caller to drop after its lock (letting go of a binding's memory
             * may need locks of the binding's own).
             *
             * @throws Exception OSTREL_ERR_INVALID_PARAMETER for a null block or a size of 0.
             */
            std::shared_ptr<void> SetBlock(void* block, uint64_t totalSize, std::shared_ptr<void> memoryOwner);

            /**
             * count buffers of size bytes each. Returns the replaced owner, as SetBlock does.
             *
             * @throws Exception OSTREL_ERR_INVALID_PARAMETER for null buffers, a count or size of 0,
             *     or more buffers than a stream takes.
             */
            std::shared_ptr<void> SetBuffers(void** buffers, uint64_t count, uint64_t size, std::shared_ptr<void> memoryOwner);

            /**
             * The stream buffers of an acquisition with frames of payload bytes (a block is divided
             * into as many frames as fit).
             *
             * @throws Exception when no buffers were set or they hold no frame.
             */
            std::vector<Transport::StreamBuffer> ForFrames(uint64_t payload);

            /** What keeps the memory alive; the pool of each acquisition holds it too. */
            const std::shared_ptr<void>& MemoryOwner() const { return m_memoryOwner; }

            /**
             * As the camera goes: forgets buffers that came with a memory owner and returns the
             * owner, for the caller to drop after its lock. Empty when the buffers came without
             * one; those the program manages, and they stay set.
             */
            std::shared_ptr<void> TakeOwned();

            uint64_t Count() const;
            uint64_t Size() const;
            uint64_t TotalSize() const;

          private:
            void Forget();

            void* m_block = nullptr;
            uint64_t m_blockSize = 0;
            uint64_t m_blockDivided = 0; // frames the block was divided into by the last acquisition
            std::vector<void*> m_buffers;
            uint64_t m_bufferSize = 0;
            std::shared_ptr<void> m_memoryOwner;
        };
    } // namespace SystemInternal
} // namespace Ostrel

#endif
