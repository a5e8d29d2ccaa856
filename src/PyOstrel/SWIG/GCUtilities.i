// GenICam string, file, URL and environment utilities, the constants of their header, and
// the enumeration text helpers (which take gcstring parameters, so they follow the str
// rules declared before this file).

%{
#include "OstrelGenApi/GCUtilities"
#include "OstrelGenApi/EnumClasses.h"
%}

%include "OstrelGenApi/GCUtilities"
%include "OstrelGenApi/EnumClasses.h"
