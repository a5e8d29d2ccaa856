// Interface lists: the interface IInterfaceList and the list class InterfaceList, which
// Python may subclass. len() and indexing are defined on IInterfaceList as for camera lists.

%{
#include "InterfaceList.h"
%}

%feature("director") Ostrel::InterfaceList;
OSTREL_OVERRIDABLE(Ostrel::InterfaceList, GetSize)
OSTREL_OVERRIDABLE(Ostrel::InterfaceList, GetByIndex)
OSTREL_OVERRIDABLE(Ostrel::InterfaceList, Clear)
OSTREL_OVERRIDABLE(Ostrel::InterfaceList, Add)
OSTREL_OVERRIDABLE(Ostrel::InterfaceList, Remove)
OSTREL_OVERRIDABLE(Ostrel::InterfaceList, Append)

%ignore Ostrel::IInterfaceList::operator[];
%ignore Ostrel::InterfaceList::operator[];
%ignore Ostrel::InterfaceList::operator=;

OSTREL_SEQUENCE(Ostrel::IInterfaceList, Ostrel::InterfacePtr)

%include "Interface/IInterfaceList.h"
%include "InterfaceList.h"
