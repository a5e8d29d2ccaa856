// The record a logging event handler receives.

#include "LoggingEventData.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/log/Logger.h"

namespace Ostrel
{
    // Fields are moved in from the by-value arguments. The timestamp is taken here, so it is the
    // moment the record was made on the logging thread, in local time.
    LoggingEventData::LoggingEventData(std::string category, int priority, std::string message, std::string threadName)
        : m_category(std::move(category)), m_priority(priority), m_message(std::move(message)), m_threadName(std::move(threadName))
    {
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        // Milliseconds within the current second: for example, a time since the epoch of 12345 ms
        // gives 345.
        const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm local;
        localtime_r(&seconds, &local);
        char text[40];
        // strftime returns the 19 characters it wrote. snprintf then appends ".mmm" at that point
        // (345 gives ".345"), so the text is 23 characters and fits the 40-byte buffer.
        const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
        std::snprintf(text + length, sizeof(text) - length, ".%03d", millis);
        m_timestamp = text;
    }

    LoggingEventData::~LoggingEventData() = default;

    const char* LoggingEventData::GetCategoryName() { return m_category.c_str(); }
    int LoggingEventData::GetPriority() { return m_priority; }
    const char* LoggingEventData::GetPriorityName() { return Core::Log::PriorityName(m_priority); }
    const char* LoggingEventData::GetLogMessage() { return m_message.c_str(); }
    // Returns an empty string for every record: no such value is stored.
    const char* LoggingEventData::GetNDC() { return ""; }
    const char* LoggingEventData::GetThreadName() { return m_threadName.c_str(); }
    const char* LoggingEventData::GetTimestamp() { return m_timestamp.c_str(); }
} // namespace Ostrel
