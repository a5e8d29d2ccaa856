// Cameras: the interface ICameraBase, its implementation CameraBase, the class Camera with
// one property per standard feature, and the handle CameraPtr, which forwards all of them.
//
// Every camera operation runs with the interpreter lock released, GetNextImage included, so
// other Python threads (and the SDK's callbacks into Python) run while one thread waits for
// an image.

%{
#include "Camera.h"
#include "CameraPtr.h"
#include "UserBuffers.h"

namespace PyOstrel
{
    // The camera behind the object of a camera method: the object itself, or what a handle
    // refers to (a handle without a camera raises, as for any other operation).
    template <class C>
    C* CameraOf(C* camera) { return camera; }
    template <class T, class I>
    T* CameraOf(Ostrel::BasePtr<T, I>* handle) { return handle->operator->(); }

    // SetUserBuffers with the Python buffers as the memory's owner, so that the camera lets
    // go of them when it no longer needs them.
    template <class C>
    void SetUserBuffers(C* camera, void* block, uint64_t totalSize, UserBuffers& buffers)
    {
        CameraOf(camera)->SetUserBuffers(block, totalSize, buffers.TakeOwner());
    }
    template <class C>
    void SetUserBuffers(C* camera, void** blocks, uint64_t count, uint64_t size, UserBuffers& buffers)
    {
        CameraOf(camera)->SetUserBuffers(blocks, count, size, buffers.TakeOwner());
    }
}
%}

// The waits for images end on Ctrl-C, and the camera goes on acquiring with no frame lost.
OSTREL_INTERRUPTIBLE_BY_SIGNALS(GetNextImage)
OSTREL_INTERRUPTIBLE_BY_SIGNALS(GetNextImageSync)

// Register access. Python reads and writes one 32-bit register at a time, in the host's
// byte order; the SDK's byte-buffer forms take raw memory and are C++ only. The handle
// forwards these like any other operation of the camera.
%ignore Ostrel::ICameraBase::ReadPort(uint64_t, void *, size_t);
%ignore Ostrel::ICameraBase::WritePort(uint64_t, const void *, size_t);
%extend Ostrel::ICameraBase {
  uint32_t ReadPort(uint64_t iAddress) {
    uint32_t value = 0;
    $self->ReadPort(iAddress, &value, sizeof value);
    return value;
  }
  void WritePort(uint64_t iAddress, uint32_t pBuffer) {
    $self->WritePort(iAddress, &pBuffer, sizeof pBuffer);
  }
}

// User buffers. Acquisition writes whole frames into them, so they must be memory that
// Python can lend and that is large enough: a writable buffer object (bytearray, a NumPy
// array, ...) of at least the size given, or a sequence of such buffers for the form with a
// buffer count. Any other object is refused with the argument error, None passes a null
// pointer (which the SDK refuses). The camera keeps the objects referenced, and so neither
// resized nor freed, until other buffers replace them or the camera goes, and until its last
// image from them is released; then it lets go of them.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) void *const pMemBuffers, void **const ppMemBuffers "$1 = 1;";
%typemap(in) void *const pMemBuffers (PyOstrel::UserBuffers buffers) {
  if (!buffers.Lend($input, true)) {
    SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$type'");
  }
  $1 = buffers.Block();
}
%typemap(in) void **const ppMemBuffers (PyOstrel::UserBuffers buffers) {
  if (!buffers.Lend($input, false)) {
    SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$type'");
  }
  $1 = buffers.Blocks();
}
%typemap(check) uint64_t totalSize {
  if (!buffers2.Fits(1, $1)) {
    PyOstrel::RaiseOstrelException(buffers2.SizeError("$symname", 1, $1));
    SWIG_fail;
  }
}
%typemap(check) uint64_t bufferSize {
  if (!buffers2.Fits(arg3, $1)) {
    PyOstrel::RaiseOstrelException(buffers2.SizeError("$symname", arg3, $1));
    SWIG_fail;
  }
}
%feature("action") SetUserBuffers(void *const, uint64_t) "PyOstrel::SetUserBuffers(arg1, arg2, arg3, buffers2);";
%feature("action") SetUserBuffers(void **const, uint64_t, uint64_t) "PyOstrel::SetUserBuffers(arg1, arg2, arg3, arg4, buffers2);";

// The transport-layer features of the device and of stream 0 are members of the camera
// object, read as borrowed views; the members themselves cannot be re-seated.
%immutable Ostrel::ICameraBase::TLDevice;
%immutable Ostrel::ICameraBase::TLStream;

// Cameras are made by the system only.
%nodefaultctor Ostrel::CameraBase;
%nodefaultctor Ostrel::Camera;

// The camera's feature members are declared by a macro of CameraFeatures.h, and their
// properties' setters change nothing (both generated from the feature table).
%include "CameraFeatures.h"
%include "CameraFeatures.i"

%include "Interface/ICameraBase.h"
%include "CameraBase.h"
%include "Camera.h"

OSTREL_HANDLE_VIA(_SWIG_CamPtr, "CameraPtr.h", Camera, ICameraBase)

// Python's with statement, a convenience beside the camera's own calls: the block starts with
// the camera initialised and ends with its acquisition ended and the camera de-initialised,
// also when the block raises.
%extend Ostrel::CameraPtr {
%pythoncode %{
    def __enter__(self):
        """Initialises the camera unless it is initialised already; returns the handle."""
        if not self.IsInitialized():
            self.Init()
        return self

    def __exit__(self, exc_type, exc_value, traceback):
        """Ends the camera's acquisition if it acquires, then de-initialises it."""
        try:
            if self.IsStreaming():
                self.EndAcquisition()
        finally:
            if self.IsInitialized():
                self.DeInit()
        return False
%}
}

%clear void *const pMemBuffers;
%clear void **const ppMemBuffers;
%clear uint64_t totalSize;
%clear uint64_t bufferSize;
