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
    };
} // namespace Ostrel

#endif
