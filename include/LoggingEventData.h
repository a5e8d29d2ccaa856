#ifndef OSTREL_LOGGINGEVENTDATA_H
#define OSTREL_LOGGINGEVENTDATA_H

#include <cstddef>
#include <memory>
#include <string>

#include "BasePtr.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /** One record of the SDK's log, as logging event handlers receive it. */
    class OSTREL_API LoggingEventData
    {
      public:
#ifndef SWIG
        /** A record; made by the SDK's logger. */
        LoggingEventData(std::string category, int priority, std::string message, std::string threadName);
#endif
        virtual ~LoggingEventData();

        /** The SDK component that logged, for example "Ostrel.Camera". */
        const char* GetCategoryName();
        /** The record's priority, an OSTREL_LOG_LEVEL_* value. */
        int GetPriority();
        /** The priority's name, for example "INFO". */
        const char* GetPriorityName();
        /** The message. */
        const char* GetLogMessage();
        /** The nested diagnostic context (empty: the SDK keeps none). */
        const char* GetNDC();
        /** The name of the thread that logged. */
        const char* GetThreadName();
        /** When the record was made, as local time "YYYY-MM-DD HH:MM:SS.mmm". */
        const char* GetTimestamp();

      private:
        std::string m_category;
        int m_priority;
        std::string m_message;
        std::string m_threadName;
        std::string m_timestamp;
    };

    /** A reference-counted handle to a log record. */
    class OSTREL_API LoggingEventDataPtr : public BasePtr<LoggingEventData>
    {
      public:
        /** An empty handle. */
        LoggingEventDataPtr() {}
        /** An empty handle; the value is not used. */
        LoggingEventDataPtr(const int) {}
        /** An empty handle; the value is not used. */
        LoggingEventDataPtr(const long) {}
        /** An empty handle. */
        LoggingEventDataPtr(const std::nullptr_t) {}
        virtual ~LoggingEventDataPtr() {}
#ifndef SWIG
        /** A handle to a record; how the SDK makes them. */
        explicit LoggingEventDataPtr(std::shared_ptr<LoggingEventData> record) : BasePtr<LoggingEventData>(std::move(record)) {}
#endif
    };
} // namespace Ostrel

#endif
