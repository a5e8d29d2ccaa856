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
#include <new>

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
// attributes of OstrelException and raises it; any other native exception (memory
// exhausted, a standard-library error) is raised as OstrelException with the matching SDK
// code instead of ending the process. A wrapper with a try block of its own ends it with
// these handlers too.
%define OSTREL_CATCH_NATIVE_EXCEPTIONS
  catch (Swig::DirectorException &) {
    SWIG_fail;
  } catch (...) {
    PyOstrel::RaiseCurrentException("$symname", __LINE__);
    SWIG_fail;
  }
%enddef
%exception {
  try {
    $action
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}

// An SDK operation that can keep a Python thread waiting for long (for an image, a firmware
// update) ends on Ctrl-C: while it waits, a signal for the main thread runs its Python handler
// (KeyboardInterrupt for SIGINT) about every 50 ms; when the handler raises, the operation ends
// with that exception.
%define OSTREL_INTERRUPTIBLE_BY_SIGNALS(Method)
%exception Method {
  try {
    PyOstrel::SignalInterruptible interruptible;
    $action
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}
%enddef

// A result returned by value is copied into a new object for its proxy, after the call's own
// handlers; a copy that cannot be made raises like any native failure.
%typemap(out, noblock=1) SWIGTYPE {
  try {
    $result = SWIG_NewPointerObj((new $1_ltype($1)), $&descriptor, SWIG_POINTER_OWN | %newpointer_flags);
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}

// The object of a method (argument 1, "self"):
// - An explicit delete_<Class> destroys only what the proxy owns, and then the proxy no
//   longer reaches the object: it is left pointing at nothing, so later calls get the
//   argument error that None gets, and a second delete does nothing. Deleting a proxy that
//   borrows its object (a node, a node map of a camera, a result that refers into another
//   object) is refused with the argument error: the object belongs to someone else.
// - Where refuseNull is true, None (or a deleted proxy) as the object of a method would run
//   the SDK operation on a null object: it is refused with the argument error of that
//   object, like any other wrong object.
%{
SWIGINTERN int PyOstrel_ConvertSelf(PyObject *obj, void **ptr, swig_type_info *ty, int disown, bool refuseNull) {
  int res = SWIG_ConvertPtr(obj, ptr, ty, 0);
  if (!SWIG_IsOK(res)) {
    return res;
  }
  if (disown) {
    if (!*ptr) {
      return res;
    }
    res = SWIG_ConvertPtr(obj, ptr, ty, SWIG_POINTER_RELEASE);
    return res == SWIG_ERROR_RELEASE_NOT_OWNED ? SWIG_TypeError : res;
  }
  return (refuseNull && !*ptr) ? SWIG_TypeError : res;
}
%}
%define OSTREL_SELF_ARGUMENT(refuseNull)
%typemap(in, noblock=1) SWIGTYPE *self (void *argp = 0, int res = 0) {
  res = PyOstrel_ConvertSelf($input, &argp, $descriptor, $disown, refuseNull);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%enddef
OSTREL_SELF_ARGUMENT(true)

// An object whose members Python may hold apart from it (a transport-layer view: each member
// is a reference into the view, and its proxy keeps the view's proxy alive) must not be freed
// by an explicit delete_<Class> while such a member is in use. The delete still leaves the
// proxy reaching nothing, but the object passes to an owner chained behind the proxy's own:
// it is destroyed together with the proxy, so after the last member. When the proxy itself is
// being deallocated nothing can hold a member any more, and the object is destroyed at once.
%{
SWIGINTERN bool PyOstrel_KeepWithProxy(PyObject *self, void *object) {
  if (!object || Py_REFCNT(self) == 0) {
    return false;
  }
  SwigPyObject *proxyThis = SWIG_Python_GetSwigThis(self);
  if (!proxyThis) {
    return false;
  }
  PyObject *owner = SwigPyObject_New(object, proxyThis->ty, SWIG_POINTER_OWN);
  if (!owner) {
    // Give the object back to the proxy: the delete fails with the allocation error.
    proxyThis->ptr = object;
    proxyThis->own = SWIG_POINTER_OWN;
    throw std::bad_alloc();
  }
  PyObject *appended = SwigPyObject_append(reinterpret_cast<PyObject *>(proxyThis), owner);
  Py_DECREF(owner);
  Py_XDECREF(appended);
  return true;
}
%}
%define OSTREL_MEMBERS_OUTLIVE_DELETE(Class, Name)
%exception Class::~Name {
  try {
    if (!PyOstrel_KeepWithProxy(swig_obj[0], arg1)) {
      $action
    }
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}
%enddef

// A reference result refers into an object that Python holds (a member of a transport-layer
// view, the string a gcstring method returns itself as). When it is that very object the
// caller gets the same Python object back; otherwise the new proxy keeps the object it came
// from alive, so that it never outlives what it refers into.
%{
SWIGINTERN PyObject *PyOstrel_ReferenceResult(PyObject *owner, void *ptr, swig_type_info *ty) {
  SwigPyObject *ownerThis = owner ? SWIG_Python_GetSwigThis(owner) : 0;
  if (ownerThis && ownerThis->ptr == ptr && ownerThis->ty == ty) {
    Py_INCREF(owner);
    return owner;
  }
  PyObject *result = SWIG_NewPointerObj(ptr, ty, 0);
  if (result && owner && !SwigPyObject_Check(result)) {
    if (PyObject_SetAttrString(result, "_owner", owner) != 0) {
      Py_DECREF(result);
      return NULL;
    }
  }
  return result;
}
%}
%typemap(out, noblock=1) SWIGTYPE & {
  $result = PyOstrel_ReferenceResult(swig_obj[0], SWIG_as_voidptr($1), $descriptor);
  if (!$result) {
    SWIG_fail;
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
