#include "PyOstrelSupport.h"

#include <cstring>

namespace PyOstrel
{
    const char* const BuildDate = __DATE__;
    const char* const BuildTime = __TIME__;

    namespace
    {
        // Created once at import and never released: the translation of every wrapper
        // refers to it.
        PyObject* ostrelExceptionClass = nullptr;

        PyObject* DecodeForMessage(const char* text)
        {
            // An SDK text that is not valid UTF-8 must not turn the SDK failure into a
            // decoding error, so undecodable bytes are replaced.
            if (!text)
                return PyUnicode_FromString("");
            return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace");
        }

        void SetClassAttribute(const char* name, PyObject* value)
        {
            if (value)
            {
                PyObject_SetAttrString(ostrelExceptionClass, name, value);
                Py_DECREF(value);
            }
            PyErr_Clear();
        }
    } // namespace

    bool CreateOstrelException(PyObject* moduleDict)
    {
        if (ostrelExceptionClass)
        {
            return PyDict_SetItemString(moduleDict, "OstrelException", ostrelExceptionClass) == 0;
        }
        PyObject* attributes = Py_BuildValue("{s:i,s:s,s:s}", "errorcode", 0, "message", "", "fullmessage", "");
        if (!attributes)
            return false;
        ostrelExceptionClass = PyErr_NewExceptionWithDoc(
            "_PyOstrel.OstrelException",
            "Exception class for the PyOstrel module. This class has these attributes: message, errorcode, fullmessage",
            PyExc_Exception,
            attributes);
        Py_DECREF(attributes);
        if (!ostrelExceptionClass)
            return false;
        return PyDict_SetItemString(moduleDict, "OstrelException", ostrelExceptionClass) == 0;
    }

    void RaiseOstrelException(const Ostrel::Exception& e)
    {
        SetClassAttribute("errorcode", PyLong_FromLong(static_cast<long>(e.GetError())));
        SetClassAttribute("message", DecodeForMessage(e.GetErrorMessage()));
        SetClassAttribute("fullmessage", DecodeForMessage(e.GetFullErrorMessage()));
        PyObject* text = DecodeForMessage(e.what());
        if (!text)
        {
            PyErr_Clear();
            PyErr_SetString(ostrelExceptionClass, "Ostrel: error");
            return;
        }
        PyErr_SetObject(ostrelExceptionClass, text);
        Py_DECREF(text);
    }

    bool ToGcString(PyObject* obj, Ostrel::GenICam::gcstring& out)
    {
        if (PyUnicode_Check(obj))
        {
            PyObject* encoded = PyUnicode_AsUTF8String(obj);
            if (!encoded)
                return false;
            // The SDK string is NUL-terminated text; like bytes, it ends at the first NUL.
            out.assign(PyBytes_AS_STRING(encoded));
            Py_DECREF(encoded);
            return true;
        }
        if (PyBytes_Check(obj))
        {
            out.assign(PyBytes_AS_STRING(obj));
            return true;
        }
        PyErr_SetString(PyExc_ValueError, "Input not of type str.");
        return false;
    }

    bool IsGcStringCandidate(PyObject* obj)
    {
        return PyUnicode_Check(obj);
    }

    PyObject* FromGcString(const Ostrel::GenICam::gcstring& value)
    {
        const char* text = value.c_str();
        return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "strict");
    }

    PyObject* FromGcStringVector(const Ostrel::GenICam::gcstring_vector& values)
    {
        PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
        if (!list)
            return nullptr;
        for (size_t i = 0; i < values.size(); ++i)
        {
            PyObject* item = FromGcString(values.at(i));
            if (!item)
            {
                Py_DECREF(list);
                return nullptr;
            }
            PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
        }
        return list;
    }
} // namespace PyOstrel
