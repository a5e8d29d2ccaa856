// Chunk data and inference results: IChunkData and ChunkData (what a camera appended to a
// frame, read as the frame arrived), and the inference box records with the parsed result that
// holds them.
//
// IImage.GetChunkData() returns the image's chunk data borrowed: its proxy keeps the image's
// proxy alive, and the SDK keeps the values for the life of the image object, so reading them
// after Release() gives the frame's values, never freed memory. ChunkData(src) is a copy of
// Python's own.

%{
#include "ChunkData.h"
#include "InferenceBoundingBox.h"
%}

// Python makes chunk data only as a copy of another's; assignment is C++'s.
%ignore Ostrel::ChunkData::ChunkData();
%ignore Ostrel::ChunkData::operator=;
%ignore Ostrel::InferenceBoundingBoxResult::operator=;
%ignore Ostrel::IChunkData::operator=;

// None as the result to copy passes overload selection, so that the copy constructor reports
// the precise null-reference error rather than a bare overload mismatch (the byte-buffer form
// takes two arguments, so nothing else could have been meant).
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) const Ostrel::InferenceBoundingBoxResult & {
  void *vptr = 0;
  $1 = ($input == Py_None) || SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $descriptor, 0));
}

// A node map to read the chunks from must be there.
OSTREL_REFUSE_NULL(Ostrel::GenApi::INodeMap *, pNodeMap)

// The shapes inside a box are views into it: each view keeps the box's proxy alive, and an
// explicit delete of the box leaves the box to die with the last view. Assigning a shape
// copies it into the box; None is refused rather than read.
%define OSTREL_BOX_SHAPE(Type, Name)
%typemap(out, noblock=1) Type *Name {
  $result = PyOstrel_ReferenceResult(swig_obj[0], SWIG_as_voidptr($1), $descriptor);
  if (!$result) {
    SWIG_fail;
  }
}
OSTREL_REFUSE_NULL(Type *, Name)
%enddef
OSTREL_BOX_SHAPE(Ostrel::InferenceBoxRect, rect)
OSTREL_BOX_SHAPE(Ostrel::InferenceBoxCircle, circle)
OSTREL_BOX_SHAPE(Ostrel::InferenceBoxRotatedRect, rotatedRect)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::InferenceBoundingBox, InferenceBoundingBox)

%include "InferenceBoundingBox.h"
%include "Interface/IChunkData.h"
%include "ChunkData.h"

%clear Ostrel::InferenceBoxRect *rect;
%clear Ostrel::InferenceBoxCircle *circle;
%clear Ostrel::InferenceBoxRotatedRect *rotatedRect;
