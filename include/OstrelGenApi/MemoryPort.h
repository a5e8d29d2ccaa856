#ifndef OSTREL_GENAPI_MEMORYPORT_H
#define OSTREL_GENAPI_MEMORYPORT_H

#include <cstdint>
#include <mutex>
#include <vector>

#include "OstrelGenApi/IPort.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * A port over a block of memory: the registers of a simulated device, a chunk or an
         * event payload copied out of a buffer, or the registers a standalone node map reads
         * and writes when it is connected to it (INodeMap::Connect). Accesses outside the
         * block fail with Ostrel::Exception naming the address range.
         */
        class OSTREL_API MemoryPort : public IPort
        {
          public:
            /**
             * Creates a port over size bytes of zeros starting at the address base. A size
             * beyond the machine's memory throws Ostrel::Exception
             * OSTREL_ERR_GENICAM_BAD_ALLOCATION.
             *
             * @param size The number of bytes.
             * @param base The address of the first byte.
             */
            explicit MemoryPort(size_t size = 0, int64_t base = 0);
            virtual ~MemoryPort();

            /** The access mode the port reports (RW unless set otherwise). */
            EAccessMode GetAccessMode() const override;
#ifndef SWIG
            // The binding reaches these through byte-string forms of its own.
            void Read(void* pBuffer, int64_t Address, int64_t Length) override;
            void Write(const void* pBuffer, int64_t Address, int64_t Length) override;
            /** The content. */
            std::vector<uint8_t> Content() const;
            /** The number of bytes. */
            size_t Size() const;
#endif

            /**
             * Sets what GetAccessMode reports (RW by default).
             *
             * @param mode The access mode.
             */
            void SetAccessMode(EAccessMode mode);
            /**
             * Replaces the content with the given bytes; the block keeps its base address.
             *
             * @param pData The bytes.
             * @param size  The number of bytes.
             */
            void Assign(const void* pData, size_t size);
            /** The number of Read calls so far. */
            uint64_t ReadCount() const;
            /** The number of Write calls so far. */
            uint64_t WriteCount() const;

          private:
            void Check(const void* pBuffer, int64_t Address, int64_t Length, const char* func) const;
            mutable std::mutex m_mutex;
            std::vector<uint8_t> m_memory;
            int64_t m_base;
            EAccessMode m_access = RW;
            uint64_t m_reads = 0;
            uint64_t m_writes = 0;
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
