// Node maps (INodeMap, INodeMapDyn, the standalone NodeMap), the device information of a
// description, feature bags and selector sets, and the memory port with which Python gives
// a standalone node map registers to work on.

%{
#include <cstring>
#include <string>
#include <vector>

#include "OstrelGenApi/IDeviceInfo.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/INodeMapDyn.h"
#include "OstrelGenApi/NodeMap.h"
#include "OstrelGenApi/Persistence.h"
#include "OstrelGenApi/MemoryPort.h"
%}

// The build number of the engine comes back as the result of GetGenApiVersion; Python has
// no object to receive a uint16_t.
%apply uint16_t *OUTPUT { uint16_t & Build };


%include "OstrelGenApi/INodeMap.h"
%include "OstrelGenApi/INodeMapDyn.h"
%include "OstrelGenApi/IDeviceInfo.h"
%include "OstrelGenApi/NodeMap.h"

%clear uint16_t & Build;
%clear Ostrel::GenApi::IPort *pPort;
%clear bool Connect;
%clear void const *zipData;
%clear size_t zipSize;

// Feature persistence. The stream functions keep the SDK's names; Python has no stream
// object to give them, so they are reachable only with streams made by other SDK calls.
%rename(__lshift__) Ostrel::GenApi::operator<<;
%rename(__rshift__) Ostrel::GenApi::operator>>;
%include "OstrelGenApi/Persistence.h"

// Byte strings in and out of the memory port.
%typemap(in) (const void *pData, size_t size) (Py_buffer view) {
  if (PyObject_GetBuffer($input, &view, PyBUF_SIMPLE) != 0) {
    SWIG_fail;
  }
  $1 = view.buf;
  $2 = static_cast<size_t>(view.len);
}
%typemap(freearg) (const void *pData, size_t size) {
  if ($1) {
    PyBuffer_Release(&view$argnum);
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING) (const void *pData, size_t size) {
  $1 = PyObject_CheckBuffer($input) ? 1 : 0;
}
%typemap(out) PyOstrel::PortBytes {
  $result = PyBytes_FromStringAndSize(reinterpret_cast<const char *>($1.data()), static_cast<Py_ssize_t>($1.size()));
}

%{
namespace PyOstrel
{
    // The bytes a memory port hands to Python, copied out with the lock released.
    typedef std::vector<uint8_t> PortBytes;
}
%}

// The port implements the untyped Read and Write of IPort, which Python reaches through the
// byte-string forms below instead.
%feature("notabstract") Ostrel::GenApi::MemoryPort;

%include "OstrelGenApi/MemoryPort.h"

%extend Ostrel::GenApi::MemoryPort {
  /** The whole content, as bytes. */
  PyOstrel::PortBytes Content() const {
    return $self->Content();
  }
  /**
   * Reads Length bytes at Address.
   *
   * @param Address The address of the first byte.
   * @param Length  The number of bytes.
   */
  PyOstrel::PortBytes Read(int64_t Address, int64_t Length) {
    // A length the block cannot hold is refused before anything is allocated.
    if (Length < 0 || static_cast<uint64_t>(Length) > $self->Size()) {
      throw PYOSTREL_ERROR(GenApiNodeMap, "Read", Ostrel::OSTREL_ERR_INVALID_PARAMETER,
                           "the length is negative or larger than the port's memory");
    }
    PyOstrel::PortBytes bytes;
    bytes.resize(static_cast<size_t>(Length));
    $self->Read(bytes.data(), Address, Length);
    return bytes;
  }
  /**
   * Writes bytes at Address.
   *
   * @param pData   Any object with the buffer interface.
   * @param Address The address of the first byte.
   */
  void Write(const void* pData, size_t size, int64_t Address) {
    $self->Write(pData, Address, static_cast<int64_t>(size));
  }
}
