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

    /**
     * The same for an override the SDK called from a thread of its own, where no Python caller
     * would ever see the error: it is reported first as Python reports unraisable exceptions
     * (sys.unraisablehook, with its traceback, naming the object whose method raised), then
     * cleared. Needs the interpreter lock.
     */
    std::string ReportCallbackError(const char* method, PyObject* self);
} // namespace PyOstrel

#endif
