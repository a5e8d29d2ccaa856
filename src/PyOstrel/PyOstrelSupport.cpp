/*
 * Turns failures of SDK calls and of the binding into Python's OstrelException, ties the lifetimes
 * of Python objects and SDK objects to each other, and converts between Python str or bytes and
 * the SDK's gcstring. CreateOstrelException must run first; RaiseOstrelException and
 * RaiseCurrentException use the class it stores. RaiseCurrentException rethrows the exception in
 * flight and then does one of two things: it leaves a pending Python error in place, or it maps
 * the exception to an SDK code and raises it through RaiseOstrelException. HoldPythonObject and
 * KeepInPythonObject link lifetimes in opposite directions. The first puts a Python reference
 * inside a shared_ptr whose last copy can go on any thread. The second stores a shared_ptr in a
 * capsule attribute, so it lasts as long as the Python object.
 */
#include "PyOstrelSupport.h"

#include <cxxabi.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace PyOstrel
{
    const char* const BuildDate = __DATE__;
    const char* const BuildTime = __TIME__;

    namespace
    {
        // Created once at import and never released: the translation of every wrapper
        // refers to it.
        PyObject* ostrelExceptionClass = nullptr;

        // Returns a new str, or null with a Python error set. A null text gives an empty str, so
        // the attributes are always str even when the SDK gave no text.
        PyObject* DecodeForMessage(const char* text)
        {
            // An SDK text that is not valid UTF-8 must not turn the SDK failure into a
            // decoding error, so undecodable bytes are replaced.
            if (!text)
                return PyUnicode_FromString("");
            return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace");
        }

        /** Sets an attribute where the value could be made; a failure to set it is not reported. */
        void SetAttribute(PyObject* object, const char* name, PyObject* value)
        {
            if (value)
                PyObject_SetAttrString(object, name, value);
            // Runs in both cases. A null value comes from a failed conversion whose error is still
            // pending, and a failed setattr leaves one too. Clearing it keeps either error from
            // replacing the exception about to be raised.
            PyErr_Clear();
        }
    } // namespace

    bool CreateOstrelException(PyObject* moduleDict)
    {
        // When the class already exists, it is only added to the given dictionary, so every
        // dictionary gets the same class object.
        if (ostrelExceptionClass)
        {
            return PyDict_SetItemString(moduleDict, "OstrelException", ostrelExceptionClass) == 0;
        }
        // This dict becomes the class namespace, so errorcode is 0 and the texts are empty until
        // the first failure.
        PyObject* attributes = Py_BuildValue("{s:i,s:s,s:s}", "errorcode", 0, "message", "", "fullmessage", "");
        if (!attributes)
            return false;
        ostrelExceptionClass = PyErr_NewExceptionWithDoc(
            "_PyOstrel.OstrelException",
            "Exception class for the PyOstrel module. This class has these attributes: message, errorcode, fullmessage",
            PyExc_Exception,
            attributes);
        // The new class does not take this reference over, so it is dropped whether or not
        // creation succeeded.
        Py_DECREF(attributes);
        if (!ostrelExceptionClass)
            return false;
        return PyDict_SetItemString(moduleDict, "OstrelException", ostrelExceptionClass) == 0;
    }

    void RaiseOstrelException(const Ostrel::Exception& e)
    {
        // Any of these three conversions may give null. SetAttribute skips a null value, and the
        // Py_XDECREF calls at the end accept null.
        PyObject* errorcode = PyLong_FromLong(static_cast<long>(e.GetError()));
        PyObject* message = DecodeForMessage(e.GetErrorMessage());
        PyObject* fullmessage = DecodeForMessage(e.GetFullErrorMessage());
        // The class attributes describe the latest failure of any thread; the raised instance
        // carries the same three of its own, so that a handler reads the failure it caught even
        // when another thread has failed since.
        SetAttribute(ostrelExceptionClass, "errorcode", errorcode);
        SetAttribute(ostrelExceptionClass, "message", message);
        SetAttribute(ostrelExceptionClass, "fullmessage", fullmessage);
        PyObject* text = DecodeForMessage(e.what());
        // The what() text is the single constructor argument, so str() of the caught exception
        // gives that text.
        PyObject* instance = text ? PyObject_CallOneArg(ostrelExceptionClass, text) : nullptr;
        Py_XDECREF(text);
        if (!instance)
        {
            PyErr_Clear();
            // When the instance cannot be made, a fixed text is raised instead; the class
            // attributes still hold this failure's values.
            PyErr_SetString(ostrelExceptionClass, "Ostrel: error");
        }
        else
        {
            SetAttribute(instance, "errorcode", errorcode);
            SetAttribute(instance, "message", message);
            SetAttribute(instance, "fullmessage", fullmessage);
            PyErr_SetObject(ostrelExceptionClass, instance);
            // PyErr_SetObject takes its own reference to instance, so this one is dropped.
            Py_DECREF(instance);
        }
        Py_XDECREF(errorcode);
        Py_XDECREF(message);
        Py_XDECREF(fullmessage);
    }

    // The checking function is registered with a null context, which it ignores.
    SignalInterruptible::SignalInterruptible() : m_interruption(&SignalHandlerRaised, nullptr)
    {
    }

    bool SignalInterruptible::SignalHandlerRaised(void*)
    {
        // PyGILState_Ensure works whether or not this thread already holds the lock, so the SDK
        // can call this from its waiting thread. A nonzero result means a handler raised, and its
        // exception stays pending.
        PyGILState_STATE state = PyGILState_Ensure();
        const bool raised = PyErr_CheckSignals() != 0;
        PyGILState_Release(state);
        return raised;
    }

    void RaiseCurrentException(const char* funcName, int line)
    {
        Ostrel::Error code = Ostrel::OSTREL_ERR_ERROR;
        std::string text;
        if (PyErr_Occurred())
        {
            // A Python exception raised during the SDK call ended it: that is what the caller
            // gets. A thread being cancelled still unwinds.
            try
            {
                // A bare throw rethrows the exception being handled, which is why this must be
                // called inside a catch block. This inner rethrow exists only so that thread
                // cancellation can pass through; any other exception is dropped in favour of the
                // pending Python error.
                throw;
            }
            catch (abi::__forced_unwind&)
            {
                throw;
            }
            catch (...)
            {
                return;
            }
        }
        try
        {
            throw;
        }
        catch (const Ostrel::Exception& e)
        {
            RaiseOstrelException(e);
            return;
        }
        catch (abi::__forced_unwind&)
        {
            throw;
        }
        catch (const std::bad_alloc& e)
        {
            code = Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION;
            text = std::string("BadAllocException Out of memory (") + e.what() + ")";
        }
        catch (const std::length_error& e)
        {
            // A length_error comes from a container asked to grow past its maximum size, so it is
            // reported like an allocation failure.
            code = Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION;
            text = std::string("BadAllocException Out of memory (") + e.what() + ")";
        }
        catch (const std::out_of_range& e)
        {
            code = Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE;
            text = e.what();
        }
        catch (const std::invalid_argument& e)
        {
            code = Ostrel::OSTREL_ERR_INVALID_PARAMETER;
            text = e.what();
        }
        catch (const std::exception& e)
        {
            // Other standard exceptions keep the OSTREL_ERR_ERROR code set at the top.
            text = std::string("native exception: ") + e.what();
        }
        catch (...)
        {
            text = "native exception of an unknown type";
        }
        RaiseOstrelException(Ostrel::Exception(line, "PyOstrel_wrap", funcName, BuildDate, BuildTime, text.c_str(), code));
    }

    namespace
    {
        // Holds one strong reference for its whole life. Copying is deleted, so sharing goes only
        // through the shared_ptr, and the reference is dropped exactly once.
        class PythonReference
        {
          public:
            explicit PythonReference(PyObject* object) : m_object(object)
            {
                PyGILState_STATE state = PyGILState_Ensure();
                Py_XINCREF(m_object);
                PyGILState_Release(state);
            }
            ~PythonReference()
            {
                // A null object took nothing, so nothing is dropped and the lock is not taken.
                if (!m_object)
                    return;
                PyGILState_STATE state = PyGILState_Ensure();
                Py_DECREF(m_object);
                PyGILState_Release(state);
            }
            PythonReference(const PythonReference&) = delete;
            PythonReference& operator=(const PythonReference&) = delete;

          private:
            PyObject* m_object;
        };

        // PyCapsule_GetPointer checks this name, so the destructor only gets pointers that
        // KeepInPythonObject made.
        const char* const keptName = "PyOstrel.kept";

        void ReleaseKept(PyObject* capsule)
        {
            // Runs when the capsule goes, either because the attribute was replaced or because the
            // object was freed. Deleting this heap copy lets the SDK object go if it was the last
            // one.
            delete static_cast<std::shared_ptr<void>*>(PyCapsule_GetPointer(capsule, keptName));
        }
    } // namespace

    std::shared_ptr<void> HoldPythonObject(PyObject* object)
    {
        return std::make_shared<PythonReference>(object);
    }

    bool KeepInPythonObject(PyObject* object, std::shared_ptr<void> keep)
    {
        // Having nothing to keep, or no instance dict to keep it in, counts as success.
        if (!keep || _PyObject_GetDictPtr(object) == nullptr)
            return true;
        // The shared_ptr copy goes on the heap because a capsule holds only a raw pointer.
        auto* held = new std::shared_ptr<void>(std::move(keep));
        PyObject* capsule = PyCapsule_New(held, keptName, ReleaseKept);
        if (!capsule)
        {
            // No capsule means no destructor will ever run for held, so it is freed here.
            delete held;
            return false;
        }
        // Setting _kept again replaces the earlier capsule and drops the reference to it.
        const int failed = PyObject_SetAttrString(object, "_kept", capsule);
        Py_DECREF(capsule);
        return failed == 0;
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
            // Bytes are used as they are, with no encoding; b"abc\0def" gives "abc".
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
        // Strict decoding makes a gcstring that is not valid UTF-8 return null with
        // UnicodeDecodeError, instead of a str with replaced characters.
        return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "strict");
    }

    PyObject* FromGcStringVector(const Ostrel::GenICam::gcstring_vector& values)
    {
        // The list starts with null slots. PyList_SET_ITEM fills each slot once and takes over the
        // item's reference.
        PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
        if (!list)
            return nullptr;
        for (size_t i = 0; i < values.size(); ++i)
        {
            PyObject* item = FromGcString(values.at(i));
            if (!item)
            {
                // Dropping the list frees the items already set; list deallocation skips the slots
                // that are still null.
                Py_DECREF(list);
                return nullptr;
            }
            PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
        }
        return list;
    }
} // namespace PyOstrel
