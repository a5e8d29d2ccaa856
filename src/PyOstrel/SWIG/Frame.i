// What every wrapper shares: headers, the exception translation, the NumPy import and the
// docstring style.

%feature("autodoc", "2");

%begin %{
// Arrays are made through the NumPy 1.x C interface, compiled for the oldest feature
// level the module needs.
#define NPY_TARGET_VERSION NPY_1_17_API_VERSION
%}

%{
#include "Ostrel.h"
#include "PyOstrelSupport.h"
%}

%include <stdint.i>
%include <std_string.i>
%include <exception.i>

%{
#define SWIG_FILE_WITH_INIT
%}
%include "numpy.i"
%init %{
  import_array();
%}

%include "OstrelPlatform.h"
%include "OstrelTypes.h"

// Every wrapper whose SDK work can throw ends here. A Python error raised inside a Python
// override is already pending and travels on unchanged; an SDK failure sets the class
// attributes of OstrelException and raises it.
%exception {
  try {
    $action
  } catch (Swig::DirectorException &) {
    SWIG_fail;
  } catch (const Ostrel::Exception &e) {
    PyOstrel::RaiseOstrelException(e);
    SWIG_fail;
  }
}
// Member getters are not covered by %exception unless asked; a getter reached through an
// empty handle throws, and must translate like everything else.
%allowexception;
