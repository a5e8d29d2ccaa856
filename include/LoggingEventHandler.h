#ifndef OSTREL_LOGGINGEVENTHANDLER_H
#define OSTREL_LOGGINGEVENTHANDLER_H

#include "Interface/ILoggingEventHandler.h"

namespace Ostrel
{
    /** Derive and override OnLogEvent; register with System::RegisterLoggingEventHandler. */
    class OSTREL_API LoggingEventHandler : public ILoggingEventHandler
    {
      public:
        LoggingEventHandler();
        virtual ~LoggingEventHandler();

#ifdef SWIG
        // Declared again for the binding, so that a subclass calling the inherited callback
        // reaches this class's own (pure) method instead of coming back to itself.
        /**
         * A record was logged. Called on the thread that logged it.
         *
         * @param eventPtr The record; the handle may be kept after the call.
         */
        virtual void OnLogEvent(LoggingEventDataPtr eventPtr) = 0;
#endif
    };
} // namespace Ostrel

#endif
