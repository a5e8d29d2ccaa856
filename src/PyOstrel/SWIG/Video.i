// Video files: the recorder OstrelVideo of libOstrelVideo and its three option records.
// Encoding runs with the interpreter lock released, like every SDK call.

%{
#include "OstrelVideo.h"
%}

// None (or a deleted proxy) as the recorder or record of a method is refused with the
// argument error instead of reaching the SDK as a null object.
OSTREL_SELF_ARGUMENT(true)
%include "VideoOptions.h"
%include "OstrelVideo.h"
OSTREL_SELF_ARGUMENT(false)
