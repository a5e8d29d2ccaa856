#ifndef PYOSTREL_DIRECTORERRORS_H
#define PYOSTREL_DIRECTORERRORS_H

// The text of a director method error: what a Python override raised, as the SDK's caller
// sees it. Kept out of the generated wrapper so that every director class shares one.

#include <Python.h>

#include <string>

namespace PyOstrel
{
    /**
     * Fetches and clears the pending Python error and composes "In method '<method>': <type
     * name>: <str(value)>" (without ": <value>" when the exception has none). Needs the
     * interpreter lock.
     */
    std::string TakeDirectorErrorText(const char* method);
} // namespace PyOstrel

#endif
