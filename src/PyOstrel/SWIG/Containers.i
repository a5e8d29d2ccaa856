// Node and value lists, and the value lists with Python sequence access.

%{
#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/Autovector.h"
%}

%include "OstrelGenApi/Container.h"
%include "OstrelGenApi/Autovector.h"

// Indexing past the end ends a for loop: IndexError instead of OstrelException.
%define OSTREL_SEQUENCE_ACCESS(Class, Element)
%exception Class::__getitem__ {
  try {
    $action
  } catch (const Ostrel::Exception &) {
    SWIG_exception_fail(SWIG_IndexError, "Index out of bounds");
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}
%extend Class {
  size_t __len__() const {
    return $self->size();
  }
  Element __getitem__(size_t i) const {
    return (*$self)[i];
  }
}
%enddef

OSTREL_SEQUENCE_ACCESS(Ostrel::GenApi::int64_autovector_t, int64_t)
OSTREL_SEQUENCE_ACCESS(Ostrel::GenApi::double_autovector_t, double)
