#include "events/LogHandlers.h"

#include <memory>

#include "core/log/Logger.h"
#include "events/Delivery.h"
#include "events/Registry.h"

namespace Ostrel
{
    namespace EventInternal
    {
        namespace
        {
            // Never destroyed: records may be logged while the process exits, and ending the
            // registrations then would call into a language binding that is shutting down.
            Registry& Handlers()
            {
                static std::shared_ptr<Registry>* handlers = new std::shared_ptr<Registry>(Registry::Create("system's log"));
                return **handlers;
            }

            // A handler that makes the SDK log in turn receives those records nested in its
            // callback; past this depth they are dropped, so that a handler logging on every
            // call cannot recurse until the stack runs out.
            constexpr int kMostNestedRecords = 4;
            thread_local int t_nesting = 0;

            void Deliver(const LoggingEventDataPtr& record)
            {
                if (t_nesting >= kMostNestedRecords)
                    return;
                ++t_nesting;
                for (const auto& registration : Handlers().Snapshot(HandlerKind::Log))
                    Delivery::LogRecord(*registration, record);
                --t_nesting;
            }

            void Listen()
            {
                Core::Log::SetSink(&Deliver, Handlers().Has(HandlerKind::Log));
            }
        } // namespace

        void RegisterLogHandler(LoggingEventHandler& handler)
        {
            Handlers().Add(handler, HandlerKind::Log);
            Listen();
        }

        void UnregisterLogHandler(LoggingEventHandler& handler)
        {
            Handlers().Remove(handler);
            Listen();
        }

        void UnregisterAllLogHandlers()
        {
            Handlers().Clear();
            Listen();
        }
    } // namespace EventInternal
} // namespace Ostrel
