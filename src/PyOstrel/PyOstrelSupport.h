#ifndef PYOSTREL_SUPPORT_H
#define PYOSTREL_SUPPORT_H

// Hand-written support of the PyOstrel wrapper: the exception class and the conversions of
// the SDK's string type. Kept out of the generated wrapper so that changing it does not
// regenerate the wrapper.

#include <Python.h>

#include <memory>

#include "OstrelException.h"
#include "WaitInterruption.h"
#include "OstrelGenApi/GCString.h"

namespace PyOstrel
{
    /**
     * When the module was built (the compiler's __DATE__ and __TIME__), for the origin of the
     * failures the binding detects itself. Kept in one small source file: a time stamp in the
     * generated wrapper would make every compile of it a cache miss.
     */
    extern const char* const BuildDate;
    extern const char* const BuildTime;

    /**
     * Raises the exception being handled (call it inside a catch block) as OstrelException.
     * When a Python exception is already pending (a signal handler raised during a wait of
     * the SDK, which then ended), that exception is the cause and stays as it is.
     * An SDK exception keeps its code and texts. A standard exception that escaped the SDK
     * or the binding gets the SDK code that matches it: an allocation failure (std::bad_alloc,
     * std::length_error) OSTREL_ERR_GENICAM_BAD_ALLOCATION, a range error
     * OSTREL_ERR_GENICAM_OUT_OF_RANGE, an invalid argument OSTREL_ERR_INVALID_PARAMETER,
     * anything else OSTREL_ERR_ERROR; its origin is the wrapper source at the flat function
     * and line given. Needs the interpreter lock. A thread being cancelled is not stopped
     * here: that unwinding goes on.
     *
     * @param funcName The flat function the exception reached.
     * @param line     The wrapper's source line.
     */
    void RaiseCurrentException(const char* funcName, int line);

    /**
     * A reference to a Python object that the SDK can hold like any of its own: taken now
     * and dropped, with the interpreter lock, when the last copy goes, from whichever thread
     * that happens on. Callable with or without the lock.
     *
     * @param object The object; null gives a reference to nothing.
     */
    std::shared_ptr<void> HoldPythonObject(PyObject* object);

    /**
     * Lets a Python object keep an SDK object alive (the object stays while the Python object
     * lives). Nothing is done for an empty reference or for a bare pointer object, which has
     * no place for it. Needs the interpreter lock; false with a Python error set on failure.
     */
    bool KeepInPythonObject(PyObject* object, std::shared_ptr<void> keep);

    /**
     * While it lives, the SDK's long waits on this thread run Python's signal handlers about
     * every 50 ms (Python runs them on the main thread only); a handler that raises
     * (KeyboardInterrupt on Ctrl-C) ends the wait, and its exception stays pending for the
     * wrapper to raise. Make it with the interpreter lock held, before the lock is released
     * around the SDK call.
     */
    class SignalInterruptible
    {
      public:
        SignalInterruptible();

      private:
        static bool SignalHandlerRaised(void* context);
        Ostrel::WaitInterruption m_interruption;
    };

    /** Creates OstrelException and adds it to the module dictionary; false with a Python error set on failure. */
    bool CreateOstrelException(PyObject* moduleDict);

    /**
     * Sets errorcode, message and fullmessage on the OstrelException class and raises it
     * with the exception's what() text, the raised instance carrying the same three
     * attributes. Needs the interpreter lock.
     */
    void RaiseOstrelException(const Ostrel::Exception& e);

    /**
     * Converts a str (UTF-8) or bytes (up to its first NUL) into a gcstring. Any other
     * object sets ValueError "Input not of type str."; a str that UTF-8 cannot encode keeps
     * the UnicodeEncodeError. Returns false with the Python error set.
     */
    bool ToGcString(PyObject* obj, Ostrel::GenICam::gcstring& out);

    /** True when obj is a str (what overload selection admits for a gcstring). */
    bool IsGcStringCandidate(PyObject* obj);

    /** A str from the gcstring's bytes up to the first NUL, decoded strictly as UTF-8. */
    PyObject* FromGcString(const Ostrel::GenICam::gcstring& value);

    /** A new list of str from a string vector (strict UTF-8 as for single strings). */
    PyObject* FromGcStringVector(const Ostrel::GenICam::gcstring_vector& values);
} // namespace PyOstrel

/**
 * An Ostrel::Exception for a failure the binding detects itself. Its origin is the interface
 * file named (as "SWIG/<InterfaceFile>"), the function, this source line and the module's
 * build date and time; throw it from code that runs without the interpreter lock, or pass it
 * to RaiseOstrelException where the lock is held.
 *
 * @param InterfaceFile The interface file's name without extension, as a bare word.
 * @param funcName      The function that detected the failure.
 * @param code          The Ostrel::Error code.
 * @param message       What went wrong and, where it helps, what to do instead.
 */
#define PYOSTREL_ERROR(InterfaceFile, funcName, code, message) \
    ::Ostrel::Exception(__LINE__, "SWIG/" #InterfaceFile, (funcName), ::PyOstrel::BuildDate, ::PyOstrel::BuildTime, (message), (code))

#endif
