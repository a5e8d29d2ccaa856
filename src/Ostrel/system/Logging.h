#ifndef OSTREL_SYSTEM_LOGGING_H
#define OSTREL_SYSTEM_LOGGING_H

// The SDK's log: records at or above the system's logging level go to the registered logging
// handlers, on the thread that logged. Handlers are registered through the system.

#include <string>

#include "LoggingEventHandler.h"
#include "OstrelDefs.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        /** Logs a record; cheap when no handler would receive it. */
        void Log(int priority, const char* category, const std::string& message);

        /** The logging handlers and the level, for the system's operations. */
        void RegisterLoggingHandler(LoggingEventHandler& handler);
        void UnregisterLoggingHandler(LoggingEventHandler& handler);
        void UnregisterAllLoggingHandlers();
        void SetLoggingLevel(OstrelLogLevel level);
        OstrelLogLevel LoggingLevel();
    } // namespace SystemInternal
} // namespace Ostrel

#endif
