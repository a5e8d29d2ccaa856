#ifndef OSTREL_GENAPI_IDESTROY_H
#define OSTREL_GENAPI_IDESTROY_H

#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** An object that destroys itself on request (instead of being deleted by its user). */
        class OSTREL_API IDestroy
        {
          public:
            /** Destroys the object; it must not be used afterwards. */
            virtual void Destroy() = 0;

          protected:
            ~IDestroy() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
