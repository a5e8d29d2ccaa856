/*
 * Wraps three stereo computations so that each releases the interpreter lock only around its SDK
 * call and turns the SDK's reference parameters into Python objects. LockReleased is the scoped
 * release, opened in an inner block in each function. Because of that block, the lock is held
 * again before any Python object is made. When a distance cannot be found, the result is None.
 */
#include "StereoHelpers.h"

namespace PyOstrel
{
    namespace
    {
        /** Lets other Python threads run during an SDK computation; takes the lock back also when it throws. */
        class LockReleased
        {
          public:
            // PyEval_SaveThread releases the lock and returns this thread's state. The destructor
            // restores it, which retakes the lock even when the SDK throws, so the caller's catch
            // block runs with the lock held.
            LockReleased() : m_state(PyEval_SaveThread()) {}
            ~LockReleased()
            {
                PyEval_RestoreThread(m_state);
            }
            LockReleased(const LockReleased&) = delete;
            LockReleased& operator=(const LockReleased&) = delete;

          private:
            PyThreadState* m_state;
        };

        PyObject* DistanceOrNone(bool found, float distance)
        {
            // Py_RETURN_NONE adds a reference to None, so the caller always receives a new
            // reference.
            if (!found)
                Py_RETURN_NONE;
            return PyFloat_FromDouble(distance);
        }
    } // namespace

    PyObject* DistanceToPoint(const Ostrel::ImagePtr& disparityImage, const Ostrel::StereoCameraParameters& stereoParam,
                              const Ostrel::ImagePixel& imagePixel)
    {
        // Read only when found is true.
        float distance = 0.0f;
        bool found;
        {
            LockReleased unlocked;
            found = Ostrel::ImageUtilityStereo::ComputeDistanceToPoint(disparityImage, stereoParam, imagePixel, distance);
        }
        return DistanceOrNone(found, distance);
    }

    PyObject* DistanceBetweenPoints(const Ostrel::ImagePtr& disparityImage,
                                    const Ostrel::StereoCameraParameters& stereoParam,
                                    const Ostrel::ImagePixel& imagePixel1, const Ostrel::ImagePixel& imagePixel2)
    {
        float distance = 0.0f;
        bool found;
        {
            LockReleased unlocked;
            found = Ostrel::ImageUtilityStereo::ComputeDistanceBetweenPoints(disparityImage, stereoParam, imagePixel1,
                                                                             imagePixel2, distance);
        }
        return DistanceOrNone(found, distance);
    }

    bool DepthImage(const Ostrel::ImagePtr& disparityImage, const Ostrel::StereoCameraParameters& parameters,
                    uint16_t invalidDepthVal, Ostrel::ImagePtr* depthImage, PyObject* depthRangeList,
                    Ostrel::ImagePtr& result)
    {
        float minDepth = 0.0f;
        float maxDepth = 0.0f;
        {
            LockReleased unlocked;
            // When depthImage is given, the SDK fills the caller's image and result is left
            // unchanged.
            if (depthImage)
                Ostrel::ImageUtilityStereo::CreateDepthImage(disparityImage, parameters, invalidDepthVal, *depthImage,
                                                             minDepth, maxDepth);
            else
                result = Ostrel::ImageUtilityStereo::CreateDepthImage(disparityImage, parameters, invalidDepthVal,
                                                                      minDepth, maxDepth);
        }
        // The list is checked after the computation: with an unusable list, the depth image has
        // still been made, and false comes back with TypeError.
        if (depthRangeList == nullptr || !PyList_Check(depthRangeList) || PyList_Size(depthRangeList) < 2)
        {
            PyErr_SetString(PyExc_TypeError, "Expected a list with at least two float elements.");
            return false;
        }
        PyObject* low = PyFloat_FromDouble(minDepth);
        // high is made only when low was made; if either fails, the list is not changed.
        PyObject* high = low ? PyFloat_FromDouble(maxDepth) : nullptr;
        if (!high)
        {
            Py_XDECREF(low);
            return false;
        }
        // SetItem takes over the references and drops the items it replaces.
        PyList_SetItem(depthRangeList, 0, low);
        // For example, minDepth 0.5 and maxDepth 3.0 turn the list [None, None, "x"] into [0.5,
        // 3.0, "x"]; items past index 1 are kept.
        PyList_SetItem(depthRangeList, 1, high);
        return true;
    }
} // namespace PyOstrel
