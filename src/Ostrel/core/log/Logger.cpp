#include "core/log/Logger.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <vector>

#include "OstrelDefs.h"

namespace Ostrel
{
    namespace Core
    {
        namespace Log
        {
            const char* const kSystem = "Ostrel.System";
            const char* const kCamera = "Ostrel.Camera";
            const char* const kStream = "Ostrel.Stream";
            const char* const kEvents = "Ostrel.Events";
            const char* const kGenApi = "Ostrel.GenApi";

            namespace
            {
                std::atomic<Sink> g_sink{nullptr};
                std::atomic<bool> g_listening{false};
                std::atomic<int> g_level{OSTREL_LOG_LEVEL_ERROR};

                /** What this thread holds back while it holds a lock of the SDK. */
                struct HeldRecords
                {
                    int depth = 0;
                    std::vector<LoggingEventDataPtr> records;
                };
                thread_local HeldRecords t_held;

                std::string ThreadName()
                {
                    char name[32] = {0};
                    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
                        return std::string();
                    return name;
                }

                void Hand(const LoggingEventDataPtr& record)
                {
                    if (Sink sink = g_sink.load())
                        sink(record);
                }
            } // namespace

            void SetSink(Sink sink, bool listening)
            {
                g_sink.store(sink);
                g_listening.store(listening && sink != nullptr);
            }

            bool Wanted(int priority)
            {
                const int level = g_level.load(std::memory_order_relaxed);
                return g_listening.load(std::memory_order_relaxed) && level != OSTREL_LOG_LEVEL_OFF && priority <= level;
            }

            void Write(int priority, const char* category, const std::string& message)
            {
                if (!Wanted(priority))
                    return;
                LoggingEventDataPtr record(std::make_shared<LoggingEventData>(category, priority, message, ThreadName()));
                if (t_held.depth > 0)
                {
                    t_held.records.push_back(std::move(record));
                    return;
                }
                Hand(record);
            }

            void SetLevel(int level)
            {
                g_level.store(level);
            }

            int Level()
            {
                return g_level.load();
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
                for (const auto& entry : kNames)
                    if (priority <= entry.level)
                        return entry.name;
                return "NOTSET";
            }

            RecordsHeld::RecordsHeld()
            {
                ++t_held.depth;
            }

            RecordsHeld::~RecordsHeld()
            {
                if (--t_held.depth > 0 || t_held.records.empty())
                    return;
                // Receivers may log in turn, and those records go out at once: the thread holds
                // nothing now. Taken out first, so that a receiver that holds a lock of its own
                // (and so this scope again) starts from an empty list.
                std::vector<LoggingEventDataPtr> records;
                records.swap(t_held.records);
                for (const LoggingEventDataPtr& record : records)
                    Hand(record);
            }
        } // namespace Log
    } // namespace Core
} // namespace Ostrel
