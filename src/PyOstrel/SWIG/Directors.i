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
