#ifndef OSTREL_UPDATE_REPORTER_H
#define OSTREL_UPDATE_REPORTER_H

// Where an update's messages and progress go: the callbacks the program set, or the console.

#include <cstdint>
#include <string>

#include "OstrelUpdate.h"

namespace OstrelUpdate
{
    /** The callbacks, set by SetProgressCallback and SetMessageCallback. */
    UpdatorProgressCallback ProgressCallback();
    UpdatorMessageCallback MessageCallback();

    class Reporter
    {
      public:
        /** @param console Whether messages go to the console when no message callback is set. */
        explicit Reporter(bool console) : m_console(console) {}

        void Message(const std::string& text) const;
        /** A message about what went wrong (the console's standard error). */
        void Error(const std::string& text) const;

        /** Reports progress; false when the callback asks to cancel. */
        bool Progress(const char* stage, uint32_t percent, uint64_t done = 0, uint64_t total = 0) const;

      private:
        bool m_console;
    };
} // namespace OstrelUpdate

#endif
