// What every wrapper shares: headers, the exception translation, the NumPy import and the
// docstring style.

%feature("autodoc", "2");
%include "Docstrings.i"

%begin %{
// Arrays are made through the NumPy 1.x C interface, compiled for the oldest feature
// level the module needs.
#define NPY_TARGET_VERSION NPY_1_17_API_VERSION
%}

%{
#include "Ostrel.h"
#include "PyOstrelSupport.h"
%}

%include <stdint.i>
%include <std_string.i>
%include <exception.i>

%{
#define SWIG_FILE_WITH_INIT
%}
%include "numpy.i"
%init %{
  import_array();
%}

%include "OstrelPlatform.h"
%include "OstrelTypes.h"

// Every wrapper whose SDK work can throw ends here. A Python error raised inside a Python
// override is already pending and travels on unchanged; an SDK failure sets the class
// attributes of OstrelException and raises it.
%exception {
  try {
    $action
  } catch (Swig::DirectorException &) {
    SWIG_fail;
  } catch (const Ostrel::Exception &e) {
    PyOstrel::RaiseOstrelException(e);
    SWIG_fail;
  }
}
// None as the object of a method would run the SDK operation on a null object: it is
// refused with the argument error of that object, like any other wrong object.
%typemap(check) SWIGTYPE *self {
  if (!$1) {
    SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
  }
}

// Member getters are not covered by %exception unless asked; a getter reached through an
// empty handle throws, and must translate like everything else.
%allowexception;

// Overload selection lets None through for objects taken by non-const reference (the
// out-parameters: lists and strings the SDK fills), so that the chosen form reports the
// precise "invalid null reference" error for that argument rather than a bare overload
// mismatch. Const references keep refusing None during selection, so that comparisons
// and constructors with a pointer form still pick the pointer form for None.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) SWIGTYPE & {
  void *vptr = 0;
  int res = SWIG_ConvertPtr($input, &vptr, $descriptor, 0);
  $1 = SWIG_CheckState(res);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) const SWIGTYPE & {
  void *vptr = 0;
  int res = SWIG_ConvertPtr($input, &vptr, $descriptor, SWIG_POINTER_NO_NULL);
  $1 = SWIG_CheckState(res);
}
