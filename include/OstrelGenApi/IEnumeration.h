#ifndef OSTREL_GENAPI_IENUMERATION_H
#define OSTREL_GENAPI_IENUMERATION_H

#include "OstrelGenApi/IEnumEntry.h"
#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A feature whose value is one of a set of named entries. */
        class OSTREL_API IEnumeration : virtual public IValue
        {
          public:
            /**
             * Lists the symbolic names of the entries that are currently available.
             *
             * @param Symbolics Receives the names (appended).
             */
            virtual void GetSymbolics(StringList_t& Symbolics) = 0;

            /**
             * Lists every entry node of the enumeration.
             *
             * @param Entries Receives the entry nodes (appended).
             */
            virtual void GetEntries(NodeList_t& Entries) = 0;

            /**
             * Writes the integer value of an entry.
             *
             * @param Value  The value of the entry to select.
             * @param Verify True to check that an available entry has that value.
             */
            virtual void SetIntValue(int64_t Value, bool Verify = true) = 0;

            /** The symbolic name of the current entry. */
            virtual GenICam::gcstring operator*() { return ToString(); }

            /**
             * Reads the integer value of the current entry.
             *
             * @param Verify      True to check that an entry has the value read.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The value.
             */
            virtual int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) = 0;

            /**
             * Finds an entry by its symbolic name.
             *
             * @param Symbolic The entry's symbolic name.
             * @return The entry, or a null pointer when there is none of that name.
             */
            virtual IEnumEntry* GetEntryByName(const GenICam::gcstring& Symbolic) = 0;

            /**
             * Finds an entry by its integer value.
             *
             * @param IntValue The entry's value.
             * @return The entry, or a null pointer when there is none with that value.
             */
            virtual IEnumEntry* GetEntry(const int64_t IntValue) = 0;

            /**
             * The entry that is currently selected.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The current entry, or a null pointer when the value matches no entry.
             */
            virtual IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false) = 0;

          protected:
            ~IEnumeration() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
