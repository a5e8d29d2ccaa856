// Image statistics: ChannelStatistics, the statistics of one channel of an image with its
// histogram as a NumPy array (the binding's own record), and IImage.CalculateChannelStatistics.
// The SDK's ImageStatistics is opaque here: Python takes its results per channel.

%{
#include "ChannelStatistics.h"
%}

%init %{
  if (!PyOstrel::ImportNumPyForStatistics()) {
    return NULL;
  }
%}

namespace Ostrel
{
    class ImageStatistics;
}

%ignore PyOstrel::ImportNumPyForStatistics;
%ignore PyOstrel::GetHistogram;
%ignore PyOstrel::SetHistogram;

// The histogram is a Python object of the record's own: reading it gives a new reference to
// that very object, assigning stores any object and lets go of the one before.
%extend PyOstrel::ChannelStatistics {
  PyObject *histogram;
}
%{
SWIGINTERN PyObject *PyOstrel_ChannelStatistics_histogram_get(PyOstrel::ChannelStatistics *self) {
  return PyOstrel::GetHistogram(*self);
}
SWIGINTERN void PyOstrel_ChannelStatistics_histogram_set(PyOstrel::ChannelStatistics *self, PyObject *histogram) {
  PyOstrel::SetHistogram(*self, histogram);
}
%}

%feature("docstring") PyOstrel::ChannelStatistics::ChannelStatistics "\nChannelStatistics(IImage image, int channel)\n\nThe statistics of one channel (an OSTREL_STATISTICS_CHANNEL_ value) of an image: the channel's range, the smallest and largest value found, the number of possible values, the mean, and the histogram as a writeable int32 NumPy array of num_pixel_values counts, a copy that stays valid after the image is released.";
%feature("docstring") Ostrel::IImage::CalculateChannelStatistics "\nChannelStatistics\nOstrel::IImage::CalculateChannelStatistics(int channel)\n\nThe statistics of one channel (an OSTREL_STATISTICS_CHANNEL_ value) of the image, with its histogram as a NumPy array; see ChannelStatistics.";
%newobject Ostrel::IImage::CalculateChannelStatistics;
%extend Ostrel::IImage {
  PyOstrel::ChannelStatistics *CalculateChannelStatistics(int channel) {
    return new PyOstrel::ChannelStatistics(*$self, channel);
  }
}

%include "ChannelStatistics.h"
