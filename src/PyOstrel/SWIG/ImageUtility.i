// Image utilities: scaling and normalising, heat maps, polarisation and colour correction.
// Every method is static, so each is a flat function without self; the classes can still be
// instantiated, and their instances hold nothing.

// None or a deleted proxy as the object of a record's or a cloud's method is refused with
// the argument error instead of reaching a null object.
OSTREL_SELF_ARGUMENT(true)

%{
#include "ImageUtility.h"
#include "ImageUtilityCCM.h"
#include "ImageUtilityHeatmap.h"
#include "ImageUtilityPolarization.h"
%}

// None as a source image, or as the settings, passes overload selection, so that the form it
// picks reports the precise null-reference error for that argument rather than a bare overload
// mismatch; no form of these classes has a pointer to choose instead.
%define OSTREL_NONE_SELECTS(Type)
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) Type & {
  void *vptr = 0;
  $1 = ($input == Py_None) || SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $descriptor, 0));
}
%enddef
OSTREL_NONE_SELECTS(const Ostrel::ImagePtr)
OSTREL_NONE_SELECTS(const Ostrel::CCMSettings)

// CustomCCMCode is written from a str, and read as the record's own std::string, a pointer
// object valid while the record lives (the code is meant to be set, not read back).
%typemap(out) const std::string & CustomCCMCode "$result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor(std::string *), 0);";

%include "ImageUtility.h"
%include "ImageUtilityHeatmap.h"
%include "ImageUtilityPolarization.h"
%include "ImageUtilityCCM.h"

%clear const Ostrel::ImagePtr &;
%clear const Ostrel::CCMSettings &;
%clear const std::string & CustomCCMCode;
OSTREL_SELF_ARGUMENT(false)
