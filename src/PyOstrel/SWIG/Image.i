// Images: IImage, Image, the handle ImagePtr, ImagePixel, and NumPy arrays both ways.
//
// GetNDArray and GetData copy an image's bytes into a new, read-only array that owns them
// (one allocation, one copy). Image.Create and ResetImage take an array as the pixel buffer
// without copying it: the array must be C-contiguous and hold at least the image's bytes,
// and the image holds a reference to it exactly as long as it uses it.

%{
#include "Image.h"
#include "ImagePixel.h"
#include "ImageArrays.h"
%}

%init %{
  if (!PyOstrel::ImportNumPyForImages()) {
    return NULL;
  }
%}

// The raw buffer pointers are C++ only: Python reads pixels through the array functions.
%ignore Ostrel::IImage::GetImageData;
%ignore Ostrel::Image::GetImageData;
%ignore Ostrel::IImage::GetData() const;
%ignore Ostrel::Image::GetData() const;
// The object behind a handle is borrowed; Python never destroys an image itself.
%nodefaultdtor Ostrel::IImage;
%nodefaultdtor Ostrel::Image;
%ignore Ostrel::IImage::~IImage;
%ignore Ostrel::Image::~Image;

// An array as pixel data. Any object passes overload selection in this position; the
// conversion then refuses what is no C-contiguous NumPy array, and the call below hands the
// SDK the array's bytes, their size and the keeper of the array.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) void *pData "$1 = 1;";
%typemap(in) void *pData (PyOstrel::ArrayBuffer buffer) {
  if (!PyOstrel::ToArrayBuffer($input, buffer, "$symname", nobjs)) {
    SWIG_fail;
  }
  $1 = &buffer;
}

// Image.Create(None) picks the copying form, whose conversion then refuses None with the
// null-reference error rather than leaving the caller with a bare overload mismatch.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) const Ostrel::ImagePtr image {
  void *vptr = 0;
  $1 = ($input == Py_None) || SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $&descriptor, 0));
}

// Calls the SDK with the lock released, translating its failures like every wrapper does:
// whatever native exception comes out, a failed allocation included, becomes OstrelException.
%define OSTREL_ARRAY_CALL(Call)
  try {
    SWIG_PYTHON_THREAD_BEGIN_ALLOW;
    Call;
    SWIG_PYTHON_THREAD_END_ALLOW;
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
%enddef
%define OSTREL_ARRAY(Arg) (*static_cast<PyOstrel::ArrayBuffer *>(Arg)) %enddef

%exception Ostrel::Image::Create(size_t, size_t, size_t, size_t, PixelFormatEnums, void *) {
  OSTREL_ARRAY_CALL(result = Ostrel::Image::Create(arg1, arg2, arg3, arg4, arg5, OSTREL_ARRAY(arg6).data,
      Ostrel::OSTREL_TLPAYLOAD_TYPE_IMAGE, OSTREL_ARRAY(arg6).size, OSTREL_ARRAY(arg6).owner))
}
%exception Ostrel::Image::Create(size_t, size_t, size_t, size_t, PixelFormatEnums, void *, TLPayloadType, size_t) {
  OSTREL_ARRAY_CALL(result = Ostrel::Image::Create(arg1, arg2, arg3, arg4, arg5, OSTREL_ARRAY(arg6).data, arg7,
      PyOstrel::CheckedDataSize(OSTREL_ARRAY(arg6), arg8, "$wrapname"), OSTREL_ARRAY(arg6).owner))
}
// ResetImage with an array, on IImage, Image and (forwarded) the handle.
%define OSTREL_RESET_WITH_ARRAY(Class)
%exception Class::ResetImage(size_t, size_t, size_t, size_t, PixelFormatEnums, void *) {
  OSTREL_ARRAY_CALL(PyOstrel::Target(arg1).ResetImage(arg2, arg3, arg4, arg5, arg6, OSTREL_ARRAY(arg7).data,
      Ostrel::OSTREL_TLPAYLOAD_TYPE_IMAGE, OSTREL_ARRAY(arg7).size, OSTREL_ARRAY(arg7).owner))
}
%exception Class::ResetImage(size_t, size_t, size_t, size_t, PixelFormatEnums, void *, TLPayloadType, size_t) {
  OSTREL_ARRAY_CALL(PyOstrel::Target(arg1).ResetImage(arg2, arg3, arg4, arg5, arg6, OSTREL_ARRAY(arg7).data, arg8,
      PyOstrel::CheckedDataSize(OSTREL_ARRAY(arg7), arg9, "$wrapname"), OSTREL_ARRAY(arg7).owner))
}
%enddef
OSTREL_RESET_WITH_ARRAY(Ostrel::IImage)
OSTREL_RESET_WITH_ARRAY(Ostrel::Image)

// The hand-written array functions, on IImage only; Image and the handle reach them by
// inheritance and forwarding. Their documentation is the binding's, not the SDK's raw
// GetData() const, which Python never sees.
%feature("docstring") Ostrel::IImage::GetNDArray "\nPyObject *\nOstrel::IImage::GetNDArray()\n\nThe image's pixels as a new, read-only NumPy array of shape (height, width), or (height, width, channels) for several channels; rows keep the image's stride. The array owns a copy of the pixels and stays valid after the image is released. Packed, planar, sub-sampled and compressed formats are refused: convert the image first, or read its bytes with GetData().";
%feature("docstring") Ostrel::IImage::GetData "\nPyObject *\nOstrel::IImage::GetData()\n\nThe image's bytes as a new, read-only one-dimensional NumPy array, for every pixel format: int8 for signed 8-bit samples, uint16 for 10- to 16-bit unpacked samples, float32 for 32-bit float samples, bytes (uint8) otherwise. The array owns a copy and stays valid after the image is released.";
%extend Ostrel::IImage {
  PyObject *GetNDArray() {
    return PyOstrel::ImageToShapedArray(*$self);
  }
  PyObject *GetData() {
    return PyOstrel::ImageToFlatArray(*$self);
  }
}

// The handle class is defined after the image classes (its forwarders need them), but
// they take and return it.
namespace Ostrel
{
    class ImagePtr;
}
%include "Interface/IImage.h"
%include "Image.h"
OSTREL_HANDLE(_SWIG_ImgPtr, "ImagePtr.h", IImage)

// Python's with statement, a convenience beside Release(): the image is released when the
// block ends, also when it raises, so that its buffer goes back to the camera.
%extend Ostrel::ImagePtr {
%pythoncode %{
    def __enter__(self):
        """Returns the handle; the image is released when the with block ends."""
        return self

    def __exit__(self, exc_type, exc_value, traceback):
        """Releases the image (its buffer goes back to its camera's stream)."""
        if self.IsValid():
            self.Release()
        return False
%}
}
OSTREL_RESET_WITH_ARRAY(Ostrel::BasePtr< IImage >)

%include "ImagePixel.h"

%clear void *pData;
%clear const Ostrel::ImagePtr image;
