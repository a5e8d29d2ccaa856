// The arguments of node-map operations that the SDK would use unchecked: the port given to
// Connect and the zip data given to LoadXMLFromZIPData. Included before the node-map pointers
// are instantiated, so that the operations they forward check the same way; cleared after
// the node-map classes (GenApiNodeMap.i).

%{
#include <string>

#include "OstrelGenApi/Lifetime.h"
#include "OstrelGenApi/Pointer"

namespace PyOstrel
{
    // The node map a Connect runs on: the object itself, or the one a pointer points to.
    inline const Ostrel::GenApi::INodeMap *ConnectedMap(const Ostrel::GenApi::INodeMap *nodeMap)
    {
        return nodeMap;
    }
    template <class T, class B>
    inline const Ostrel::GenApi::INodeMap *ConnectedMap(const Ostrel::GenApi::CPointer<T, B> *pointer)
    {
        return pointer->IsValid() ? pointer->operator->() : nullptr;
    }
}
%}

// The node map holds a port by a bare pointer; whichever form of Connect connected it, the
// node map keeps the port's Python object until it is cleared, loaded again or destroyed,
// one port per port name, so that connecting again replaces rather than piles up.
%typemap(ret) bool Connect {
  if ($1) {
    std::shared_ptr<void> port = PyOstrel::HoldPythonObject(swig_obj[1]);
    const char *name = nobjs > 2 && PyUnicode_Check(swig_obj[2]) ? PyUnicode_AsUTF8(swig_obj[2]) : "";
    if (!name) {
      PyErr_Clear();
      name = "";
    }
    Ostrel::GenICam::gcstring key(name);
    const Ostrel::GenApi::INodeMap *nodeMap = PyOstrel::ConnectedMap(arg1);
    SWIG_PYTHON_THREAD_BEGIN_ALLOW;
    Ostrel::GenApi::KeepWithNodeMap(nodeMap, key, std::move(port));
    SWIG_PYTHON_THREAD_END_ALLOW;
  }
}

// A null port would reach the SDK unchecked.
OSTREL_REFUSE_NULL(Ostrel::GenApi::IPort *, pPort)

// Zip data: a Python buffer (bytes, bytearray, a NumPy array ...) or, as the SDK declares
// it, any wrapped pointer object. The SDK reads zipSize bytes from where the pointer points,
// so the size is checked against what the binding knows lies there: the buffer's length,
// or the size of the SDK object a typed pointer object points to. For a pointer object whose
// extent the binding cannot know (an untyped handle such as GetNodeMapHandle's) only a size
// of 0 is let through, which the SDK refuses as no data; zip data in memory is given as a
// buffer. None is refused, as a null pointer would reach the SDK.
%typemap(in) void const *zipData (Py_buffer view, bool hasView = false, size_t extent = 0) {
  if (!SWIG_Python_GetSwigThis($input) && PyObject_CheckBuffer($input)) {
    if (PyObject_GetBuffer($input, &view, PyBUF_SIMPLE) != 0) {
      SWIG_fail;
    }
    hasView = true;
    $1 = view.buf;
    extent = static_cast<size_t>(view.len);
  } else {
    void *pointer = 0;
    int res = SWIG_ConvertPtr($input, &pointer, 0, 0);
    if (!SWIG_IsOK(res)) {
      SWIG_exception_fail(SWIG_ArgError(res), "in method '$symname', argument $argnum of type '$1_type'");
    }
    if (!pointer) {
      SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
    }
    swig_type_info *type = SWIG_Python_GetSwigThis($input)->ty;
    if (type == $descriptor(Ostrel::GenICam::gcstring *)) {
      extent = sizeof(Ostrel::GenICam::gcstring);
    } else if (type == $descriptor(Ostrel::GenICam::Version_t *)) {
      extent = sizeof(Ostrel::GenICam::Version_t);
    } else if (type == $descriptor(Ostrel::GenApi::NodeMap *)) {
      extent = sizeof(Ostrel::GenApi::NodeMap);
    } else if (type == $descriptor(Ostrel::GenApi::CFeatureBag *)) {
      extent = sizeof(Ostrel::GenApi::CFeatureBag);
    }
    $1 = pointer;
  }
}
%typemap(freearg) void const *zipData {
  if (hasView$argnum) {
    PyBuffer_Release(&view$argnum);
  }
}
%typemap(doc) void const *zipData "zipData: bytes, bytearray, numpy.ndarray or a wrapped pointer object";
// zipData is argument 2 of every LoadXMLFromZIPData, so its extent is extent2 here.
%typemap(check) size_t zipSize {
  if ($1 > extent2) {
    std::string text = "zipSize " + std::to_string($1) + " exceeds the " + std::to_string(extent2) +
                       " bytes known to lie behind zipData; pass the zip data as bytes, bytearray or a NumPy array";
    PyOstrel::RaiseOstrelException(PYOSTREL_ERROR(GenApiNodeMap, "$symname", Ostrel::OSTREL_ERR_INVALID_PARAMETER, text.c_str()));
    SWIG_fail;
  }
}
