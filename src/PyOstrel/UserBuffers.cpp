/*
 * Lends writable, contiguous Python buffers to a camera as its user buffers. Lend exports either
 * one object or each item of a list or tuple through the buffer protocol, keeping the views and
 * their addresses; passing None records that no buffers are given. Fits and SizeError check the
 * views against the stated count and size. The caller takes the address list from Blocks before
 * TakeOwner, which moves the exports into a shared_ptr. That shared_ptr releases them, with the
 * interpreter lock, when its last copy goes.
 */
#include "UserBuffers.h"

#include <string>

#include "PyOstrelSupport.h"

namespace PyOstrel
{
    namespace
    {
        bool ExportWritable(PyObject* obj, std::vector<Py_buffer>& views)
        {
            Py_buffer view;
            // PyBUF_ANY_CONTIGUOUS accepts C or Fortran order, so buf is one block of len bytes. A
            // read-only or strided object fails here, and its error is cleared so the caller
            // decides how to report it.
            if (PyObject_GetBuffer(obj, &view, PyBUF_WRITABLE | PyBUF_ANY_CONTIGUOUS) != 0)
            {
                PyErr_Clear();
                return false;
            }
            views.push_back(view);
            return true;
        }

        // The exports of one SetUserBuffers call while a camera holds them.
        struct HeldExports
        {
            std::vector<Py_buffer> views;
            std::vector<void*> addresses;
        };

        bool InterpreterGone()
        {
#if PY_VERSION_HEX >= 0x030D0000
            // Py_IsFinalizing is public from Python 3.13; earlier versions have only the
            // underscored form.
            return !Py_IsInitialized() || Py_IsFinalizing();
#else
            return !Py_IsInitialized() || _Py_IsFinalizing();
#endif
        }

        void ReleaseHeld(HeldExports* held)
        {
            // A camera that goes while the interpreter shuts down must not take the lock of an
            // interpreter that no longer exists; the process is ending and the memory with it.
            if (InterpreterGone())
                return;
            // Releasing a view needs the lock, and the shared_ptr deleter may run on any thread.
            const PyGILState_STATE state = PyGILState_Ensure();
            for (Py_buffer& view : held->views)
                PyBuffer_Release(&view);
            delete held;
            PyGILState_Release(state);
        }
    } // namespace

    UserBuffers::~UserBuffers()
    {
        ReleaseAll();
    }

    void UserBuffers::ReleaseAll()
    {
        for (Py_buffer& view : m_views)
            PyBuffer_Release(&view);
        m_views.clear();
        m_addresses.clear();
    }

    bool UserBuffers::Lend(PyObject* obj, bool single)
    {
        // Exports from an earlier call are released first, so the object holds only the latest
        // call's buffers.
        ReleaseAll();
        m_none = obj == Py_None;
        if (m_none)
            return true;
        // In single mode m_addresses stays empty; Block gives the one address.
        if (single)
            return ExportWritable(obj, m_views);
        if (!PyList_Check(obj) && !PyTuple_Check(obj))
            return false;
        PyObject* items = PySequence_Fast(obj, "");
        if (!items)
        {
            // The error is cleared, so the empty message passed to PySequence_Fast is never shown.
            PyErr_Clear();
            return false;
        }
        const Py_ssize_t count = PySequence_Fast_GET_SIZE(items);
        for (Py_ssize_t i = 0; i < count; ++i)
        {
            if (!ExportWritable(PySequence_Fast_GET_ITEM(items, i), m_views))
            {
                Py_DECREF(items);
                // Views exported before the failing item are released, so a failed call leaves
                // nothing exported.
                ReleaseAll();
                return false;
            }
        }
        Py_DECREF(items);
        for (Py_buffer& view : m_views)
            m_addresses.push_back(view.buf);
        return true;
    }

    void* UserBuffers::Block()
    {
        return m_views.empty() ? nullptr : m_views.front().buf;
    }

    void** UserBuffers::Blocks()
    {
        // Gives null for None; otherwise one address per item, in sequence order.
        return m_none ? nullptr : m_addresses.data();
    }

    bool UserBuffers::Fits(uint64_t count, uint64_t size) const
    {
        // With count 2 and size 4096, three buffers of 4096 bytes fit; a count of 4 or a size of
        // 8192 does not. Extra buffers beyond count are allowed.
        if (m_none)
            return true;
        if (count > m_views.size())
            return false;
        for (uint64_t i = 0; i < count; ++i)
            if (static_cast<uint64_t>(m_views[i].len) < size)
                return false;
        return true;
    }

    Ostrel::Exception UserBuffers::SizeError(const char* funcName, uint64_t count, uint64_t size) const
    {
        std::string message = "The user buffers are smaller than stated: ";
        // The one-buffer wording is used only when exactly one buffer was given for a count of
        // one.
        if (count == 1 && m_views.size() == 1)
            message += "the buffer holds " + std::to_string(m_views.front().len) + " bytes, " + std::to_string(size) +
                       " were given as its size";
        else
            message += std::to_string(m_views.size()) + " buffers were given for " + std::to_string(count) +
                       " of " + std::to_string(size) + " bytes each";
        message += ". Pass buffers at least as large as the sizes stated.";
        return PYOSTREL_ERROR(Camera, funcName, Ostrel::OSTREL_ERR_BUFFER_TOO_SMALL, message.c_str());
    }

    std::shared_ptr<void> UserBuffers::TakeOwner()
    {
        // The address list moves with the exports: a moved vector keeps its storage, so the
        // list the camera was given stays where it is.
        HeldExports* held = new HeldExports{std::move(m_views), std::move(m_addresses)};
        // Moved-from vectors are left in an unspecified state, so they are cleared before the
        // object is used again.
        m_views.clear();
        m_addresses.clear();
        // The deleter receives a void pointer. ReleaseHeld releases the views and then deletes the
        // HeldExports.
        return std::shared_ptr<void>(held, [](void* p) { ReleaseHeld(static_cast<HeldExports*>(p)); });
    }
} // namespace PyOstrel
