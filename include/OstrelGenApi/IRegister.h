#ifndef OSTREL_GENAPI_IREGISTER_H
#define OSTREL_GENAPI_IREGISTER_H

#include <cstdint>

#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A block of device memory read and written as raw bytes. */
        class OSTREL_API IRegister : virtual public IValue
        {
          public:
            /**
             * Writes the register.
             *
             * @param pBuffer The bytes to write.
             * @param Length  The number of bytes; at most the register's length.
             * @param Verify  True to check that the node is writable first.
             */
            virtual void Set(const uint8_t* pBuffer, int64_t Length, bool Verify = true) = 0;

            /**
             * Reads the register.
             *
             * @param pBuffer     Receives the bytes.
             * @param Length      The number of bytes to read; at most the register's length.
             * @param Verify      True to check that the node is readable first.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             */
            virtual void Get(uint8_t* pBuffer, int64_t Length, bool Verify = false, bool IgnoreCache = false) = 0;

            /** The register's length in bytes. */
            virtual int64_t GetLength() = 0;

            /** The register's address in the device. */
            virtual int64_t GetAddress() = 0;

          protected:
            ~IRegister() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
