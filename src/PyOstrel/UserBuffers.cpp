#include "UserBuffers.h"

#include <list>
#include <string>

#include "PyOstrelSupport.h"

namespace PyOstrel
{
    namespace
    {
        bool ExportWritable(PyObject* obj, std::vector<Py_buffer>& views)
        {
            Py_buffer view;
            if (PyObject_GetBuffer(obj, &view, PyBUF_WRITABLE | PyBUF_ANY_CONTIGUOUS) != 0)
            {
                PyErr_Clear();
                return false;
            }
            views.push_back(view);
            return true;
        }

        // Exports that the cameras may still write into, and the address lists handed to
        // them; never released.
        std::vector<Py_buffer>& KeptViews()
        {
            static std::vector<Py_buffer>* kept = new std::vector<Py_buffer>;
            return *kept;
        }

        std::list<std::vector<void*> >& KeptAddresses()
        {
            static std::list<std::vector<void*> >* kept = new std::list<std::vector<void*> >;
            return *kept;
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
        ReleaseAll();
        m_none = obj == Py_None;
        if (m_none)
            return true;
        if (single)
            return ExportWritable(obj, m_views);
        if (!PyList_Check(obj) && !PyTuple_Check(obj))
            return false;
        PyObject* items = PySequence_Fast(obj, "");
        if (!items)
        {
            PyErr_Clear();
            return false;
        }
        const Py_ssize_t count = PySequence_Fast_GET_SIZE(items);
        for (Py_ssize_t i = 0; i < count; ++i)
        {
            if (!ExportWritable(PySequence_Fast_GET_ITEM(items, i), m_views))
            {
                Py_DECREF(items);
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
        return m_none ? nullptr : m_addresses.data();
    }

    bool UserBuffers::Fits(uint64_t count, uint64_t size) const
    {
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
        if (count == 1 && m_views.size() == 1)
            message += "the buffer holds " + std::to_string(m_views.front().len) + " bytes, " + std::to_string(size) +
                       " were given as its size";
        else
            message += std::to_string(m_views.size()) + " buffers were given for " + std::to_string(count) +
                       " of " + std::to_string(size) + " bytes each";
        message += ". Pass buffers at least as large as the sizes stated.";
        return PYOSTREL_ERROR(Camera, funcName, Ostrel::OSTREL_ERR_BUFFER_TOO_SMALL, message.c_str());
    }

    void UserBuffers::KeepForever()
    {
        std::vector<Py_buffer>& kept = KeptViews();
        kept.insert(kept.end(), m_views.begin(), m_views.end());
        m_views.clear();
        // A moved vector keeps its storage, so the address list the SDK was given stays put.
        if (!m_addresses.empty())
            KeptAddresses().push_back(std::move(m_addresses));
        m_addresses.clear();
    }
} // namespace PyOstrel
