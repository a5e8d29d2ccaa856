// Image lists: IImageList and the list class ImageList, which Python may subclass. Indexing
// and len() are defined on IImageList; indexing always runs the SDK's own lookup, and an
// index past the end raises IndexError, which ends a for loop.

%{
#include "ImageList.h"
%}

%feature("director") Ostrel::ImageList;

OSTREL_OVERRIDABLE(Ostrel::ImageList, GetSize)
OSTREL_OVERRIDABLE(Ostrel::ImageList, GetByIndex)
OSTREL_OVERRIDABLE(Ostrel::ImageList, GetByPixelFormat)
OSTREL_OVERRIDABLE(Ostrel::ImageList, GetByStreamIndex)
OSTREL_OVERRIDABLE(Ostrel::ImageList, GetByPayloadType)
OSTREL_OVERRIDABLE(Ostrel::ImageList, Clear)
OSTREL_OVERRIDABLE(Ostrel::ImageList, RemoveByIndex)
OSTREL_OVERRIDABLE(Ostrel::ImageList, RemoveByPixelFormat)
OSTREL_OVERRIDABLE(Ostrel::ImageList, RemoveByStreamIndex)
OSTREL_OVERRIDABLE(Ostrel::ImageList, RemoveByPayloadType)
OSTREL_OVERRIDABLE(Ostrel::ImageList, Append)
OSTREL_OVERRIDABLE(Ostrel::ImageList, Add)
OSTREL_OVERRIDABLE(Ostrel::ImageList, Release)
OSTREL_OVERRIDABLE(Ostrel::ImageList, Save)

%ignore Ostrel::IImageList::operator[];
%ignore Ostrel::ImageList::operator[];
%ignore Ostrel::ImageList::operator=;

OSTREL_SEQUENCE(Ostrel::IImageList, Ostrel::ImagePtr)

%include "Interface/IImageList.h"
%include "ImageList.h"
