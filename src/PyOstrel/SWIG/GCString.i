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
