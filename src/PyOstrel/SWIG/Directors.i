// What every class that Python may subclass shares.
//
// OSTREL_OVERRIDABLE(Class, Method) marks a method that a Python subclass may override: its
// wrapper keeps the interpreter lock while it runs (a call on a subclass goes to Python and
// back without letting go of it), and an exception raised by the Python override reaches the
// SDK's caller as a director method error naming the method, the exception's type and its
// text. Declare the class a director ( %feature("director") ) and its methods overridable
// before the class itself is read.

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

// A Python override that returns a value object (an image, camera or interface handle, a
// point) hands the SDK a copy of the object behind its proxy. None converts to no object at
// all, and copying from it would read address 0: it is refused with the type mismatch that any
// other wrong result gets.
%typemap(directorout, noblock=1) SWIGTYPE (void *swig_argp, int swig_res = 0) {
  swig_res = SWIG_ConvertPtr($input, &swig_argp, $&descriptor, %convertptr_flags);
  if (SWIG_IsOK(swig_res) && !swig_argp) {
    swig_res = SWIG_TypeError;
  }
  if (!SWIG_IsOK(swig_res)) {
    %dirout_fail(swig_res, "$type");
  }
  $result = *(%reinterpret_cast(swig_argp, $&ltype));
}
