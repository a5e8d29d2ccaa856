#ifndef OSTREL_EXCEPTION_H
#define OSTREL_EXCEPTION_H

#include <exception>
#include <string>

#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * The exception every SDK operation throws when it fails. It carries an error code,
     * the bare message and the place in the source where the failure was detected.
     */
    class OSTREL_API Exception : public std::exception
    {
      public:
        /**
         * Creates an exception raised at a place in the SDK's sources.
         *
         * @param line     Source line of the failure.
         * @param fileName Source file of the failure.
         * @param funcName Function in which the failure was detected.
         * @param errMsg   What went wrong.
         * @param errCode  The error code.
         */
        Exception(int line, const char* fileName, const char* funcName, const char* errMsg, Error errCode);

        /**
         * Creates an exception that also records when the code raising it was built.
         *
         * @param line      Source line of the failure.
         * @param fileName  Source file of the failure.
         * @param funcName  Function in which the failure was detected.
         * @param buildDate Build date of that code (the compiler's __DATE__).
         * @param buildTime Build time of that code (the compiler's __TIME__).
         * @param errMsg    What went wrong.
         * @param errCode   The error code.
         */
        Exception(
            int line,
            const char* fileName,
            const char* funcName,
            const char* buildDate,
            const char* buildTime,
            const char* errMsg,
            Error errCode);

        Exception(const Exception&) = default;
        Exception& operator=(const Exception&) = default;
        ~Exception() noexcept override;

        /** The error code of the failure. */
        Error GetError() const;

        /** The bare message: what went wrong, without code or origin. */
        const char* GetErrorMessage() const;

        /** The message with the error code and the place in the source that raised it. */
        const char* GetFullErrorMessage() const;

        /** The message with its error code; the text a caller shows first. */
        const char* what() const noexcept override;

      private:
        void Compose(int line, const char* fileName, const char* funcName, const char* buildDate, const char* buildTime);

        Error m_error;
        std::string m_message;
        std::string m_what;
        std::string m_fullMessage;
    };

    /**
     * The message of the most recent SDK failure on the calling thread, or a null pointer
     * when this thread has seen none.
     */
    OSTREL_API const char* GetErrorMessage();
} // namespace Ostrel

/** Throws an Ostrel::Exception that records the current source position. */
#define OSTREL_THROW(code, message) \
    throw ::Ostrel::Exception(__LINE__, __FILE__, __func__, (message), (code))

#endif
