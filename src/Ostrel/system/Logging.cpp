/*
 * Routes log records to logging handlers kept in one process-wide registry under a single kind.
 * Log filters cheaply by reading two atomics, handlerCount and level, and builds a record only
 * when one passes. A lower priority number is more severe: Log drops priorities above the level,
 * and PriorityName scans from the most severe name down. Registration keeps handlerCount in step
 * with the registry. Each LoggingEventData records its local timestamp when it is constructed,
 * which is at logging time on the logging thread.
 */
#include "system/Logging.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "LoggingEventData.h"
#include "system/EventDelivery.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        namespace
        {
            constexpr int kLoggingKind = 0;

            struct Logger
            {
                EventInternal::Registry handlers;
                std::atomic<int> level{OSTREL_LOG_LEVEL_ERROR};
                // Mirrors the registry's size so that Log can skip taking a snapshot when nobody
                // listens. Register increments it, while Unregister recounts it from the registry.
                std::atomic<int> handlerCount{0};
            };

            // Never destroyed: records may be logged while the process exits, and ending the
            // registrations then would call into a language binding that is shutting down.
            Logger& TheLogger()
            {
                // Allocated on first use and never deleted; initialization of a function-local
                // static is thread-safe since C++11.
                static Logger* logger = new Logger;
                return *logger;
            }

            const char* PriorityName(int priority)
            {
                // From the most to the least severe: a priority takes the first name it reaches.
                static const struct
                {
                    int level;
                    const char* name;
                } kNames[] = {
                    {OSTREL_LOG_LEVEL_FATAL, "FATAL"}, {OSTREL_LOG_LEVEL_ALERT, "ALERT"}, {OSTREL_LOG_LEVEL_CRIT, "CRIT"},
                    {OSTREL_LOG_LEVEL_ERROR, "ERROR"}, {OSTREL_LOG_LEVEL_WARN, "WARN"},   {OSTREL_LOG_LEVEL_NOTICE, "NOTICE"},
                    {OSTREL_LOG_LEVEL_INFO, "INFO"},   {OSTREL_LOG_LEVEL_DEBUG, "DEBUG"},
                };
                // kNames runs in ascending numeric order, so a priority greater than ERROR's but
                // not greater than WARN's is named WARN. Anything past DEBUG becomes NOTSET.
                for (const auto& entry : kNames)
                    if (priority <= entry.level)
                        return entry.name;
                return "NOTSET";
            }

            std::string ThreadName()
            {
                char name[32] = {0};
                // The buffer is zero-filled, so the name stays terminated; a failed lookup gives
                // an empty thread name rather than an error.
                if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
                    return std::string();
                return name;
            }
        } // namespace

        void Log(int priority, const char* category, const std::string& message)
        {
            Logger& logger = TheLogger();
            // OFF is tested on its own, so it silences every record whatever its numeric place
            // among the levels.
            if (logger.handlerCount.load() == 0 || priority > logger.level.load() || logger.level.load() == OSTREL_LOG_LEVEL_OFF)
                return;
            LoggingEventDataPtr record(std::make_shared<LoggingEventData>(category, priority, message, ThreadName()));
            // Each handler gets the same shared record, delivered synchronously on the thread that
            // called Log.
            for (const EventInternal::Registry::Entry& entry : logger.handlers.Snapshot(kLoggingKind))
                EventInternal::Delivery::LogRecord(entry, record);
        }

        void RegisterLoggingHandler(LoggingEventHandler& handler)
        {
            TheLogger().handlers.Add(handler, kLoggingKind);
            ++TheLogger().handlerCount;
        }

        void UnregisterLoggingHandler(LoggingEventHandler& handler)
        {
            TheLogger().handlers.Remove(handler, "system's log");
            // Recounting from a fresh snapshot, rather than decrementing, keeps the count equal to
            // what the registry really holds.
            TheLogger().handlerCount.store(int(TheLogger().handlers.Snapshot(kLoggingKind).size()));
        }

        void UnregisterAllLoggingHandlers()
        {
            TheLogger().handlers.Clear();
            TheLogger().handlerCount.store(0);
        }

        void SetLoggingLevel(OstrelLogLevel level)
        {
            TheLogger().level.store(level);
        }

        OstrelLogLevel LoggingLevel()
        {
            return OstrelLogLevel(TheLogger().level.load());
        }
    } // namespace SystemInternal

    LoggingEventData::LoggingEventData(std::string category, int priority, std::string message, std::string threadName)
        : m_category(std::move(category)), m_priority(priority), m_message(std::move(message)), m_threadName(std::move(threadName))
    {
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        // Milliseconds since the epoch modulo 1000: 1234 ms gives 234, written as ".234".
        const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm local;
        localtime_r(&seconds, &local);
        char text[40];
        // The date and time take 19 characters; snprintf appends ".mmm" after them, 23 characters
        // in all, within the 40-byte buffer.
        const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
        std::snprintf(text + length, sizeof(text) - length, ".%03d", millis);
        m_timestamp = text;
    }

    LoggingEventData::~LoggingEventData() = default;

    const char* LoggingEventData::GetCategoryName() { return m_category.c_str(); }
    int LoggingEventData::GetPriority() { return m_priority; }
    const char* LoggingEventData::GetPriorityName() { return SystemInternal::PriorityName(m_priority); }
    const char* LoggingEventData::GetLogMessage() { return m_message.c_str(); }
    // No nested diagnostic context is kept, so this is always an empty string.
    const char* LoggingEventData::GetNDC() { return ""; }
    const char* LoggingEventData::GetThreadName() { return m_threadName.c_str(); }
    const char* LoggingEventData::GetTimestamp() { return m_timestamp.c_str(); }
} // namespace Ostrel
