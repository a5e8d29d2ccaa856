#ifndef OSTREL_SYSTEMTYPES_H
#define OSTREL_SYSTEMTYPES_H

#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /** The version of the SDK library loaded at run time (System::GetLibraryVersion). */
    struct OSTREL_API LibraryVersion
    {
        /** A version 0.0.0.0. */
        LibraryVersion() : major(0), minor(0), type(0), build(0) {}

        /** Major version: changes break programs written for an older one. */
        unsigned int major;
        /** Minor version: additions that keep older programs working. */
        unsigned int minor;
        /** Release type of the build (0 for a release). */
        unsigned int type;
        /** Build number. */
        unsigned int build;
    };

    /** One device's answer to an action command (System::SendActionCommand). */
    struct OSTREL_API ActionCommandResult
    {
        /** An empty result: address 0, status OK. */
        ActionCommandResult() : DeviceAddress(0), Status(OSTREL_ACTION_COMMAND_STATUS_OK) {}

        /** The IPv4 address of the device that answered, in host byte order. */
        unsigned int DeviceAddress;
        /** What the device reported. */
        ActionCommandStatus Status;
    };
} // namespace Ostrel

#endif
