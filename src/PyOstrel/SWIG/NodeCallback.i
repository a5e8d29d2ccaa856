// Node callbacks from Python: subclass NodeCallback, override CallbackFunction, and register
// the object on a node with RegisterNodeCallback.

%{
#include <cstring>
#include <list>
#include <string>

#include "DirectorErrors.h"
#include "NodeCallback.h"
%}

// SWIG publishes disown_<Class> of every director class without a docstring; each gets the
// short form, its signature. The texts live as long as the process, like the method table.
%init %{
  {
    static std::list<std::string> disownDocs;
    for (PyMethodDef *method = SwigMethods; method->ml_name; ++method) {
      if (!method->ml_doc && std::strncmp(method->ml_name, "disown_", 7) == 0) {
        disownDocs.push_back(std::string(method->ml_name) + "(self)");
        method->ml_doc = disownDocs.back().c_str();
      }
    }
  }
%}

%feature("director") NodeCallback;

// An exception raised by the override becomes a director method error naming the method,
// the exception's type and its text; the Python error is cleared first, so the error the
// caller of the feature write sees is that one.
%feature("director:except") NodeCallback::CallbackFunction {
  if ($error != NULL) {
    throw Swig::DirectorMethodException(PyOstrel::TakeDirectorErrorText("CallbackFunction").c_str());
  }
}

// The wrapper tells the object which Python object it is, so that each registration can
// hold a reference to it. That is the director's own object, also when Python passed the
// bare pointer object (c.this), so that registering and releasing in either form take and
// drop references on the same object.
%typemap(in) NodeCallback & f (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    SWIG_exception_fail(SWIG_ArgError(res), "in method '$symname', argument $argnum of type '$type'");
  }
  if (!argp) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$type'");
  }
  $1 = reinterpret_cast<$ltype>(argp);
  {
    Swig::Director *director = dynamic_cast<Swig::Director *>($1);
    $1->pythonSelf = director ? director->swig_get_self() : NULL;
  }
}
// The SDK would call a null node without a check.
OSTREL_REFUSE_NULL(Ostrel::GenApi::INode *, pNode)

// Deleting a callback that is still registered releases its registrations first, so the
// node map never calls a destroyed object.
%extend NodeCallback {
  ~NodeCallback() {
    DestroyNodeCallback($self);
  }
}

%include "NodeCallback.h"


%clear NodeCallback & f;
%clear Ostrel::GenApi::INode * pNode;
