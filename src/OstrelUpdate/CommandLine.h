#ifndef OSTREL_UPDATE_COMMANDLINE_H
#define OSTREL_UPDATE_COMMANDLINE_H

// The updater's command line: what it asks for, how it is read, and its help text.

#include <string>
#include <vector>

namespace OstrelUpdate
{
    struct UpdateRequest
    {
        std::string serial;
        std::string deviceId;
        std::string file;
        bool checkOnly = false;
        bool reset = true;
        bool help = false;
        double timeoutSeconds = 10.0;
    };

    /** The help text, one line per entry. */
    const std::vector<std::string>& UsageLines();

    /**
     * Reads a command line; a first item that does not start with "-" is the program's name.
     * False with what is wrong when the line is not one the updater understands.
     */
    bool ParseCommandLine(const std::vector<std::string>& items, UpdateRequest& request, std::string& error);

    /** Splits a command line given as one text at blanks; double quotes keep blanks in an item. */
    std::vector<std::string> SplitCommandText(const std::string& text);
} // namespace OstrelUpdate

#endif
