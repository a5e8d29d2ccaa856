// Stereo processing and point clouds. The depth thresholds are SDK variables published
// through cvar. PointCloud is a class Python may subclass; the SDK reaches the points of a
// cloud through its virtual methods, so a subclass's overrides are called by ComputePointCloud,
// saving and loading.

// None or a deleted proxy as the object of a record's or a cloud's method is refused with
// the argument error instead of reaching a null object.
OSTREL_SELF_ARGUMENT(true)

%{
#include "ImageUtilityStereo.h"
#include "PointCloud.h"
#include "StereoHelpers.h"
%}

%nothread Ostrel::ImageUtilityStereo::maxDepthThresholdInMm;
%nothread Ostrel::ImageUtilityStereo::maxDepthThresholdInMeter;

OSTREL_NONE_SELECTS(const Ostrel::ImagePtr)
OSTREL_NONE_SELECTS(const Ostrel::StereoCameraParameters)
OSTREL_NONE_SELECTS(const Ostrel::PointCloudParameters)
OSTREL_NONE_SELECTS(const Ostrel::ImagePixel)
OSTREL_NONE_SELECTS(const Ostrel::PointCloud)

// Any int passes overload selection as the invalid depth, so that one out of range gets the
// overflow error of that argument rather than a bare overload mismatch.
%typemap(typecheck, precedence=SWIG_TYPECHECK_UINT16) uint16_t invalidDepthVal "$1 = PyLong_Check($input) ? 1 : 0;";

// A member copied from a record refuses None instead of reading through a null pointer.
%typemap(check) Ostrel::ImagePixel *pixel {
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '$symname', argument $argnum of type '$1_type'");
  }
}

