#ifndef OSTREL_UPDATE_UPDATER_H
#define OSTREL_UPDATE_UPDATER_H

#include "CommandLine.h"
#include "Reporter.h"

namespace OstrelUpdate
{
    /** The results of an update (the command line's documented codes). */
    enum Result
    {
        kDone = 0,
        kBadCommandLine = 1,
        kNoCamera = 2,
        kBadFile = 3,
        kCameraFailed = 4,
        kCancelled = 5,
        kNotBack = 6,
    };

    /** Runs an update as the command line asks, telling the reporter how it goes. */
    int RunCommandLine(const std::vector<std::string>& items, const Reporter& report);
} // namespace OstrelUpdate

#endif
