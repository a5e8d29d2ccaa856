#ifndef OSTREL_EVENTS_LOGHANDLERS_H
#define OSTREL_EVENTS_LOGHANDLERS_H

// The logging event handlers: the receivers of the SDK's log records (core/log), registered
// through the system. A record reaches them on the thread that logged it, once that thread
// holds no lock of the SDK.

#include "LoggingEventHandler.h"

namespace Ostrel
{
    namespace EventInternal
    {
        void RegisterLogHandler(LoggingEventHandler& handler);
        void UnregisterLogHandler(LoggingEventHandler& handler);
        void UnregisterAllLogHandlers();
    } // namespace EventInternal
} // namespace Ostrel

#endif
