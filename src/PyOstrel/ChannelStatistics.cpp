/*
 * Builds one channel's statistics record. The SDK computes the statistics without the interpreter
 * lock, and only the histogram's copy into a NumPy array happens under it, through
 * InterpreterLock. The record owns one reference to its histogram: the destructor drops it, and
 * GetHistogram and SetHistogram keep the count balanced. ImportNumPyForStatistics must succeed
 * before any array is made, since PyArray_New goes through the API table it imports.
 */
#include "ChannelStatistics.h"

#define NPY_NO_DEPRECATED_API NPY_1_17_API_VERSION
#define NPY_TARGET_VERSION NPY_1_17_API_VERSION
#include <numpy/arrayobject.h>

#include <cstdlib>
#include <cstring>

#include "ImageStatistics.h"
#include "PyOstrelSupport.h"

namespace PyOstrel
{
    namespace
    {
        /** Holds the interpreter lock for a scope, from any thread. */
        class InterpreterLock
        {
          public:
            // PyGILState_Ensure works whether or not this thread already holds the lock, so these
            // scopes may nest.
            InterpreterLock() : m_state(PyGILState_Ensure()) {}
            ~InterpreterLock()
            {
                PyGILState_Release(m_state);
            }

          private:
            PyGILState_STATE m_state;
        };

        // Returned, not thrown, so that each caller throws with its own line.
        Ostrel::Exception OutOfMemory(int line)
        {
            return Ostrel::Exception(
                line, "PyOstrel_wrap", "ChannelStatistics", BuildDate, BuildTime, "Unable to allocate memory.",
                Ostrel::OSTREL_ERR_OUT_OF_MEMORY);
        }
    } // namespace

    bool ImportNumPyForStatistics()
    {
        return _import_array() >= 0;
    }

    ChannelStatistics::ChannelStatistics(const Ostrel::IImage& image, int channelIndex)
        : channel(channelIndex),
          range_min(0),
          range_max(0),
          pixel_value_min(0),
          pixel_value_max(0),
          num_pixel_values(0),
          pixel_value_mean(0.0f),
          histogram(nullptr)
    {
        const auto which = static_cast<Ostrel::StatisticsChannel>(channelIndex);
        Ostrel::ImageStatistics statistics;
        statistics.SetChannelStatus(which, true); // refuses a value that is no channel
        image.CalculateStatistics(statistics);
        int* counts = nullptr;
        statistics.GetStatistics(
            which, &range_min, &range_max, &pixel_value_min, &pixel_value_max, &num_pixel_values, &pixel_value_mean, &counts);

        // NumPy frees an array that owns its data with free(), so malloc backs the copy.
        const size_t bytes = size_t(num_pixel_values) * 4;
        // One byte is asked for when the histogram is empty, since malloc(0) may return null and
        // read as out of memory; 256 values give 1024 bytes.
        void* copy = std::malloc(bytes == 0 ? 1 : bytes);
        if (copy == nullptr)
            throw OutOfMemory(__LINE__);
        if (bytes != 0)
            std::memcpy(copy, counts, bytes);
        InterpreterLock lock;
        npy_intp length = static_cast<npy_intp>(num_pixel_values);
        PyObject* array = PyArray_New(&PyArray_Type, 1, &length, NPY_INT32, nullptr, copy, 0,
                                      NPY_ARRAY_CARRAY, nullptr);
        if (array == nullptr)
        {
            std::free(copy);
            PyErr_Clear();
            throw OutOfMemory(__LINE__);
        }
        // Set only after creation succeeds, so that NumPy frees the copy with the array; a failed
        // creation leaves the copy to be freed above.
        PyArray_ENABLEFLAGS(reinterpret_cast<PyArrayObject*>(array), NPY_ARRAY_OWNDATA);
        histogram = array;
    }

    ChannelStatistics::~ChannelStatistics()
    {
        // Once the interpreter has ended there is none to give the reference back to, so it is
        // kept.
        if (histogram == nullptr || !Py_IsInitialized())
            return;
        InterpreterLock lock;
        Py_DECREF(histogram);
    }

    PyObject* GetHistogram(const ChannelStatistics& statistics)
    {
        InterpreterLock lock;
        // A record without a histogram reads as None; a new reference either way.
        PyObject* histogram = statistics.histogram ? statistics.histogram : Py_None;
        Py_INCREF(histogram);
        return histogram;
    }

    void SetHistogram(ChannelStatistics& statistics, PyObject* histogram)
    {
        InterpreterLock lock;
        Py_XINCREF(histogram);
        PyObject* old = statistics.histogram;
        statistics.histogram = histogram;
        // Last: dropping the old object may run arbitrary code, which then sees the new one.
        Py_XDECREF(old);
    }
} // namespace PyOstrel
