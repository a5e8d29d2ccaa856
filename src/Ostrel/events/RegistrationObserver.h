#ifndef OSTREL_EVENTS_REGISTRATIONOBSERVER_H
#define OSTREL_EVENTS_REGISTRATIONOBSERVER_H

// Tells the observer a language binding installed (EventRegistration::SetObserver) that a
// registration started or ended; each registration is told once at each end.

#include "EventHandler.h"
#include "events/HandlerLink.h"

namespace Ostrel
{
    namespace EventInternal
    {
        void RegistrationStarted(EventHandler& handler);
        /** Told while the handler still exists: a handler being destroyed has ended its registrations first. */
        void RegistrationEnded(HandlerLink& link);
    } // namespace EventInternal
} // namespace Ostrel

#endif
