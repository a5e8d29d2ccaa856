// Transport-layer interfaces: IInterface and its handle InterfacePtr. The object behind a
// handle belongs to the SDK; Python reaches it borrowed.

%{
#include "InterfacePtr.h"
#include "SystemTypes.h"
%}

// The version and action-command records, taken and returned by the interface and the
// system.
%include "SystemTypes.h"

// The transport-layer features are a member of the interface object, read as a borrowed
// view; the member itself cannot be re-seated.
%immutable Ostrel::IInterface::TLInterface;

%include "Interface/IInterface.h"

OSTREL_HANDLE(_SWIG_IFacePtr, "InterfacePtr.h", IInterface)
