// Image lists: IImageList and the list class ImageList, which Python may subclass. Indexing
// and len() are defined on IImageList; indexing always runs the SDK's own lookup, and an
// index past the end raises IndexError, which ends a for loop.

%{
#include "ImageList.h"
#include "DirectorErrors.h"
%}

%feature("director") Ostrel::ImageList;

// Each overridable method keeps the interpreter lock while it runs (a call on a subclass
// goes to Python and back without letting go of it), and an exception raised by a Python
// override reaches the SDK's caller as a director method error naming the method, the
// exception's type and its text.
%define OSTREL_OVERRIDABLE(Method)
%feature("nothreadallow") Ostrel::ImageList::Method;
%feature("director:except") Ostrel::ImageList::Method {
  if ($error != NULL) {
    throw Swig::DirectorMethodException(PyOstrel::TakeDirectorErrorText("Method").c_str());
  }
}
%enddef
OSTREL_OVERRIDABLE(GetSize)
OSTREL_OVERRIDABLE(GetByIndex)
OSTREL_OVERRIDABLE(GetByPixelFormat)
OSTREL_OVERRIDABLE(GetByStreamIndex)
OSTREL_OVERRIDABLE(GetByPayloadType)
OSTREL_OVERRIDABLE(Clear)
OSTREL_OVERRIDABLE(RemoveByIndex)
OSTREL_OVERRIDABLE(RemoveByPixelFormat)
OSTREL_OVERRIDABLE(RemoveByStreamIndex)
OSTREL_OVERRIDABLE(RemoveByPayloadType)
OSTREL_OVERRIDABLE(Append)
OSTREL_OVERRIDABLE(Add)
OSTREL_OVERRIDABLE(Release)

%ignore Ostrel::IImageList::operator[];
%ignore Ostrel::ImageList::operator[];
%ignore Ostrel::ImageList::operator=;

%exception Ostrel::IImageList::__getitem__ {
  try {
    $action
  } catch (const Ostrel::Exception &) {
    SWIG_exception_fail(SWIG_IndexError, "Index out of bounds");
  }
}
%extend Ostrel::IImageList {
  size_t __len__() const {
    return $self->GetSize();
  }
  Ostrel::ImagePtr __getitem__(size_t index) const {
    return (*$self)[static_cast<unsigned int>(index)];
  }
}

%include "Interface/IImageList.h"
%include "ImageList.h"
