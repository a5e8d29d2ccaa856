// Typed enumeration nodes: IEnumerationT_<E> reads and writes an enumeration feature as a
// value of the SDK enumeration E. One class per enumeration type of the feature tables.

%{
#include "OstrelGenApi/IEnumerationT.h"

// The typed enumerations are instantiated with the enumeration type written as the Ostrel
// namespace names it (IEnumerationT< AcquisitionModeEnums >), which is how they read in
// messages and overload prototypes; the wrapper code that spells them so needs the namespace.
using namespace Ostrel;
%}

%include "OstrelGenApi/IEnumerationT.h"
%include "EnumerationTypes.i"
