#ifndef OSTREL_GENAPI_IBASE_H
#define OSTREL_GENAPI_IBASE_H

#include "OstrelGenApi/Types.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * The root of every node interface: anything that has an access mode.
         *
         * Node interfaces are never deleted through an interface pointer; nodes belong to
         * their node map, which is why the destructor is protected and not virtual.
         */
        class OSTREL_API IBase
        {
          public:
            /**
             * The access mode of the node: NI, NA, WO, RO or RW.
             *
             * @return The current access mode, computed from the node's own setting and from
             *         the nodes it depends on.
             */
            virtual EAccessMode GetAccessMode() const = 0;

          protected:
            ~IBase() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
