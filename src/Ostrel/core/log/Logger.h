#ifndef OSTREL_CORE_LOG_LOGGER_H
#define OSTREL_CORE_LOG_LOGGER_H

// The SDK's one logger. Every area logs through it; records at or above the system's level go
// to whatever receives them (the logging event handlers, which the events area attaches as
// the logger's sink), on the thread that logged.
//
// A record is never handed to a receiver while its thread holds a lock of the SDK: a receiver
// may call the SDK (a Python handler that reads the camera's node map), and would wait for
// that lock forever. Code that logs while it holds a lock marks the lock's scope with a
// RecordsHeld object: records logged on the thread meanwhile wait, in order, and go out when
// the thread's outermost RecordsHeld ends, after the lock was released.

#include <string>

#include "LoggingEventData.h"

namespace Ostrel
{
    namespace Core
    {
        namespace Log
        {
            /** The SDK's components, as records name them. */
            extern const char* const kSystem;
            extern const char* const kCamera;
            extern const char* const kStream;
            extern const char* const kEvents;
            extern const char* const kGenApi;

            /** Receives every record that passes the level; must not throw. */
            typedef void (*Sink)(const LoggingEventDataPtr& record);

            /**
             * Attaches the receiver of records and says whether it has anyone to give them to;
             * records are made only while it has.
             */
            void SetSink(Sink sink, bool listening);

            /** Whether a record of this priority would reach a receiver now; cheap. */
            bool Wanted(int priority);

            /** Logs a record; does nothing when nobody would receive it. */
            void Write(int priority, const char* category, const std::string& message);

            /** The system's level: records above it (less severe) are dropped. */
            void SetLevel(int level);
            int Level();

            /** The name of a priority ("ERROR", "DEBUG", ...). */
            const char* PriorityName(int priority);

            /**
             * Marks a scope in which the thread holds a lock of the SDK: records logged on the
             * thread wait for the end of its outermost such scope. Declare it before the lock
             * it covers, so that it ends after the lock is released.
             */
            class RecordsHeld
            {
              public:
                RecordsHeld();
                ~RecordsHeld();
                RecordsHeld(const RecordsHeld&) = delete;
                RecordsHeld& operator=(const RecordsHeld&) = delete;
            };
        } // namespace Log
    } // namespace Core
} // namespace Ostrel

#endif
