// OSTREL_SEQUENCE(ListClass, Element) makes an SDK list class a Python sequence: len() is
// its GetSize(), and indexing runs the SDK's own operator[], copying the element handle it
// returns. An index the SDK rejects raises IndexError "Index out of bounds" (so a for loop
// ends at the end of the list) without touching OstrelException; a negative index is an
// OverflowError of the argument, as for any unsigned parameter.

%{
#include <climits>
%}

%define OSTREL_SEQUENCE(ListClass, Element)
%exception ListClass::__getitem__ {
  try {
    $action
  } catch (const Ostrel::Exception &) {
    SWIG_exception_fail(SWIG_IndexError, "Index out of bounds");
  } OSTREL_CATCH_NATIVE_EXCEPTIONS
}
%extend ListClass {
  size_t __len__() const {
    return $self->GetSize();
  }
  Element __getitem__(size_t i) const {
    // The SDK indexes with 32 bits; a larger index is past the end of any list rather than
    // a smaller index wrapped around.
    if (i > UINT_MAX) {
      throw PYOSTREL_ERROR(Sequences, "__getitem__", Ostrel::OSTREL_ERR_INVALID_INDEX, "Index out of bounds");
    }
    return (*$self)[static_cast<unsigned int>(i)];
  }
}
%enddef
