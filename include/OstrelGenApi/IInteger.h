#ifndef OSTREL_GENAPI_IINTEGER_H
#define OSTREL_GENAPI_IINTEGER_H

#include "OstrelGenApi/Autovector.h"
#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** An integer feature with a range and an increment. */
        class OSTREL_API IInteger : virtual public IValue
        {
          public:
            /**
             * Writes the value.
             *
             * @param Value  The new value.
             * @param Verify True to check the value against minimum, maximum and increment.
             */
            virtual void SetValue(int64_t Value, bool Verify = true) = 0;

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read against the range.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The value.
             */
            virtual int64_t GetValue(bool Verify = false, bool IgnoreCache = false) = 0;

            /** Reads the value (GetValue with its defaults). */
            virtual int64_t operator()() { return GetValue(); }

            /** Reads the value (GetValue with its defaults). */
            virtual int64_t operator*() { return GetValue(); }

            /** The smallest allowed value. */
            virtual int64_t GetMin() = 0;

            /** The largest allowed value. */
            virtual int64_t GetMax() = 0;

            /** How the valid values are stepped (fixed increment or a list of values). */
            virtual EIncMode GetIncMode() = 0;

            /** The step between valid values. */
            virtual int64_t GetInc() = 0;

            /**
             * The list of valid values of a node whose increment mode is listIncrement.
             *
             * @param bounded True to leave out the values outside minimum and maximum.
             * @return The values (empty for a fixed increment).
             */
            virtual int64_autovector_t GetListOfValidValues(bool bounded = true) = 0;

            /** How the value is best presented to a user. */
            virtual ERepresentation GetRepresentation() = 0;

            /** The physical unit of the value. */
            virtual GenICam::gcstring GetUnit() const = 0;

            /**
             * Narrows the minimum further than the description does.
             *
             * @param Value The new lower bound.
             */
            virtual void ImposeMin(int64_t Value) = 0;

            /**
             * Narrows the maximum further than the description does.
             *
             * @param Value The new upper bound.
             */
            virtual void ImposeMax(int64_t Value) = 0;

          protected:
            ~IInteger() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
