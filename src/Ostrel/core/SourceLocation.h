#ifndef OSTREL_CORE_SOURCELOCATION_H
#define OSTREL_CORE_SOURCELOCATION_H

// The place in the SDK's sources that detected a failure. Helpers that throw on behalf of
// their caller take one, so that the full message of an exception names the caller's file,
// line and function instead of the helper's.

#include <string>

#include "OstrelException.h"

namespace Ostrel
{
    struct SourceLocation
    {
        const char* file;
        int line;
        const char* function;
    };

    /** Throws an Ostrel::Exception detected at where. */
    [[noreturn]] void Raise(Error code, const std::string& message, const SourceLocation& where);
} // namespace Ostrel

/** The place where this expression is written. */
#define OSTREL_HERE (::Ostrel::SourceLocation{__FILE__, __LINE__, __func__})

#endif
