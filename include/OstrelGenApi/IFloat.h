#ifndef OSTREL_GENAPI_IFLOAT_H
#define OSTREL_GENAPI_IFLOAT_H

#include "OstrelGenApi/Autovector.h"
#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A floating-point feature with a range and an optional increment. */
        class OSTREL_API IFloat : virtual public IValue
        {
          public:
            /**
             * Writes the value.
             *
             * @param Value  The new value.
             * @param Verify True to check the value against minimum and maximum.
             */
            virtual void SetValue(double Value, bool Verify = true) = 0;

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read against the range.
             * @param IgnoreCache True to read from the device even when a cached value exists.
             * @return The value.
             */
            virtual double GetValue(bool Verify = false, bool IgnoreCache = false) = 0;

            /** Reads the value (GetValue with its defaults). */
            virtual double operator()() { return GetValue(); }

            /** Reads the value (GetValue with its defaults). */
            virtual double operator*() { return GetValue(); }

            /** The smallest allowed value. */
            virtual double GetMin() = 0;

            /** The largest allowed value. */
            virtual double GetMax() = 0;

            /** True when the valid values are stepped by an increment. */
            virtual bool HasInc() = 0;

            /** How the valid values are stepped. */
            virtual EIncMode GetIncMode() = 0;

            /** The step between valid values (only meaningful when HasInc is true). */
            virtual double GetInc() = 0;

            /**
             * The list of valid values of a node whose increment mode is listIncrement.
             *
             * @param bounded True to leave out the values outside minimum and maximum.
             * @return The values (empty unless the node has a list).
             */
            virtual double_autovector_t GetListOfValidValues(bool bounded = true) = 0;

            /** How the value is best presented to a user. */
            virtual ERepresentation GetRepresentation() = 0;

            /** The physical unit of the value. */
            virtual GenICam::gcstring GetUnit() const = 0;

            /** The notation in which the value is displayed. */
            virtual EDisplayNotation GetDisplayNotation() const = 0;

            /** The number of digits with which the value is displayed. */
            virtual int64_t GetDisplayPrecision() const = 0;

            /**
             * Narrows the minimum further than the description does.
             *
             * @param Value The new lower bound.
             */
            virtual void ImposeMin(double Value) = 0;

            /**
             * Narrows the maximum further than the description does.
             *
             * @param Value The new upper bound.
             */
            virtual void ImposeMax(double Value) = 0;

          protected:
            ~IFloat() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
