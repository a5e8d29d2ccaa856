// Camera lists: the interface ICameraList and the list class CameraList, which Python may
// subclass. len() and indexing are defined on ICameraList; indexing always runs the SDK's own
// lookup, and an index past the end raises IndexError, which ends a for loop.

%{
#include "CameraList.h"
%}

%feature("director") Ostrel::CameraList;
OSTREL_OVERRIDABLE(Ostrel::CameraList, GetSize)
OSTREL_OVERRIDABLE(Ostrel::CameraList, GetByIndex)
OSTREL_OVERRIDABLE(Ostrel::CameraList, GetBySerial)
OSTREL_OVERRIDABLE(Ostrel::CameraList, GetByDeviceID)
OSTREL_OVERRIDABLE(Ostrel::CameraList, Clear)
OSTREL_OVERRIDABLE(Ostrel::CameraList, Add)
OSTREL_OVERRIDABLE(Ostrel::CameraList, Remove)
OSTREL_OVERRIDABLE(Ostrel::CameraList, RemoveBySerial)
OSTREL_OVERRIDABLE(Ostrel::CameraList, RemoveByIndex)
OSTREL_OVERRIDABLE(Ostrel::CameraList, RemoveByDeviceID)
OSTREL_OVERRIDABLE(Ostrel::CameraList, Append)

%ignore Ostrel::ICameraList::operator[];
%ignore Ostrel::CameraList::operator[];
%ignore Ostrel::CameraList::operator=;

OSTREL_SEQUENCE(Ostrel::ICameraList, Ostrel::CameraPtr)

%include "Interface/ICameraList.h"
%include "CameraList.h"
