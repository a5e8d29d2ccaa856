#include "DirectorErrors.h"

namespace PyOstrel
{
    std::string TakeDirectorErrorText(const char* method)
    {
        std::string text = std::string("In method '") + method + "': ";
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        if (type)
        {
            PyObject* name = PyObject_GetAttrString(type, "__name__");
            const char* nameText = name ? PyUnicode_AsUTF8(name) : nullptr;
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
        PyErr_Clear();
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return text;
    }
} // namespace PyOstrel
