/*
 * Reads the updater's arguments into an UpdateRequest, splits a single command text into
 * arguments, and holds the help text. ParseCommandLine walks the items once and takes the next
 * item as the value of an option that needs one. It then checks that the request names exactly one
 * camera and a file, unless help was asked for.
 */
#include "CommandLine.h"

#include <cstdlib>

namespace OstrelUpdate
{
    const std::vector<std::string>& UsageLines()
    {
        static const std::vector<std::string> lines = {
            "usage: ostrel-update --serial SERIAL --file FIRMWARE [--check] [--no-reset] [--timeout SECONDS] [--help]",
            "  --serial SERIAL      the camera, by serial number (--device-id ID picks it by device ID)",
            "  --file FIRMWARE      the Ostrel firmware file to install",
            "  --check              check the file against the camera only; write nothing",
            "  --no-reset           write and check the firmware, but do not restart the camera",
            "                       (it runs the new firmware after its next DeviceReset)",
            "  --timeout SECONDS    how long to wait for the camera to come back after the restart (10)",
            "  --help               print this text and do nothing else",
            "results: 0 done, 1 wrong command line, 2 no such camera, 3 not a good firmware file for the",
            "camera, 4 the camera refused the file or failed, 5 cancelled, 6 the camera did not come back",
            "with the new version",
        };
        return lines;
    }

    bool ParseCommandLine(const std::vector<std::string>& items, UpdateRequest& request, std::string& error)
    {
        // An empty first item, or one not starting with '-', is skipped as the program name. E.g.
        // {"ostrel-update", "--check"} starts at 1, while {"--check"} starts at 0.
        size_t i = (!items.empty() && (items[0].empty() || items[0][0] != '-')) ? 1 : 0;
        // The value is the next item whatever it holds, so "--file --check" takes "--check" as the
        // file. i is advanced past the value, and an option that is the last item fails.
        auto value = [&](const std::string& option, std::string& out) {
            if (i + 1 >= items.size())
            {
                error = option + " needs a value";
                return false;
            }
            out = items[++i];
            return true;
        };
        for (; i < items.size(); ++i)
        {
            const std::string& item = items[i];
            std::string text;
            if (item == "--help" || item == "-h")
                request.help = true;
            else if (item == "--check")
                request.checkOnly = true;
            else if (item == "--no-reset")
                request.reset = false;
            else if (item == "--serial")
            {
                if (!value(item, request.serial))
                    return false;
            }
            else if (item == "--device-id")
            {
                if (!value(item, request.deviceId))
                    return false;
            }
            else if (item == "--file")
            {
                if (!value(item, request.file))
                    return false;
            }
            else if (item == "--timeout")
            {
                if (!value(item, text))
                    return false;
                char* end = nullptr;
                const double seconds = std::strtod(text.c_str(), &end);
                // end must reach the terminator, so "5s" is refused. The accepted range is above 0
                // up to 3600, and NaN fails the comparison.
                if (text.empty() || *end != '\0' || !(seconds > 0 && seconds <= 3600))
                {
                    error = "--timeout takes a number of seconds from 0 to 3600, not '" + text + "'";
                    return false;
                }
                request.timeoutSeconds = seconds;
            }
            else
            {
                error = "unknown option '" + item + "'";
                return false;
            }
        }
        // Help skips the checks below, so --help alone is a complete command line.
        if (request.help)
            return true;
        // This is true when both are empty or both are set. An option given twice keeps its last
        // value.
        if (request.serial.empty() == request.deviceId.empty())
        {
            error = "name the camera with --serial or with --device-id (one of them)";
            return false;
        }
        if (request.file.empty())
        {
            error = "name the firmware file with --file";
            return false;
        }
        return true;
    }

    std::vector<std::string> SplitCommandText(const std::string& text)
    {
        std::vector<std::string> items;
        std::string item;
        bool inItem = false, quoted = false;
        // A quote toggles quoting and is not kept, but it does start an item. So "" alone gives an
        // empty item, and ab"c d" gives the one item abc d.
        for (char c : text)
        {
            if (c == '"')
            {
                quoted = !quoted;
                inItem = true;
            }
            else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            {
                if (inItem)
                    items.push_back(item);
                item.clear();
                inItem = false;
            }
            else
            {
                item += c;
                inItem = true;
            }
        }
        if (inItem)
            items.push_back(item);
        return items;
    }
} // namespace OstrelUpdate
