#ifndef OSTREL_GENAPI_IENUMERATIONT_H
#define OSTREL_GENAPI_IENUMERATIONT_H

#include "OstrelGenApi/IEnumeration.h"
#include "OstrelGenApi/IReference.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * An enumeration feature read and written as a value of the C++ enumeration type
         * EnumT (for example AcquisitionModeEnums) instead of a raw entry value.
         */
        template <class EnumT>
        class IEnumerationT : virtual public IEnumeration, virtual public IEnumReference
        {
          public:
            /**
             * Selects the entry that stands for a value of EnumT.
             *
             * @param Value  The value to select.
             * @param Verify True to check that the entry is available.
             */
            virtual void SetValue(EnumT Value, bool Verify = true) = 0;

            /**
             * Reads the current entry as a value of EnumT.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The value of EnumT that stands for the current entry.
             */
            virtual EnumT GetValue(bool Verify = false, bool IgnoreCache = false) = 0;

            /** Reads the current entry as a value of EnumT (GetValue with its defaults). */
            virtual EnumT operator()() { return GetValue(); }

            using IEnumeration::GetEntry;

            /**
             * Finds the entry that stands for a value of EnumT.
             *
             * @param Value The value of EnumT.
             * @return The entry, or a null pointer when the node has no such entry.
             */
            virtual IEnumEntry* GetEntry(const EnumT Value) = 0;

          protected:
            ~IEnumerationT() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
