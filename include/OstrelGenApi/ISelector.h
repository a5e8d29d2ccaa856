#ifndef OSTREL_GENAPI_ISELECTOR_H
#define OSTREL_GENAPI_ISELECTOR_H

#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/IBase.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * A node that may select other features: writing it changes which instance of the
         * selected features is read and written (for example GainSelector selects Gain).
         */
        class OSTREL_API ISelector : virtual public IBase
        {
          public:
            /** True when this node selects at least one other feature. */
            virtual bool IsSelector() const = 0;

            /**
             * Lists the features this node selects.
             *
             * @param Features Receives the selected features (appended).
             */
            virtual void GetSelectedFeatures(FeatureList_t& Features) const = 0;

            /**
             * Lists the selectors that select this node.
             *
             * @param Features Receives the selecting features (appended).
             */
            virtual void GetSelectingFeatures(FeatureList_t& Features) const = 0;

          protected:
            ~ISelector() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
