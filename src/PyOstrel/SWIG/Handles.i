// Reference-counted handles: one pair of Python classes per handle type.
//
//   _SWIG_<X>Ptr  the template instance BasePtr< T > (or BasePtr< T,B >): the handle's own
//                 operations (__deref__, get, __nonzero__ and the truth value, IsValid,
//                 __eq__, __ne__) and a forwarder for every operation of T, which reaches the
//                 object through operator-> (an empty handle raises OstrelException there)
//                 and runs with the interpreter lock released like any other wrapper;
//   <X>Ptr        the handle class proper, derived from it, adding the null constructors
//                 (no argument, an int, a long, a null pointer).
//
// To add a handle, declare T (and B) to SWIG first, so that the forwarders can be made, then
// write one line:
//
//   OSTREL_HANDLE(_SWIG_ImgPtr, "ImagePtr.h", IImage)
//   OSTREL_HANDLE_VIA(_SWIG_CamPtr, "CameraPtr.h", Camera, ICameraBase)
//
// The instance's arguments are written as the SDK's users read them, without the namespace,
// so that messages say 'Ostrel::BasePtr< IImage >' and 'Ostrel::BasePtr< Camera,ICameraBase >';
// the wrapper code that spells the instance so sees the classes through using-declarations.

%{
#include "BasePtr.h"
%}

// Moves, the SDK's shared-ownership constructor and the conversion to T* are C++ only; in
// Python a second reference to a handle is a second reference to its proxy.
%ignore Ostrel::BasePtr::BasePtr(BasePtr &&);
%ignore Ostrel::BasePtr::BasePtr(std::shared_ptr< T >);
%ignore Ostrel::BasePtr::operator=;
%ignore Ostrel::BasePtr::operator T*;
// A comparison with something that is no handle, null pointer or integer gives
// NotImplemented with the argument error cleared, so Python's default comparison decides.
%feature("python:maybecall") Ostrel::BasePtr::operator==;
%feature("python:maybecall") Ostrel::BasePtr::operator!=;

// The object reached through a handle is borrowed; the proxy that Python gets for it keeps
// the handle it came from, so that the object cannot go while Python still uses it.
%define OSTREL_KEEPS_HANDLE(Operation)
%pythonappend Ostrel::BasePtr::Operation %{
        if val is not None:
            val._owner = self
%}
%enddef
OSTREL_KEEPS_HANDLE(operator->)
OSTREL_KEEPS_HANDLE(get)

%include "BasePtr.h"

%define OSTREL_HANDLE(BaseName, HandleHeader, T)
%{
using Ostrel::T;
%}
%template(BaseName) Ostrel::BasePtr< T >;
%include HandleHeader
%enddef

%define OSTREL_HANDLE_VIA(BaseName, HandleHeader, T, B)
%{
using Ostrel::T;
using Ostrel::B;
%}
%template(BaseName) Ostrel::BasePtr< T,B >;
%include HandleHeader
%enddef
