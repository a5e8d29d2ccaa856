// Register buffers. Reading returns a new bytearray of the requested size; writing takes a
// NumPy array or any sequence that converts to a one-dimensional array of unsigned bytes.
// The typemaps are declared before the register interface, its pointer and its node class
// are wrapped, so that all three get the same forms.

%{
#include <new>
#include <stdexcept>
#include <vector>

#include "OstrelGenApi/IRegister.h"

namespace PyOstrel
{
    // The bytes of a sized register read, copied out with the lock released.
    typedef std::vector<uint8_t> RegisterBytes;

    // Reads size bytes of a register. A size the register cannot hold is refused before
    // anything is allocated, so a negative or absurd size is an error, not a crash.
    inline RegisterBytes ReadRegister(Ostrel::GenApi::IRegister& reg, int64_t size, bool verify, bool ignoreCache)
    {
        if (size < 0)
        {
            throw PYOSTREL_ERROR(GenApiRegister, "Get", Ostrel::OSTREL_ERR_INVALID_PARAMETER,
                                 "the number of bytes to read must not be negative");
        }
        if (size > reg.GetLength())
        {
            throw PYOSTREL_ERROR(GenApiRegister, "Get", Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                                 "the number of bytes to read exceeds the register's length");
        }
        RegisterBytes buffer;
        try
        {
            buffer.assign(static_cast<size_t>(size), 0);
        }
        catch (const std::bad_alloc&)
        {
            throw PYOSTREL_ERROR(GenApiRegister, "Get", Ostrel::OSTREL_ERR_OUT_OF_MEMORY, "not enough memory for the bytes to read");
        }
        reg.Get(buffer.data(), size, verify, ignoreCache);
        return buffer;
    }
}
%}

%typemap(out) PyOstrel::RegisterBytes {
  $result = PyByteArray_FromStringAndSize(reinterpret_cast<const char *>($1.data()), static_cast<Py_ssize_t>($1.size()));
}

// Writes: the buffer and its length are one Python argument; Verify stays argument 4.
%typemap(in, fragment="NumPy_Fragments") (const uint8_t *pBuffer, int64_t Length) (PyArrayObject *array = NULL, int is_new_object = 0) {
  npy_intp size[1] = { -1 };
  if (PyBytes_Check($input)) {
    // NumPy takes bytes for one string scalar; here they are the bytes to write.
    array = reinterpret_cast<PyArrayObject *>(PyArray_FromBuffer($input, PyArray_DescrFromType(NPY_UBYTE), -1, 0));
    is_new_object = array != NULL;
  } else {
    array = obj_to_array_contiguous_allow_conversion($input, NPY_UBYTE, &is_new_object);
  }
  if (!array || !require_dimensions(array, 1) || !require_size(array, size, 1)) {
    SWIG_fail;
  }
  $1 = reinterpret_cast<uint8_t *>(array_data(array));
  $2 = static_cast<int64_t>(array_size(array, 0));
}
%typemap(freearg) (const uint8_t *pBuffer, int64_t Length) {
  if (is_new_object$argnum && array$argnum) {
    Py_DECREF(array$argnum);
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_INT8_ARRAY, fragment="NumPy_Macros") (const uint8_t *pBuffer, int64_t Length) {
  $1 = (is_array($input) || PySequence_Check($input)) ? 1 : 0;
}
%typemap(doc) (const uint8_t *pBuffer, int64_t Length) "pBuffer: numpy.ndarray or sequence of bytes";

// The raw read writes into native memory; a null buffer is refused.
OSTREL_REFUSE_NULL(uint8_t *, pBuffer)

%define OSTREL_SIZED_REGISTER_READS(Target)
  /**
   * Reads the register into a new bytearray.
   *
   * @param size_read The number of bytes to read.
   */
  PyOstrel::RegisterBytes Get(int64_t size_read) {
    return PyOstrel::ReadRegister(Target, size_read, false, false);
  }
  /**
   * Reads the register into a new bytearray.
   *
   * @param size_read    The number of bytes to read.
   * @param verify_range True to check that the node is readable first.
   */
  PyOstrel::RegisterBytes Get(int64_t size_read, bool verify_range) {
    return PyOstrel::ReadRegister(Target, size_read, verify_range, false);
  }
  /**
   * Reads the register into a new bytearray.
   *
   * @param size_read    The number of bytes to read.
   * @param verify_range True to check that the node is readable first.
   * @param ignore_cache True to read from the device even when a cached value exists.
   */
  PyOstrel::RegisterBytes Get(int64_t size_read, bool verify_range, bool ignore_cache) {
    return PyOstrel::ReadRegister(Target, size_read, verify_range, ignore_cache);
  }
%enddef

%extend Ostrel::GenApi::IRegister {
  OSTREL_SIZED_REGISTER_READS(*$self)
}

// The pointer's own Get hides the forwarded one, so the raw form is restated beside the
// sized ones; every form goes through the null check of operator->.
%extend Ostrel::GenApi::CPointer< IRegister, IBase > {
  /**
   * Reads the register into native memory.
   *
   * @param pBuffer     Receives the bytes.
   * @param Length      The number of bytes to read.
   * @param Verify      True to check that the node is readable first.
   * @param IgnoreCache True to read from the device even when a cached value exists.
   */
  void Get(uint8_t* pBuffer, int64_t Length, bool Verify = false, bool IgnoreCache = false) {
    (*$self)->Get(pBuffer, Length, Verify, IgnoreCache);
  }
  OSTREL_SIZED_REGISTER_READS(*$self->operator->())
}
