#ifndef PYOSTREL_IMAGEARRAYS_H
#define PYOSTREL_IMAGEARRAYS_H

// Images and NumPy arrays, both ways: an image's bytes copied into a new array (GetNDArray,
// GetData), and an array lent to an image as its pixel buffer (Image.Create, ResetImage),
// kept alive exactly as long as the image uses it.

#include <Python.h>

#include <cstddef>
#include <memory>

#include "Image.h"

namespace PyOstrel
{
    /** Imports NumPy's C interface for this file's use; false with a Python error set on failure. */
    bool ImportNumPyForImages();

    /**
     * An array given as an image's pixel buffer, checked and ready to hand to the SDK. The
     * owner holds one reference to the array; the image keeps a copy of it while it uses the
     * array, and the last copy to go gives the reference back (taking the interpreter lock).
     */
    struct ArrayBuffer
    {
        void* data = nullptr;
        size_t size = 0; // bytes
        std::shared_ptr<void> owner;
    };

    /**
     * Checks that obj is a C-contiguous NumPy array (or an instance of a subclass) and fills
     * buffer. Needs the interpreter lock; throws nothing. On failure raises OstrelException
     * naming as its origin the form of the wrapper symname that takes that many arguments, and
     * returns false.
     */
    bool ToArrayBuffer(PyObject* obj, ArrayBuffer& buffer, const char* symname, Py_ssize_t arguments);

    /**
     * The size of caller data given together with an array: refused when the array holds
     * fewer bytes. Throws Ostrel::Exception with origin function.
     */
    size_t CheckedDataSize(const ArrayBuffer& buffer, size_t dataSize, const char* function);

    /** The image handle's object; the handle's own failure for an empty one. */
    inline Ostrel::IImage& Target(Ostrel::IImage* image)
    {
        return *image;
    }

    inline Ostrel::IImage& Target(Ostrel::BasePtr<Ostrel::IImage>* handle)
    {
        return *handle->operator->();
    }

    /**
     * The image's bytes as a new read-only array shaped (height, width) or (height, width,
     * channels), rows keeping the image's stride. Called without the interpreter lock; takes
     * it for the array. Throws Ostrel::Exception for a format NumPy cannot be given shaped, an
     * image without data, or a failed allocation.
     */
    PyObject* ImageToShapedArray(const Ostrel::IImage& image);

    /** The image's bytes as a new read-only one-dimensional array; as ImageToShapedArray. */
    PyObject* ImageToFlatArray(const Ostrel::IImage& image);
} // namespace PyOstrel

#endif
