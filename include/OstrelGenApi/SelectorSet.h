#ifndef OSTREL_GENAPI_SELECTORSET_H
#define OSTREL_GENAPI_SELECTORSET_H

#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/NodeClasses.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * One digit of a selector odometer: a set of selectors that can be stepped through
         * all their combinations of values.
         */
        class OSTREL_API ISelectorDigit
        {
          public:
            /** Sets every selector to its first valid value; false when there is none. */
            virtual bool SetFirst() = 0;

            /**
             * Steps to the next combination of selector values.
             *
             * @param Tick True to advance; false only re-applies the current combination.
             * @return False when the last combination has been passed (the digit wraps).
             */
            virtual bool SetNext(bool Tick = true) = 0;

            /** Restores the selector values from before SetFirst. */
            virtual void Restore() = 0;

            /** The current selector values as text ("Selector=Value ..."). */
            virtual GenICam::gcstring ToString() = 0;

            /**
             * Lists the selectors.
             *
             * @param SelectorList Receives the selectors (appended).
             * @param Incremental  True to list only the selectors that changed at the last step.
             */
            virtual void GetSelectorList(FeatureList_t& SelectorList, bool Incremental = false) = 0;

          protected:
            ~ISelectorDigit() {}
        };

        /**
         * Every selector that selects a feature (directly or through other selectors), with
         * a way to step through all their combinations of values. Used to store and load a
         * feature for each of its selector settings. The Node part is the feature itself.
         */
        class OSTREL_API CSelectorSet : public Node
        {
          public:
#ifndef SWIG
            /**
             * Collects the selectors of a feature.
             *
             * @param pBase The feature.
             */
            explicit CSelectorSet(IBase* pBase);
#endif
            /** Destroys the set; the selectors are not restored. */
            virtual ~CSelectorSet();

            /** True when the feature has no selector. */
            bool IsEmpty();

            /** Sets every selector to its first valid value; false when there is none. */
            bool SetFirst();

            /**
             * Steps to the next combination of selector values.
             *
             * @param Tick True to advance.
             * @return False when every combination has been visited.
             */
            bool SetNext(bool Tick = true);

            /** Restores the selector values from before SetFirst. */
            void Restore();

            /** The current selector values as text. */
            GenICam::gcstring ToString();

            /**
             * Lists the selectors.
             *
             * @param SelectorList Receives the selectors (appended).
             * @param Incremental  True to list only the selectors changed at the last step.
             */
            void GetSelectorList(FeatureList_t& SelectorList, bool Incremental = false);

#ifndef SWIG
          private:
            CSelectorSet(const CSelectorSet&);
            CSelectorSet& operator=(const CSelectorSet&);
            struct Digits;
            Digits* m_pDigits;
#endif
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
