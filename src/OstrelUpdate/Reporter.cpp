/*
 * Holds the message and progress callbacks a program sets, and sends an update's messages and
 * progress to them. Messages go to the console instead when no message callback is set and the
 * Reporter was made for the console.
 */
#include "Reporter.h"

#include <atomic>
#include <cstdio>
#include <limits>

namespace OstrelUpdate
{
    namespace
    {
        // The pointers are atomic so that a callback can be set on one thread while an update
        // reads it on another.
        std::atomic<UpdatorProgressCallback> g_progress{nullptr};
        std::atomic<UpdatorMessageCallback> g_message{nullptr};

        // The callback takes 32-bit counts; e.g. 3000000000 bytes is reported as 2147483647.
        int32_t Clamp(uint64_t value)
        {
            return value > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(value);
        }
    } // namespace

    void SetProgressCallback(UpdatorProgressCallback progressCallbackFunction)
    {
        g_progress.store(progressCallbackFunction);
    }

    void SetMessageCallback(UpdatorMessageCallback messageCallbackFunction)
    {
        g_message.store(messageCallbackFunction);
    }

    UpdatorProgressCallback ProgressCallback()
    {
        return g_progress.load();
    }

    UpdatorMessageCallback MessageCallback()
    {
        return g_message.load();
    }

    void Reporter::Message(const std::string& text) const
    {
        if (UpdatorMessageCallback callback = MessageCallback())
            callback(text.c_str());
        else if (m_console)
            std::printf("%s\n", text.c_str()), std::fflush(stdout);
    }

    void Reporter::Error(const std::string& text) const
    {
        if (UpdatorMessageCallback callback = MessageCallback())
            callback(text.c_str());
        else if (m_console)
            std::fprintf(stderr, "%s\n", text.c_str());
    }

    bool Reporter::Progress(const char* stage, uint32_t percent, uint64_t done, uint64_t total) const
    {
        UpdatorProgressCallback callback = ProgressCallback();
        // Without a callback nothing ever cancels; with one, any non-zero return cancels.
        return callback == nullptr || callback(stage, percent, Clamp(done), Clamp(total)) == 0;
    }
} // namespace OstrelUpdate
