// GenApi enumerations (module integers), the access-mode combination and the predicates'
// integer forms.

%{
#include "OstrelGenApi/Types.h"
%}

%include "OstrelGenApi/Types.h"
