// The GenApi node interfaces (IBase ... IRegister), their operators, the lists they fill
// and the access predicates that take a node.
//
// Nodes belong to their node map: no interface has a constructor or destructor here, and
// every node result is a borrowed proxy of the declared interface.

%{
#include "OstrelGenApi/GenApi.h"
#include "OstrelGenApi/Lifetime.h"
%}

// Every node handed to Python keeps its node object alive, so that a node whose node map is
// gone is an orphan that raises "node map destroyed" instead of freed memory; a node map
// handed out by a node keeps the engine's node map object the same way.
%{
SWIGINTERN PyObject *PyOstrel_NewNodeObject(const Ostrel::GenApi::IBase *node, void *ptr, swig_type_info *ty) {
  PyObject *result = SWIG_NewPointerObj(ptr, ty, 0);
  if (result && node && !PyOstrel::KeepInPythonObject(result, Ostrel::GenApi::ShareNode(node))) {
    Py_DECREF(result);
    return NULL;
  }
  return result;
}
SWIGINTERN PyObject *PyOstrel_NewNodeMapObject(const Ostrel::GenApi::INodeMap *nodeMap, void *ptr, swig_type_info *ty) {
  PyObject *result = SWIG_NewPointerObj(ptr, ty, 0);
  if (result && nodeMap && !PyOstrel::KeepInPythonObject(result, Ostrel::GenApi::ShareNodeMap(nodeMap))) {
    Py_DECREF(result);
    return NULL;
  }
  return result;
}
%}
%define OSTREL_NODE_RESULT(Type)
%typemap(out, noblock=1) Type * {
  $result = PyOstrel_NewNodeObject($1, SWIG_as_voidptr($1), $descriptor);
  if (!$result) {
    SWIG_fail;
  }
}
%typemap(directorin, noblock=1) Type * {
  $input = PyOstrel_NewNodeObject($1, SWIG_as_voidptr($1), $descriptor);
}
%enddef
OSTREL_NODE_RESULT(Ostrel::GenApi::IBase)
OSTREL_NODE_RESULT(Ostrel::GenApi::ISelector)
OSTREL_NODE_RESULT(Ostrel::GenApi::INode)
OSTREL_NODE_RESULT(Ostrel::GenApi::IValue)
OSTREL_NODE_RESULT(Ostrel::GenApi::IInteger)
OSTREL_NODE_RESULT(Ostrel::GenApi::IFloat)
OSTREL_NODE_RESULT(Ostrel::GenApi::IBoolean)
OSTREL_NODE_RESULT(Ostrel::GenApi::IString)
OSTREL_NODE_RESULT(Ostrel::GenApi::ICommand)
OSTREL_NODE_RESULT(Ostrel::GenApi::IEnumeration)
OSTREL_NODE_RESULT(Ostrel::GenApi::IEnumEntry)
OSTREL_NODE_RESULT(Ostrel::GenApi::ICategory)
OSTREL_NODE_RESULT(Ostrel::GenApi::IRegister)
%typemap(out, noblock=1) Ostrel::GenApi::INodeMap * {
  $result = PyOstrel_NewNodeMapObject($1, SWIG_as_voidptr($1), $descriptor);
  if (!$result) {
    SWIG_fail;
  }
}
// A node map handed out by reference (a camera's, an interface's or the system's) keeps its
// owner as every reference result does, and the engine's node map object as well: a camera's
// node map goes at DeInit() while the camera stays, and the proxy must then find an orphan
// that raises "node map destroyed", not freed memory.
%typemap(out, noblock=1) Ostrel::GenApi::INodeMap & {
  $result = PyOstrel_ReferenceResult(swig_obj[0], SWIG_as_voidptr($1), $descriptor);
  if (!$result) {
    SWIG_fail;
  }
  if ($result != swig_obj[0] && !PyOstrel::KeepInPythonObject($result, Ostrel::GenApi::ShareNodeMap($1))) {
    Py_DECREF($result);
    SWIG_fail;
  }
}

