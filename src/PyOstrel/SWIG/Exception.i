// OstrelException: created once at import, kept for the exception translation.
%ignore Ostrel::Exception;
%include "OstrelException.h"

%init %{
  if (!PyOstrel::CreateOstrelException(d)) {
    return NULL;
  }
%}

%pythoncode %{
OstrelException = _PyOstrel.OstrelException
%}
