#ifndef OSTREL_EVENTS_HANDLERKIND_H
#define OSTREL_EVENTS_HANDLERKIND_H

// What a registration of a handler is for. One type for every owner (camera, interface,
// system, log), so that a registration can never be read with another owner's numbering.

namespace Ostrel
{
    namespace EventInternal
    {
        enum class HandlerKind
        {
            Image,            // a stream's images, one at a time
            ImageList,        // a stream's images, as lists
            DeviceEvent,      // a camera's device events, all or one by name
            DeviceArrival,    // cameras arriving on an interface
            DeviceRemoval,    // cameras going away
            InterfaceArrival, // interfaces arriving
            InterfaceRemoval, // interfaces going away
            Log,              // the SDK's log records
        };
    } // namespace EventInternal
} // namespace Ostrel

#endif
