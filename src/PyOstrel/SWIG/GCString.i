// The SDK string class, and the rules by which every other SDK string parameter and result
// of the module meets Python str.

%{
#include "OstrelGenApi/GCString.h"
%}

// Inside the class itself gcstring parameters take gcstring objects and substr() returns a
// new gcstring, so the class is wrapped before the str conversions below are declared.
%ignore Ostrel::GenICam::gcstring_vector;
%ignore Ostrel::GenICam::gcstring::gcstring(gcstring&&);
%rename(__eq__) Ostrel::GenICam::gcstring::operator==;
%rename(__ne__) Ostrel::GenICam::gcstring::operator!=;
%rename(__lt__) Ostrel::GenICam::gcstring::operator<;
%rename(__gt__) Ostrel::GenICam::gcstring::operator>;
%feature("python:maybecall") Ostrel::GenICam::gcstring::operator==;
%feature("python:maybecall") Ostrel::GenICam::gcstring::operator!=;
%feature("python:maybecall") Ostrel::GenICam::gcstring::operator<;
%feature("python:maybecall") Ostrel::GenICam::gcstring::operator>;
%nothread Ostrel::GenICam::gcstring::npos;

// The (text, count) forms read count bytes of the text; from Python the text is a str of
// known length, so a count beyond it is refused instead of reading past its end.
%{
#include <cstring>
#include <string>
namespace PyOstrel
{
    // Raises OstrelException and returns false when count reaches past the text.
    inline bool CheckTextCount(const char* pc, size_t count, const char* funcName)
    {
        size_t available = pc ? std::strlen(pc) : 0;
        if (count <= available)
            return true;
        std::string msg = "count " + std::to_string(count) + " exceeds the " + std::to_string(available) +
                          " bytes of the text";
        RaiseOstrelException(PYOSTREL_ERROR(GCString, funcName, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE, msg.c_str()));
        return false;
    }
}
%}

%typemap(check) (const char* pc, size_t n) {
  if (!PyOstrel::CheckTextCount($1, $2, "$symname")) {
    SWIG_fail;
  }
}
%typemap(check) (const char* pc, size_t offset, size_t count) {
  if (!PyOstrel::CheckTextCount($1, $3, "$symname")) {
    SWIG_fail;
  }
}

%include "OstrelGenApi/GCString.h"

%extend Ostrel::GenICam::gcstring {
  /** The text itself, without quotes. */
  const char* __repr__() const {
    return $self->c_str();
  }
}

// const gcstring & parameters: str (UTF-8) or bytes (up to the first NUL); anything else is
// "Input not of type str.". Where overloads or defaults compete, only str is admitted.
%typemap(in) const Ostrel::GenICam::gcstring & (Ostrel::GenICam::gcstring temp) {
  if (!PyOstrel::ToGcString($input, temp)) {
    SWIG_fail;
  }
  $1 = &temp;
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) const Ostrel::GenICam::gcstring & {
  $1 = PyOstrel::IsGcStringCandidate($input) ? 1 : 0;
}
%typemap(doc) const Ostrel::GenICam::gcstring & "$1_name: str";

// gcstring results become str (strict UTF-8, up to the first NUL).
%typemap(out) Ostrel::GenICam::gcstring {
  $result = PyOstrel::FromGcString($1);
  if (!$result) {
    SWIG_fail;
  }
}

// String-list out-parameters become the function's result: a new list of str.
%typemap(in, numinputs=0) Ostrel::GenICam::gcstring_vector & (Ostrel::GenICam::gcstring_vector temp) {
  $1 = &temp;
}
%typemap(argout) Ostrel::GenICam::gcstring_vector & {
  PyObject *strings = PyOstrel::FromGcStringVector(*$1);
  if (!strings) {
    SWIG_fail;
  }
  Py_DECREF($result);
  $result = strings;
}
