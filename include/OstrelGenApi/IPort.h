#ifndef OSTREL_GENAPI_IPORT_H
#define OSTREL_GENAPI_IPORT_H

#include <cstdint>

#include "OstrelGenApi/IBase.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * The device memory behind a node map's registers: a device's control channel, a
         * chunk buffer, an event payload or a block of memory. Implementations report
         * failures by throwing Ostrel::Exception.
         */
        class OSTREL_API IPort : virtual public IBase
        {
          public:
            /**
             * Reads from the device.
             *
             * @param pBuffer Receives the bytes.
             * @param Address The address of the first byte.
             * @param Length  The number of bytes.
             */
            virtual void Read(void* pBuffer, int64_t Address, int64_t Length) = 0;

            /**
             * Writes to the device.
             *
             * @param pBuffer The bytes to write.
             * @param Address The address of the first byte.
             * @param Length  The number of bytes.
             */
            virtual void Write(const void* pBuffer, int64_t Address, int64_t Length) = 0;

          protected:
            ~IPort() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
