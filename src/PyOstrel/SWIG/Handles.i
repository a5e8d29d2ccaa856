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
// write one line, for example
//
//   OSTREL_HANDLE(_SWIG_ImgPtr, "ImagePtr.h", IImage)
//   OSTREL_HANDLE(_SWIG_CamPtr, "CameraPtr.h", Camera, ICameraBase)
//
// The instance is made inside namespace Ostrel, so that messages spell it as the SDK's users
// read it: 'Ostrel::BasePtr< IImage >', 'Ostrel::BasePtr< Camera,ICameraBase >'.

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

%include "BasePtr.h"

%define OSTREL_HANDLE(BaseName, HandleHeader, ...)
namespace Ostrel
{
    %template(BaseName) BasePtr< __VA_ARGS__ >;
}
%include HandleHeader
%enddef
