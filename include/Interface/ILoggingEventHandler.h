#ifndef OSTREL_INTERFACE_ILOGGINGEVENTHANDLER_H
#define OSTREL_INTERFACE_ILOGGINGEVENTHANDLER_H

#include "EventHandler.h"
#include "LoggingEventData.h"

namespace Ostrel
{
    /** Told about each record of the SDK's log at or above the system's logging level. */
    class OSTREL_API ILoggingEventHandler : public virtual EventHandler
    {
      public:
        virtual ~ILoggingEventHandler();

        /**
         * A record was logged. Called on the thread that logged it.
         *
         * @param eventPtr The record; the handle may be kept after the call.
         */
        virtual void OnLogEvent(LoggingEventDataPtr eventPtr) = 0;

      protected:
        ILoggingEventHandler();
    };
} // namespace Ostrel

#endif
