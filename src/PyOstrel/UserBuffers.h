#ifndef PYOSTREL_USERBUFFERS_H
#define PYOSTREL_USERBUFFERS_H

// Python memory lent to a camera as stream buffers (SetUserBuffers). The camera writes whole
// frames into it from its own threads, long after the call, so only writable, contiguous
// buffer objects of a checked size are accepted, and their buffer exports go to the camera
// as the owner of the memory: the camera holds them until other buffers replace them or the
// camera goes, and until the last image taken from them is released. An export also stops
// a bytearray or an array from being resized or freed while the camera holds it.

#include <Python.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "OstrelException.h"

namespace PyOstrel
{
    /** The buffer exports of one SetUserBuffers call, released unless kept. */
    class UserBuffers
    {
      public:
        UserBuffers() = default;
        ~UserBuffers();
        UserBuffers(const UserBuffers&) = delete;
        UserBuffers& operator=(const UserBuffers&) = delete;

        /**
         * Exports the buffers of obj: one writable contiguous buffer object when single is
         * true, else a list or tuple of them; None exports nothing (a null pointer). Returns
         * false for anything else, with no Python error left set.
         */
        bool Lend(PyObject* obj, bool single);

        /** The one block (single form), or a null pointer for None. */
        void* Block();

        /** The blocks' addresses (several-block form), or a null pointer for None. */
        void** Blocks();

        /**
         * Whether the exports hold count buffers of at least size bytes each (for the
         * single form, count is 1 and size the total). None fits anything: the SDK refuses
         * the null pointer itself.
         */
        bool Fits(uint64_t count, uint64_t size) const;

        /** The error for buffers that do not fit, naming the flat function. */
        Ostrel::Exception SizeError(const char* funcName, uint64_t count, uint64_t size) const;

        /**
         * Hands the exports (and so the objects behind them) to an owner that releases them,
         * under the interpreter lock, when the last copy of it goes, on whichever thread that
         * happens. The block addresses handed out by Blocks() stay valid as long as the owner.
         * Afterwards this object holds nothing.
         */
        std::shared_ptr<void> TakeOwner();

      private:
        void ReleaseAll();

        std::vector<Py_buffer> m_views;
        std::vector<void*> m_addresses;
        bool m_none = false;
    };
} // namespace PyOstrel

#endif
