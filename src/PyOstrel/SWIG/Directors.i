// What every class that Python may subclass shares.
//
// OSTREL_OVERRIDABLE(Class, Method) marks a method that a Python subclass may override: its
// wrapper keeps the interpreter lock while it runs (a call on a subclass goes to Python and
// back without letting go of it), and an exception raised by the Python override reaches the
// SDK's caller as a director method error naming the method, the exception's type and its
// text. Declare the class a director ( %feature("director") ) and its methods overridable
// before the class itself is read. Overloads of a method all reach the one Python method.
//
// OSTREL_CALLBACK(Class, Method) marks instead a method the SDK calls from threads of its own
// (an event handler's callback): there no Python caller would ever see the error, so it is
// reported as Python reports unraisable exceptions, with its traceback, before it reaches the
// SDK as the same director method error, which the SDK logs before it goes on.

%{
#include "DirectorErrors.h"
%}

%define OSTREL_OVERRIDABLE(Class, Method)
%feature("nothreadallow") Class::Method;
%feature("director:except") Class::Method {
  if ($error != NULL) {
    throw Swig::DirectorMethodException(PyOstrel::TakeDirectorErrorText("Method").c_str());
  }
}
%enddef

%define OSTREL_CALLBACK(Class, Method)
%feature("nothreadallow") Class::Method;
%feature("director:except") Class::Method {
  if ($error != NULL) {
    Swig::DirectorMethodException failure(PyOstrel::ReportCallbackError("Method", swig_get_self()).c_str());
    // The error the exception's construction sets would stay pending on this thread (also a
    // Python thread waiting inside an SDK call): the SDK, not Python, receives it.
    PyErr_Clear();
    throw failure;
  }
}
%enddef

// An override returning an object of a class (a handle, a string, a point) hands the SDK a
// copy of it. None, or an object of another class, is the type mismatch it is, never a copy
// made from a null pointer.
%typemap(directorout, noblock=1) SWIGTYPE ($&ltype swig_argp, int swig_res = 0) {
  swig_res = SWIG_ConvertPtr($input, %as_voidptrptr(&swig_argp), $&descriptor, %convertptr_flags);
  if (!SWIG_IsOK(swig_res) || !swig_argp) {
    %dirout_fail(SWIG_IsOK(swig_res) ? SWIG_TypeError : swig_res, "$type");
  }
  $result = *swig_argp;
  if (SWIG_IsNewObj(swig_res)) %delete(swig_argp);
}