// Lists the SDK fills into an out-parameter are returned as a new Python list instead: the
// SDK list is made before the lock is released and converted after it is taken back. The
// parameter name decides which out-parameters are returned this way; INode's own
// GetChildren, GetParents and GetLockNodes keep their node_vector argument.
%define OSTREL_LIST_RESULT(ListType, Element, Name)
%typemap(in, numinputs=0) ListType & Name (ListType temp) {
  $1 = &temp;
}
%typemap(argout) ListType & Name {
  {
    const size_t count = $1->size();
    PyObject *items = PyList_New(static_cast<Py_ssize_t>(count));
    if (!items) {
      SWIG_fail;
    }
    for (size_t i = 0; i < count; ++i) {
      Element *item = (*$1)[i];
      PyObject *wrapped = PyOstrel_NewNodeObject(item, SWIG_as_voidptr(item), $descriptor(Element *));
      if (!wrapped) {
        Py_DECREF(items);
        SWIG_fail;
      }
      PyList_SET_ITEM(items, static_cast<Py_ssize_t>(i), wrapped);
    }
    Py_DECREF($result);
    $result = items;
  }
}
%enddef

OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, Entries)
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, Nodes)
OSTREL_LIST_RESULT(Ostrel::GenApi::value_vector, Ostrel::GenApi::IValue, Features)
OSTREL_LIST_RESULT(Ostrel::GenApi::value_vector, Ostrel::GenApi::IValue, SelectorList)

// A null callback or a null node to bind to would reach the SDK unchecked; both are refused
// with the error a null reference gets.
%define OSTREL_REFUSE_NULL(Type, Name)
%typemap(check) Type Name {
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
}
%enddef
OSTREL_REFUSE_NULL(Ostrel::GenApi::CNodeCallback *, pCallback)
OSTREL_REFUSE_NULL(Ostrel::GenApi::INode *, pBase)

// Register buffers: their typemaps must be in force before the register interface, its
// pointer and its node class are read.
%include "GenApiRegister.i"

// Operators. Comparisons (and __ref__, which reads a value) are Python operators: any
// failure gives NotImplemented. __call__ is an ordinary method and raises.
%feature("python:maybecall") Ostrel::GenApi::IInteger::operator*;
%feature("python:maybecall") Ostrel::GenApi::IFloat::operator*;
%feature("python:maybecall") Ostrel::GenApi::IString::operator*;
%feature("python:maybecall") Ostrel::GenApi::IEnumeration::operator*;

%include "OstrelGenApi/IBase.h"
%include "OstrelGenApi/ISelector.h"
%include "OstrelGenApi/IReference.h"
%include "OstrelGenApi/IDestroy.h"
%include "OstrelGenApi/INode.h"
%include "OstrelGenApi/IValue.h"
%include "OstrelGenApi/IInteger.h"
%include "OstrelGenApi/IFloat.h"
%include "OstrelGenApi/IBoolean.h"
%include "OstrelGenApi/IString.h"
%include "OstrelGenApi/ICommand.h"
%include "OstrelGenApi/IEnumEntry.h"
%include "OstrelGenApi/IEnumeration.h"
%include "OstrelGenApi/ICategory.h"
%include "OstrelGenApi/IRegister.h"

// The port a node map reads its registers through. Its raw Read and Write take untyped
// buffers that Python cannot describe safely; ports are used through Connect (and the
// memory port offers byte-string access of its own).
%ignore Ostrel::GenApi::IPort::Read(void *, int64_t, int64_t);
%ignore Ostrel::GenApi::IPort::Write(void const *, int64_t, int64_t);
%include "OstrelGenApi/IPort.h"

// The access predicates of a node (the smart-pointer forms follow with the pointers; the
// access-mode forms come with the GenApi types). A null node is neither readable nor
// anything else.
%inline %{
namespace Ostrel
{
    namespace GenApi
    {
        /** True when the node is readable (access mode RO or RW); false for a null node. */
        inline bool IsReadable(const IBase* p)
        {
            return p != NULL && IsReadable(p->GetAccessMode());
        }

        /** True when the node is writable (access mode WO or RW); false for a null node. */
        inline bool IsWritable(const IBase* p)
        {
            return p != NULL && IsWritable(p->GetAccessMode());
        }

        /** True when the node is neither NI nor NA; false for a null node. */
        inline bool IsAvailable(const IBase* p)
        {
            return p != NULL && IsAvailable(p->GetAccessMode());
        }

        /** True when the node is not NI; false for a null node. */
        inline bool IsImplemented(const IBase* p)
        {
            return p != NULL && IsImplemented(p->GetAccessMode());
        }
    } // namespace GenApi
} // namespace Ostrel
%}
