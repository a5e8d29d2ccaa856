// The system singleton: ISystem, System (with the static GetInstance), the handle SystemPtr,
// and the two small value records LibraryVersion and ActionCommandResult.
//
// The system and the object behind a handle belong to the SDK: Python reaches them borrowed
// and never constructs or destroys them itself.

%{
#include "System.h"
#include "SystemPtr.h"
#include "SystemTypes.h"
%}

// The handle class is defined after the system classes (its forwarders need them), but
// GetInstance returns it.
namespace Ostrel
{
    class SystemPtr;
}

// The transport-layer features are a member of the system object, read as a borrowed view;
// the member itself cannot be re-seated.
%immutable Ostrel::ISystem::TLSystem;

// RegisterEventHandler has one form per arity (its second parameter has a default), and the
// handler is the only object it takes: any object passes selection, so that a handler of the
// wrong class gets the argument error naming the handler type rather than the bare overload
// mismatch.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) Ostrel::EventHandler &evtHandlerToRegister "$1 = 1;";

%include "Interface/ISystem.h"
%include "System.h"

OSTREL_HANDLE(_SWIG_SysPtr, "SystemPtr.h", ISystem)

%clear Ostrel::EventHandler &evtHandlerToRegister;
