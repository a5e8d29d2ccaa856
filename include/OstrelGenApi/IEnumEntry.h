#ifndef OSTREL_GENAPI_IENUMENTRY_H
#define OSTREL_GENAPI_IENUMENTRY_H

#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** One entry of an enumeration feature. */
        class OSTREL_API IEnumEntry : virtual public IValue
        {
          public:
            /** The integer value that stands for this entry. */
            virtual int64_t GetValue() = 0;

            /** The entry's symbolic name (for example "Continuous"). */
            virtual GenICam::gcstring GetSymbolic() const = 0;

            /** The numeric value the entry stands for, if the description gives one. */
            virtual double GetNumericValue() = 0;

            /** True when the device resets the enumeration once the entry's action is done. */
            virtual bool IsSelfClearing() = 0;

          protected:
            ~IEnumEntry() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
