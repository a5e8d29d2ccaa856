// Typed enumeration nodes: IEnumerationT_<E> reads and writes an enumeration feature as a
// value of the SDK enumeration E. One class per enumeration type of the feature tables.

%{
#include "OstrelGenApi/IEnumerationT.h"
%}

%include "OstrelGenApi/IEnumerationT.h"
%include "EnumerationTypes.i"
