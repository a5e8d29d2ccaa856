#ifndef PYOSTREL_STEREOHELPERS_H
#define PYOSTREL_STEREOHELPERS_H

// The stereo operations whose SDK forms answer through reference parameters, answering with
// Python objects instead: a distance as a float (None when there is no point), the depth
// range of a depth image in a list the caller gives. Each is called with the interpreter lock
// held and releases it only around the SDK's computation.

#include <Python.h>

#include "ImageUtilityStereo.h"

namespace PyOstrel
{
    /** The distance to the point of a pixel as a new float, or a new reference to None. */
    PyObject* DistanceToPoint(const Ostrel::ImagePtr& disparityImage, const Ostrel::StereoCameraParameters& stereoParam,
                              const Ostrel::ImagePixel& imagePixel);

    /** The distance between the points of two pixels as a new float, or a new reference to None. */
    PyObject* DistanceBetweenPoints(const Ostrel::ImagePtr& disparityImage,
                                    const Ostrel::StereoCameraParameters& stereoParam,
                                    const Ostrel::ImagePixel& imagePixel1, const Ostrel::ImagePixel& imagePixel2);

    /**
     * Makes the depth image (into depthImage when it is given, else into result) and puts its
     * depth range into items 0 and 1 of depthRangeList. False, with TypeError set, when
     * depthRangeList is no list of at least two items.
     */
    bool DepthImage(const Ostrel::ImagePtr& disparityImage, const Ostrel::StereoCameraParameters& parameters,
                    uint16_t invalidDepthVal, Ostrel::ImagePtr* depthImage, PyObject* depthRangeList,
                    Ostrel::ImagePtr& result);
} // namespace PyOstrel

#endif
