// The settings of the image file formats: one plain record per format, made without arguments
// with the format's defaults, adjusted field by field and passed to IImage.Save, which picks
// the format by the record's class. The reserved block is a fixed array: its getter gives a
// pointer object into the record, its setter copies 16 values from another record's.

%{
#include "ImageFileOptions.h"
%}

%include "ImageFileOptions.h"

// Save(name, None) picks the first option form, whose conversion then refuses None with the
// null-reference error rather than leaving the caller with a bare overload mismatch.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) const Ostrel::PNGOption & {
  void *vptr = 0;
  $1 = ($input == Py_None) || SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $descriptor, SWIG_POINTER_NO_NULL));
}
