#ifndef OSTREL_EVENTREGISTRATION_H
#define OSTREL_EVENTREGISTRATION_H

// For language bindings: a registration keeps a reference to the object behind a handler
// until the registration ends, whether the program unregisters the handler or the camera,
// interface or system it was registered with goes away. The SDK reports both moments here. A
// binding also destroys handlers safely through the SDK, and closes the deliveries before its
// interpreter goes.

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
         * destroys the owner (or that ran the last callback of an ended registration). Null
         * functions are not called.
         *
         * @param registered   Called after a registration has started.
         * @param unregistered Called after a registration has ended and no callback runs
         *                     through it any more (by the last such callback, on its thread).
         */
        OSTREL_API void SetObserver(Notify registered, Notify unregistered);

        /**
         * Destroys a handler whose life the binding ends (a Python program deleting it): every
         * registration of it ends first, while it is whole, and no callback of it starts from
         * then on. A callback of it still running (on another thread, or the one calling this
         * from inside its own callback) keeps it until that callback returns; the last one to
         * return destroys it. Never waits.
         *
         * @param handler The handler, made with new; null does nothing.
         */
        OSTREL_API void DestroyHandler(EventHandler* handler);

        /**
         * The program is ending: from now on the SDK calls no event handler, and this returns
         * once the callbacks running on other threads have returned. For a binding whose
         * interpreter is about to go away while the SDK's threads still run.
         */
        OSTREL_API void CloseDeliveries();
    } // namespace EventRegistration
} // namespace Ostrel

#endif
