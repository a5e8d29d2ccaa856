/*
 * Turns a pending Python exception into the text a director method's failure reports. Both entry
 * points fetch and normalize the error, and Compose builds the message from the type's __name__
 * and str(value). TakeDirectorErrorText discards the exception, while ReportCallbackError puts it
 * back and hands it to Python's unraisable reporting before returning the same text.
 */
#include "DirectorErrors.h"

namespace PyOstrel
{
    namespace
    {
        std::string Compose(const char* method, PyObject* type, PyObject* value)
        {
            std::string text = std::string("In method '") + method + "': ";
            if (type)
            {
                PyObject* name = PyObject_GetAttrString(type, "__name__");
                const char* nameText = name ? PyUnicode_AsUTF8(name) : nullptr;
                // A type without a readable __name__ is reported as "Exception".
                text += nameText ? nameText : "Exception";
                Py_XDECREF(name);
            }
            if (value)
            {
                PyObject* valueText = PyObject_Str(value);
                const char* valueChars = valueText ? PyUnicode_AsUTF8(valueText) : nullptr;
                if (valueChars)
                {
                    text += ": ";
                    text += valueChars;
                }
                Py_XDECREF(valueText);
            }
            // What failed while composing is not the error being reported.
            PyErr_Clear();
            return text;
        }
    } // namespace

    std::string TakeDirectorErrorText(const char* method)
    {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        // Normalizing makes value an exception instance, so that str(value) gives its message.
        PyErr_NormalizeException(&type, &value, &traceback);
        const std::string text = Compose(method, type, value);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return text;
    }

    std::string ReportCallbackError(const char* method, PyObject* self)
    {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        // Attached so that the unraisable report shows where the override raised.
        if (value && traceback)
            PyException_SetTraceback(value, traceback);
        const std::string text = Compose(method, type, value);
        // Restored because PyErr_WriteUnraisable reports the pending error.
        PyErr_Restore(type, value, traceback);
        // Prints "Exception ignored in: <the handler>" and the traceback, or calls the
        // program's sys.unraisablehook; clears the error.
        PyErr_WriteUnraisable(self ? self : Py_None);
        return text;
    }
} // namespace PyOstrel
