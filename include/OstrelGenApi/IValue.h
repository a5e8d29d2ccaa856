#ifndef OSTREL_GENAPI_IVALUE_H
#define OSTREL_GENAPI_IVALUE_H

#include "OstrelGenApi/INode.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A node with a value that can be read and written as text. */
        class OSTREL_API IValue : virtual public INode
        {
          public:
            /** The node behind this value interface. */
            virtual INode* GetNode() = 0;

            /**
             * Reads the value as text.
             *
             * @param Verify      True to check the value against the node's range.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The value as text (an enumeration gives its entry's symbolic name).
             */
            virtual GenICam::gcstring ToString(bool Verify = false, bool IgnoreCache = false) = 0;

            /**
             * Writes the value from text.
             *
             * @param ValueStr The value as text.
             * @param Verify   True to check the value against the node's range first.
             */
            virtual void FromString(const GenICam::gcstring& ValueStr, bool Verify = true) = 0;

            /** True when a valid cached value exists. */
            virtual bool IsValueCacheValid() const = 0;

          protected:
            ~IValue() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
