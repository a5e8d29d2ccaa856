// The library's entry points: three ways to give the command line.

#include "OstrelUpdate.h"

#include "Updater.h"

namespace OstrelUpdate
{
    int UpdateFirmwareConsole(int argc, char** argv)
    {
        std::vector<std::string> items;
        for (int i = 0; i < argc && argv != nullptr; ++i)
            items.emplace_back(argv[i] != nullptr ? argv[i] : "");
        return RunCommandLine(items, Reporter(true));
    }

    int UpdateFirmwareGUI(std::string args)
    {
        return RunCommandLine(SplitCommandText(args), Reporter(false));
    }

    int UpdateFirmware(std::vector<std::string> args)
    {
        return RunCommandLine(args, Reporter(true));
    }
} // namespace OstrelUpdate