// A cloud returned by value is moved into the object Python gets, not copied point by point.
%typemap(out, noblock=1) Ostrel::PointCloud {
  try {
    $result = SWIG_NewPointerObj(new Ostrel::PointCloud(std::move($1)), $&descriptor, SWIG_POINTER_OWN | %newpointer_flags);
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}

%feature("director") Ostrel::PointCloud;
// The storage pointer an override returns belongs to a cloud, never to the Python object.
%warnfilter(473) Ostrel::PointCloud::GetPointCloudData;
OSTREL_OVERRIDABLE(Ostrel::PointCloud, GetPointCloudData)
OSTREL_OVERRIDABLE(Ostrel::PointCloud, AddPoint)
OSTREL_OVERRIDABLE(Ostrel::PointCloud, GetPoint)
OSTREL_OVERRIDABLE(Ostrel::PointCloud, GetNumPoints)
OSTREL_OVERRIDABLE(Ostrel::PointCloud, SavePointCloudAsPly)
OSTREL_OVERRIDABLE(Ostrel::PointCloud, LoadPointCloudFromPly)
OSTREL_OVERRIDABLE(Ostrel::PointCloud, PrintPoints)

// The SDK forms that answer through reference parameters keep working under other names; the
// names Python programs use answer with Python objects (StereoHelpers.h).
%rename(_python_unfriendly_ComputeDistanceToPoint) Ostrel::ImageUtilityStereo::ComputeDistanceToPoint;
%rename(_python_unfriendly_ComputeDistanceBetweenPoints) Ostrel::ImageUtilityStereo::ComputeDistanceBetweenPoints;
%rename(_python_unfriendly_CreateDepthImage) Ostrel::ImageUtilityStereo::CreateDepthImage;
%rename(ComputeDistanceToPoint) Ostrel::ImageUtilityStereo::PythonComputeDistanceToPoint;
%rename(ComputeDistanceBetweenPoints) Ostrel::ImageUtilityStereo::PythonComputeDistanceBetweenPoints;
%rename(CreateDepthImage) Ostrel::ImageUtilityStereo::PythonCreateDepthImage;
%nothreadallow Ostrel::ImageUtilityStereo::PythonComputeDistanceToPoint;
%nothreadallow Ostrel::ImageUtilityStereo::PythonComputeDistanceBetweenPoints;
%nothreadallow Ostrel::ImageUtilityStereo::PythonCreateDepthImage;

%feature("docstring") Ostrel::ImageUtilityStereo::PythonComputeDistanceToPoint "\nPyObject *\nOstrel::ImageUtilityStereo::ComputeDistanceToPoint(const ImagePtr &disparityImage, const StereoCameraParameters &stereoParam, const ImagePixel &imagePixel)\n\nThe distance from the camera to the point of a pixel, in the unit of the baseline, as a float; None when the pixel has no point.";
%feature("docstring") Ostrel::ImageUtilityStereo::PythonComputeDistanceBetweenPoints "\nPyObject *\nOstrel::ImageUtilityStereo::ComputeDistanceBetweenPoints(const ImagePtr &disparityImage, const StereoCameraParameters &stereoParam, const ImagePixel &imagePixel1, const ImagePixel &imagePixel2)\n\nThe distance between the points of two pixels, in the unit of the baseline, as a float; None when either pixel has no point.";
%feature("docstring") Ostrel::ImageUtilityStereo::PythonCreateDepthImage "\nOstrel::ImagePtr\nOstrel::ImageUtilityStereo::CreateDepthImage(const ImagePtr &disparityImage, const StereoCameraParameters &stereoCameraParameters, uint16_t invalidDepthVal, [ImagePtr &depthImage,] list depth_range_list)\n\nThe depth image of a disparity image (Mono16, millimetres), returned or written into depthImage. Items 0 and 1 of depth_range_list (a list of at least two items) become the smallest and largest depth as floats.";

%extend Ostrel::ImageUtilityStereo {
  static PyObject *PythonComputeDistanceToPoint(const Ostrel::ImagePtr &disparityImage,
      const Ostrel::StereoCameraParameters &stereoParam, const Ostrel::ImagePixel &imagePixel) {
    return PyOstrel::DistanceToPoint(disparityImage, stereoParam, imagePixel);
  }
  static PyObject *PythonComputeDistanceBetweenPoints(const Ostrel::ImagePtr &disparityImage,
      const Ostrel::StereoCameraParameters &stereoParam, const Ostrel::ImagePixel &imagePixel1,
      const Ostrel::ImagePixel &imagePixel2) {
    return PyOstrel::DistanceBetweenPoints(disparityImage, stereoParam, imagePixel1, imagePixel2);
  }
  static PyObject *PythonCreateDepthImage(const Ostrel::ImagePtr &disparityImage,
      const Ostrel::StereoCameraParameters &stereoCameraParameters, uint16_t invalidDepthVal, PyObject *depth_range_list) {
    Ostrel::ImagePtr result;
    if (!PyOstrel::DepthImage(disparityImage, stereoCameraParameters, invalidDepthVal, 0, depth_range_list, result)) {
      return NULL;
    }
    return SWIG_NewPointerObj(new Ostrel::ImagePtr(result), SWIGTYPE_p_Ostrel__ImagePtr, SWIG_POINTER_OWN);
  }
  static PyObject *PythonCreateDepthImage(const Ostrel::ImagePtr &disparityImage,
      const Ostrel::StereoCameraParameters &stereoCameraParameters, uint16_t invalidDepthVal,
      Ostrel::ImagePtr &depthImage, PyObject *depth_range_list) {
    Ostrel::ImagePtr unused;
    if (!PyOstrel::DepthImage(disparityImage, stereoCameraParameters, invalidDepthVal, &depthImage, depth_range_list, unused)) {
      return NULL;
    }
    Py_RETURN_NONE;
  }
}

%include "Interface/IPointCloud.h"
%include "PointCloud.h"
%include "ImageUtilityStereo.h"

%clear const Ostrel::ImagePtr &;
%clear const Ostrel::StereoCameraParameters &;
%clear const Ostrel::PointCloudParameters &;
%clear const Ostrel::ImagePixel &;
%clear const Ostrel::PointCloud &;
%clear Ostrel::ImagePixel *pixel;
%clear uint16_t invalidDepthVal;
%clear Ostrel::PointCloud;
OSTREL_SELF_ARGUMENT(false)
