#ifndef OSTREL_EVENTHANDLER_H
#define OSTREL_EVENTHANDLER_H

#include <cstddef>
#include <memory>

#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
#ifndef SWIG
    namespace EventInternal
    {
        class HandlerLink;
        class Delivery;
    } // namespace EventInternal
#endif

    /**
     * The base of every event handler. A program derives from one of the handler classes
     * (ImageEventHandler, DeviceEventHandler, InterfaceEventHandler, ...), overrides its
     * callback and registers an object with the system, an interface or a camera; the SDK then
     * calls the callback on a thread of its own. The SDK holds no lock of its own while a
     * callback runs, so a callback may call the SDK, including unregistering itself.
     *
     * Unregister a handler before destroying it. One destroyed while registered is not called
     * any more once its destruction reaches EventHandler, which waits there for its callbacks
     * running on other threads; members of a subclass are gone before that point.
     */
    class OSTREL_API EventHandler
    {
      public:
        virtual ~EventHandler();

        /** The kind of events the handler receives (an OSTREL_EVENT_* value). */
        EventType GetEventType() const;

        /**
         * Changes the kind the handler reports. Which events a handler receives follows from
         * its class, not from this value.
         *
         * @param eventType The kind.
         */
        void SetEventType(EventType eventType);

        /**
         * The size in bytes of the payload of the event being handled; 0 outside a callback of
         * this handler.
         */
        size_t GetEventPayloadDataSize() const;

        /**
         * The payload of the event being handled, or a null pointer when it has none or outside
         * a callback of this handler. Valid until the callback returns.
         */
        const void* GetEventPayloadData() const;

      protected:
        /**
         * Creates a handler of kind OSTREL_EVENT_UNKNOWN. EventHandler is a shared base, built
         * by the most derived class, so each handler class sets its kind in its own
         * constructor.
         */
        EventHandler();

      private:
        // A registration refers to the handler object; a copy would not be registered.
        EventHandler(const EventHandler&);
        EventHandler& operator=(const EventHandler&);

#ifndef SWIG
        friend class EventInternal::Delivery;
        std::shared_ptr<EventInternal::HandlerLink> m_link;
#endif
    };
} // namespace Ostrel

#endif
