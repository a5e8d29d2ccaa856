/*
 * Builds the SDK's exceptions and keeps, per thread, the message of the last one made. Each
 * constructor copies the message, then Compose formats a short what() text and a longer text with
 * the source place, and records the message as the thread's last error, which the free
 * GetErrorMessage reads back.
 */
#include "OstrelException.h"

#include "core/SourceLocation.h"

#include <cstring>

namespace Ostrel
{
    namespace
    {
        // The free GetErrorMessage() reports the last failure of the calling thread, so a
        // failure in one thread never changes what another thread reads.
        thread_local std::string lastErrorMessage;
        thread_local bool hasLastError = false;

        const char* OrEmpty(const char* text)
        {
            return text ? text : "";
        }
    } // namespace

    // A null errMsg becomes an empty message, and this form leaves the build stamp out of the full
    // text.
    Exception::Exception(int line, const char* fileName, const char* funcName, const char* errMsg, Error errCode)
        : m_error(errCode), m_message(OrEmpty(errMsg))
    {
        Compose(line, fileName, funcName, nullptr, nullptr);
    }

    Exception::Exception(
        int line,
        const char* fileName,
        const char* funcName,
        const char* buildDate,
        const char* buildTime,
        const char* errMsg,
        Error errCode)
        : m_error(errCode), m_message(OrEmpty(errMsg))
    {
        Compose(line, fileName, funcName, buildDate, buildTime);
    }

    Exception::~Exception() noexcept = default;

    void Exception::Compose(int line, const char* fileName, const char* funcName, const char* buildDate, const char* buildTime)
    {
        // For message "no camera" and code 5, what() is "Ostrel: no camera [5]"; the full text
        // adds " (file, line N, in func)".
        m_what = "Ostrel: " + m_message + " [" + std::to_string(static_cast<int>(m_error)) + "]";
        m_fullMessage = m_what + " (" + OrEmpty(fileName) + ", line " + std::to_string(line) + ", in " + OrEmpty(funcName);
        // The build stamp goes in only when both the date and the time are given.
        if (buildDate && buildTime)
        {
            m_fullMessage += std::string(", built ") + buildDate + " " + buildTime;
        }
        m_fullMessage += ")";
        // Recorded at construction, so an exception that is made but never thrown still sets the
        // thread's last error.
        lastErrorMessage = m_message;
        hasLastError = true;
    }

    Error Exception::GetError() const
    {
        return m_error;
    }

    const char* Exception::GetErrorMessage() const
    {
        return m_message.c_str();
    }

    const char* Exception::GetFullErrorMessage() const
    {
        return m_fullMessage.c_str();
    }

    const char* Exception::what() const noexcept
    {
        return m_what.c_str();
    }

    void Raise(Error code, const std::string& message, const SourceLocation& where)
    {
        throw Exception(where.line, where.file, where.function, message.c_str(), code);
    }

    const char* GetErrorMessage()
    {
        // Null until this thread has made an exception; the returned pointer may be invalidated
        // when the thread makes another one.
        return hasLastError ? lastErrorMessage.c_str() : nullptr;
    }
} // namespace Ostrel
