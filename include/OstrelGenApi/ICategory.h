#ifndef OSTREL_GENAPI_ICATEGORY_H
#define OSTREL_GENAPI_ICATEGORY_H

#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A group of features, as shown in a feature tree. */
        class OSTREL_API ICategory : virtual public IValue
        {
          public:
            /**
             * Lists the features of the category, in the order of the description.
             *
             * @param Features Receives the features (appended).
             */
            virtual void GetFeatures(FeatureList_t& Features) const = 0;

          protected:
            ~ICategory() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
