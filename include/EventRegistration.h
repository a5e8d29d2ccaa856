#ifndef OSTREL_EVENTREGISTRATION_H
#define OSTREL_EVENTREGISTRATION_H

// For language bindings: a registration keeps a reference to the object behind a handler
// until the registration ends, whether the program unregisters the handler or the camera,
// interface or system it was registered with goes away. The SDK reports both moments here.

#include "EventHandler.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace EventRegistration
    {
        /** Told about one registration of a handler; must not throw. */
        typedef void (*Notify)(EventHandler& handler);

        /**
         * Installs the functions told when a registration starts and when it ends. Each
         * registration is reported once at each end, so the calls balance per handler. They
         * are made without any SDK lock held, on the thread that registers, unregisters or
         * destroys the owner. Null functions are not called.
         *
         * @param registered   Called after a registration has started.
         * @param unregistered Called after a registration has ended.
         */
        OSTREL_API void SetObserver(Notify registered, Notify unregistered);
    } // namespace EventRegistration
} // namespace Ostrel

#endif
