// Video files: the recorder OstrelVideo of libOstrelVideo and its three option records.
// Encoding runs with the interpreter lock released, like every SDK call.

%{
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "OstrelVideo.h"

namespace PyOstrel
{
    // A record's reserved array is set from any record's: the setter copies as many elements
    // as its own array holds (256 for H264Option) from where the pointer given points. The
    // records this module makes keep zeroed room after them up to the largest array, so that
    // an AVIOption's or MJPGOption's array given to an H264Option never has the copy read
    // past the record it came from.
    template <class Record>
    Record* NewOptionRecord()
    {
        const size_t size = std::max(sizeof(Record), offsetof(Record, reserved) + sizeof(Ostrel::Video::H264Option::reserved));
        void* memory = ::operator new(size);
        std::memset(memory, 0, size);
        return new (memory) Record();
    }

    template <class Record>
    void DeleteOptionRecord(Record* record)
    {
        record->~Record();
        ::operator delete(static_cast<void*>(record));
    }
}
%}

%define OSTREL_OPTION_RECORD(Record)
%exception Ostrel::Video::Record::Record() {
  OSTREL_ARRAY_CALL(result = PyOstrel::NewOptionRecord<Ostrel::Video::Record>())
}
%exception Ostrel::Video::Record::~Record() {
  OSTREL_ARRAY_CALL(PyOstrel::DeleteOptionRecord(arg1))
}
%enddef
OSTREL_OPTION_RECORD(AVIOption)
OSTREL_OPTION_RECORD(MJPGOption)
OSTREL_OPTION_RECORD(H264Option)

// The file name of Open: a str, encoded as UTF-8, or bytes, the name as the file system has it.
// A name with a NUL inside would reach the file system cut short at the NUL, and the recording
// would go to another file than the one named: it is refused.
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) const char *pFileName {
  $1 = PyUnicode_Check($input) || PyBytes_Check($input);
}
%typemap(in, noblock=1) const char *pFileName (PyObject *encoded = 0) {
  if (PyUnicode_Check($input)) {
    encoded = PyUnicode_AsUTF8String($input);
    if (!encoded) {
      SWIG_fail;
    }
  } else if (PyBytes_Check($input)) {
    encoded = $input;
    Py_INCREF(encoded);
  } else {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  if (strlen(PyBytes_AS_STRING(encoded)) != (size_t)PyBytes_GET_SIZE(encoded)) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum of type '$type': the file name holds a NUL character");
  }
  $1 = PyBytes_AS_STRING(encoded);
}
%typemap(freearg, noblock=1) const char *pFileName {
  Py_XDECREF(encoded$argnum);
}

// None (or a deleted proxy) as the recorder or record of a method is refused with the
// argument error instead of reaching the SDK as a null object.
OSTREL_SELF_ARGUMENT(true)
%include "VideoOptions.h"
%include "OstrelVideo.h"
OSTREL_SELF_ARGUMENT(false)
