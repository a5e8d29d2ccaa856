#ifndef PYOSTREL_CHANNELSTATISTICS_H
#define PYOSTREL_CHANNELSTATISTICS_H

// The statistics of one channel of an image as a Python record, its histogram a NumPy
// array: the binding's own class, built from the SDK's ImageStatistics.

#include <Python.h>

#include "Interface/IImage.h"

namespace PyOstrel
{
    struct ChannelStatistics
    {
        /**
         * The statistics of one channel of an image. Computes with the interpreter lock
         * released (as the wrapper calls it) and takes the lock only to make the histogram.
         *
         * @param image The image.
         * @param channel One of the OSTREL_STATISTICS_CHANNEL_ values, GREY to LIGHTNESS.
         */
        ChannelStatistics(const Ostrel::IImage& image, int channel);
        ~ChannelStatistics();
        ChannelStatistics(const ChannelStatistics&) = delete;
        ChannelStatistics& operator=(const ChannelStatistics&) = delete;

        int channel;
        unsigned int range_min;
        unsigned int range_max;
        unsigned int pixel_value_min;
        unsigned int pixel_value_max;
        unsigned int num_pixel_values;
        float pixel_value_mean;
#ifndef SWIG
        /**
         * Any Python object; as built, a writeable int32 array of num_pixel_values counts.
         * (The binding reaches it through GetHistogram and SetHistogram, which keep its
         * reference count.)
         */
        PyObject* histogram;
#endif
    };

    /** Imports NumPy's array interface for this file; at module import, false with a Python error set on failure. */
    bool ImportNumPyForStatistics();

    /** The histogram as stored (a new reference). Takes the interpreter lock itself. */
    PyObject* GetHistogram(const ChannelStatistics& statistics);
    /** Stores any object as the histogram, dropping the one before. Takes the interpreter lock itself. */
    void SetHistogram(ChannelStatistics& statistics, PyObject* histogram);
} // namespace PyOstrel

#endif
