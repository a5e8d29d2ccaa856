// Firmware update: the updater library's five functions as module functions.
//
// UpdateFirmwareConsole takes the command line as a list or tuple of str (UTF-8) or bytes, handed
// to the library as a count and a null-terminated vector of copies, freed after the call.
// UpdateFirmwareGUI takes the whole command line as one str. UpdateFirmware takes the library's
// native string vector, which Python code has no way to make: Python programs use the other two.
// The callbacks are native function addresses given as ints (a ctypes function pointer kept
// alive by the program): the library calls them directly, never through the module.
//
// Every update runs with the interpreter lock released and ends early on Ctrl-C, as the waits
// for images do.

%{
#include "OstrelUpdate.h"
%}

%typemap(in) (int argc, char **argv) (std::vector<std::string> copies, std::vector<char *> vector) {
  if (!PyList_Check($input) && !PyTuple_Check($input)) {
    SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type 'int ARGC, char **ARGV'");
  }
  {
    const Py_ssize_t count = PySequence_Size($input);
    for (Py_ssize_t i = 0; i < count; ++i) {
      PyObject *item = PySequence_GetItem($input, i);
      bool isText = item && (PyUnicode_Check(item) || PyBytes_Check(item));
      if (isText && PyUnicode_Check(item)) {
        Py_ssize_t length = 0;
        const char *text = PyUnicode_AsUTF8AndSize(item, &length);
        isText = text != NULL;
        if (text)
          copies.emplace_back(text, size_t(length));
      } else if (isText) {
        copies.emplace_back(PyBytes_AS_STRING(item), size_t(PyBytes_GET_SIZE(item)));
      }
      Py_XDECREF(item);
      if (!isText) {
        PyErr_Clear();
        SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type 'int ARGC, char **ARGV'");
      }
    }
  }
  for (std::string &copy : copies)
    vector.push_back(&copy[0]);
  vector.push_back(NULL);
  $1 = int(copies.size());
  $2 = vector.data();
}

// The callbacks: an int address, converted as PyLong_AsVoidPtr does (its TypeError for
// anything else, and the library is not called); 0 is a null callback.
%define OSTREL_NATIVE_CALLBACK(Type)
%typemap(in) Type {
  $1 = reinterpret_cast< Type >(PyLong_AsVoidPtr($input));
  if (PyErr_Occurred()) SWIG_fail;
}
%enddef
OSTREL_NATIVE_CALLBACK(OstrelUpdate::UpdatorProgressCallback)
OSTREL_NATIVE_CALLBACK(OstrelUpdate::UpdatorMessageCallback)

%rename(OstrelUpdate_SetProgCallback) OstrelUpdate::SetProgressCallback;
%rename(OstrelUpdate_SetMsgCallback) OstrelUpdate::SetMessageCallback;

OSTREL_INTERRUPTIBLE_BY_SIGNALS(UpdateFirmwareConsole)
OSTREL_INTERRUPTIBLE_BY_SIGNALS(UpdateFirmwareGUI)
OSTREL_INTERRUPTIBLE_BY_SIGNALS(UpdateFirmware)

%include "OstrelUpdate.h"

%clear (int argc, char **argv);
