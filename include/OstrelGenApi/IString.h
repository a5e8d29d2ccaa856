#ifndef OSTREL_GENAPI_ISTRING_H
#define OSTREL_GENAPI_ISTRING_H

#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A text feature. */
        class OSTREL_API IString : virtual public IValue
        {
          public:
            /**
             * Writes the value.
             *
             * @param Value  The new text.
             * @param Verify True to check the length against the node's maximum length.
             */
            virtual void SetValue(const GenICam::gcstring& Value, bool Verify = true) = 0;

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The text.
             */
            virtual GenICam::gcstring GetValue(bool Verify = false, bool IgnoreCache = false) = 0;

            /** Reads the value (GetValue with its defaults). */
            virtual GenICam::gcstring operator()() { return GetValue(); }

            /** Reads the value (GetValue with its defaults). */
            virtual GenICam::gcstring operator*() { return GetValue(); }

            /** The largest number of bytes the text may have. */
            virtual int64_t GetMaxLength() = 0;

          protected:
            ~IString() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
