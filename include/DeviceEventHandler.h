#ifndef OSTREL_DEVICEEVENTHANDLER_H
#define OSTREL_DEVICEEVENTHANDLER_H

#include "Interface/IDeviceEventHandler.h"

namespace Ostrel
{
    /**
     * Derive and override OnDeviceEvent; register with a camera, for every device event or for
     * one event by name. Called on the camera's device event thread.
     */
    class OSTREL_API DeviceEventHandler : public IDeviceEventHandler
    {
      public:
        DeviceEventHandler();
        virtual ~DeviceEventHandler();
    };
} // namespace Ostrel

#endif
