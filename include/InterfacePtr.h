#ifndef OSTREL_INTERFACEPTR_H
#define OSTREL_INTERFACEPTR_H

#include <cstddef>
#include <memory>

#include "BasePtr.h"
#include "Interface/IInterface.h"

namespace Ostrel
{
    /** A reference-counted handle to a transport-layer interface. */
    class OSTREL_API InterfacePtr : public BasePtr<IInterface>
    {
      public:
        /** An empty handle. */
        InterfacePtr() {}
        /** An empty handle; the value is not used. */
        InterfacePtr(const int) {}
        /** An empty handle; the value is not used. */
        InterfacePtr(const long) {}
        /** An empty handle. */
        InterfacePtr(const std::nullptr_t) {}
        virtual ~InterfacePtr() {}
#ifndef SWIG
        /** A handle to an interface; how the SDK makes them. */
        explicit InterfacePtr(std::shared_ptr<IInterface> iface) : BasePtr<IInterface>(std::move(iface)) {}
#endif
    };
} // namespace Ostrel

#endif
