#ifndef OSTREL_GENAPI_IBOOLEAN_H
#define OSTREL_GENAPI_IBOOLEAN_H

#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A feature that is on or off. */
        class OSTREL_API IBoolean : virtual public IValue
        {
          public:
            /**
             * Writes the value.
             *
             * @param Value  The new value.
             * @param Verify True to check that the node is writable and the value written.
             */
            virtual void SetValue(bool Value, bool Verify = true) = 0;

            /**
             * Reads the value.
             *
             * @param Verify      True to check that the value read is one of the node's two values.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The value.
             */
            virtual bool GetValue(bool Verify = false, bool IgnoreCache = false) const = 0;

            /** Reads the value (GetValue with its defaults). */
            virtual bool operator()() const { return GetValue(false, false); }

          protected:
            ~IBoolean() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
