#ifndef OSTREL_SYSTEMPTR_H
#define OSTREL_SYSTEMPTR_H

#include <cstddef>
#include <memory>

#include "BasePtr.h"
#include "Interface/ISystem.h"

namespace Ostrel
{
    /** A reference-counted handle to the system. */
    class OSTREL_API SystemPtr : public BasePtr<ISystem>
    {
      public:
        /** An empty handle. */
        SystemPtr() {}
        /** An empty handle; the value is not used. */
        SystemPtr(const int) {}
        /** An empty handle; the value is not used. */
        SystemPtr(const long) {}
        /** An empty handle. */
        SystemPtr(const std::nullptr_t) {}
        virtual ~SystemPtr() {}
#ifndef SWIG
        /** A handle to the system; how the SDK makes them. */
        explicit SystemPtr(std::shared_ptr<ISystem> system) : BasePtr<ISystem>(std::move(system)) {}
#endif
    };
} // namespace Ostrel

#endif
