#ifndef OSTREL_UPDATE_H
#define OSTREL_UPDATE_H

// The Ostrel firmware updater (libOstrelUpdate.so.4): writes an Ostrel firmware file into a
// camera through the camera's file access features, in chunks, with progress reports; the
// camera checks the file before it takes it; then the camera restarts and the updater checks
// that it runs the new version.
//
// Command line (the same for all three entry points):
//
//   ostrel-update --serial SERIAL --file FIRMWARE [--check] [--no-reset] [--timeout SECONDS] [--help]
//
//   --serial SERIAL      the camera, by serial number (--device-id ID picks it by device ID)
//   --file FIRMWARE      the Ostrel firmware file (.osfw) to install
//   --check              check the file against the camera only; write nothing
//   --no-reset           write and check the firmware, but leave the restart to the program
//                        (the camera runs the new firmware after its next DeviceReset)
//   --timeout SECONDS    how long to wait for the camera to come back after the restart (10)
//   --help               print this text and do nothing else
//
// A first item that does not start with "-" is the program's name, as on a real command line,
// and is skipped. Results: 0 done; 1 the command line is wrong; 2 no such camera; 3 the file is
// not a good firmware file for the camera; 4 the camera refused the file or failed; 5 cancelled
// (by the progress callback or by an interruption of the waiting thread); 6 the camera did not
// come back with the new version.

#include <cstdint>
#include <string>
#include <vector>

#if defined(SWIG)
#define OSTREL_UPDATE_API
#else
#define OSTREL_UPDATE_API __attribute__((visibility("default")))
#endif

namespace OstrelUpdate
{
    /**
     * @brief Told how an update goes: the stage ("Checking", "Writing", "Restarting",
     * "Verifying"), the percentage of the stage done, and the bytes written so far and in all
     * (both 0 outside the writing stage). A result other than 0 cancels the update; the camera
     * keeps its firmware.
     */
    typedef int32_t (*UpdatorProgressCallback)(const char* stage, uint32_t percent, int32_t done, int32_t total);

    /**
     * @brief Told each message of an update, one line of text without its line end. Its result
     * is not used.
     */
    typedef int32_t (*UpdatorMessageCallback)(const char* message);

    /**
     * @brief Updates a camera's firmware from a command line.
     *
     * Messages go to the message callback when one is set, else to the standard output (errors
     * to the standard error).
     *
     * @param argc The number of items in argv.
     * @param argv The command line: argc zero-terminated texts (see the header's comment).
     * @return 0 when done, else the code of what went wrong (see the header's comment).
     */
    OSTREL_UPDATE_API int UpdateFirmwareConsole(int argc, char** argv);

    /**
     * @brief Updates a camera's firmware from a command line given as one text.
     *
     * The text is split into items at blanks; double quotes keep blanks inside an item. Messages
     * go to the message callback only.
     *
     * @param args The command line.
     * @return 0 when done, else the code of what went wrong.
     */
    OSTREL_UPDATE_API int UpdateFirmwareGUI(std::string args);

    /**
     * @brief Updates a camera's firmware from a command line given as a list of items.
     *
     * Messages go to the message callback when one is set, else to the standard output.
     *
     * @param args The command line.
     * @return 0 when done, else the code of what went wrong.
     */
    OSTREL_UPDATE_API int UpdateFirmware(std::vector<std::string> args);

    /**
     * @brief Sets the function told about progress; null tells none.
     *
     * @param progressCallbackFunction The function; it must stay valid while updates run.
     */
    OSTREL_UPDATE_API void SetProgressCallback(UpdatorProgressCallback progressCallbackFunction);

    /**
     * @brief Sets the function told each message; null sends messages to the console again.
     *
     * @param messageCallbackFunction The function; it must stay valid while updates run.
     */
    OSTREL_UPDATE_API void SetMessageCallback(UpdatorMessageCallback messageCallbackFunction);
} // namespace OstrelUpdate

#endif
