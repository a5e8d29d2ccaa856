#include "ImageArrays.h"

#define NPY_NO_DEPRECATED_API NPY_1_17_API_VERSION
#define NPY_TARGET_VERSION NPY_1_17_API_VERSION
#include <numpy/arrayobject.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "PixelFormatTable.h"
#include "PyOstrelSupport.h"

namespace PyOstrel
{
    namespace
    {
        // Where the failures of this file say they come from.
        constexpr const char* kInterfaceFile = "SWIG/Image";
        constexpr const char* kShapedOrigin = "Ostrel_IImage_GetNDArray";
        constexpr const char* kFlatOrigin = "Ostrel_IImage_GetData__SWIG_1";

        Ostrel::Exception Failure(int line, const char* function, const std::string& message, Ostrel::Error code)
        {
            return Ostrel::Exception(line, kInterfaceFile, function, BuildDate, BuildTime, message.c_str(), code);
        }

        /** The element type of a shaped array, by the format's integer type; 0 for none. */
        int ShapedElementType(Ostrel::PixelFormatIntType intType)
        {
            switch (intType)
            {
            case Ostrel::OSTREL_INT_TYPE_UINT8:
                return NPY_UINT8;
            case Ostrel::OSTREL_INT_TYPE_INT8:
                return NPY_INT8;
            case Ostrel::OSTREL_INT_TYPE_UINT10:
            case Ostrel::OSTREL_INT_TYPE_UINT12:
            case Ostrel::OSTREL_INT_TYPE_UINT14:
            case Ostrel::OSTREL_INT_TYPE_UINT16:
                return NPY_UINT16;
            default:
                return -1;
            }
        }

        /** The element type of a flat array: bytes unless the samples are wider. */
        int FlatElementType(Ostrel::PixelFormatIntType intType)
        {
            if (intType == Ostrel::OSTREL_INT_TYPE_FLOAT32)
                return NPY_FLOAT32;
            const int shaped = ShapedElementType(intType);
            return shaped < 0 ? NPY_UINT8 : shaped;
        }

        /**
         * One allocation, one copy, one array over the copy that owns it. Runs with the
         * interpreter lock taken here (the caller released it); the view keeps the bytes
         * readable throughout, whatever another thread does to the image.
         */
        PyObject* CopyIntoArray(
            const Ostrel::ImagePixelView& view, int elementType, int dimensions, npy_intp* shape, npy_intp* strides,
            const char* origin)
        {
            PyGILState_STATE gil = PyGILState_Ensure();
            // NumPy frees an array that owns its data with free(), so malloc backs the copy.
            void* copy = std::malloc(view.imageSize == 0 ? 1 : view.imageSize);
            if (copy == nullptr)
            {
                PyGILState_Release(gil);
                throw Failure(__LINE__, origin, "Unable to allocate memory.", Ostrel::OSTREL_ERR_OUT_OF_MEMORY);
            }
            if (view.imageSize != 0)
                std::memcpy(copy, view.data, view.imageSize);
            PyArray_Descr* descr = PyArray_DescrFromType(elementType);
            PyObject* array =
                descr == nullptr
                    ? nullptr
                    : PyArray_NewFromDescr(&PyArray_Type, descr, dimensions, shape, strides, copy, 0, nullptr);
            if (array == nullptr)
                std::free(copy); // NumPy's error stays set and is what the caller sees
            else
                PyArray_ENABLEFLAGS(reinterpret_cast<PyArrayObject*>(array), NPY_ARRAY_OWNDATA);
            PyGILState_Release(gil);
            return array;
        }

        /** How to make an array of an image GetNDArray cannot shape: the conversion to use. */
        std::string HowToConvert(const Ostrel::PixelFormatTable::Entry& format)
        {
            const char* examples = format.numChannels > 1 || format.pattern != Ostrel::PixelFormatTable::Pattern::None
                                       ? "PixelFormat_RGB8 or PixelFormat_BGR8"
                                       : "PixelFormat_Mono8 or PixelFormat_Mono16";
            return std::string(" Or convert it first: ImageProcessor().Convert(image, ") + examples + ").";
        }

        void RequireData(const Ostrel::ImagePixelView& view, const char* origin)
        {
            if (view.data == nullptr)
                throw Failure(
                    __LINE__,
                    origin,
                    "The image has no data: it was released, or never given pixels. Call ResetImage() or use "
                    "another image.",
                    Ostrel::OSTREL_ERR_INVALID_BUFFER);
        }

        void ReleaseArray(void* array)
        {
            // An image the SDK still holds when the interpreter has ended keeps the array's
            // memory: there is no interpreter left to give the reference back to.
            if (!Py_IsInitialized())
                return;
            PyGILState_STATE gil = PyGILState_Ensure();
            Py_DECREF(static_cast<PyObject*>(array));
            PyGILState_Release(gil);
        }
    } // namespace

    bool ImportNumPyForImages()
    {
        return _import_array() >= 0;
    }

    namespace
    {
        /**
         * The wrapper that converts an array argument, for the origin of its failures: the form
         * of Create or ResetImage that takes the array, told apart by its argument count.
         */
        std::string ArrayOrigin(const char* symname, Py_ssize_t arguments)
        {
            // Create takes the array as argument 6 (forms 2 and 3); ResetImage, after the image
            // itself, as argument 7 (forms 1 and 2). The longer form adds type and size.
            const std::string name(symname);
            const bool create = name.size() >= 6 && name.compare(name.size() - 6, 6, "Create") == 0;
            const Py_ssize_t shortForm = create ? 6 : 7;
            const int first = create ? 2 : 1;
            return "_wrap_" + name + "__SWIG_" + std::to_string(arguments == shortForm ? first : first + 1);
        }
    } // namespace

    bool ToArrayBuffer(PyObject* obj, ArrayBuffer& buffer, const char* symname, Py_ssize_t arguments)
    {
        try
        {
            if (!PyArray_Check(obj))
            {
                RaiseOstrelException(Failure(
                    __LINE__,
                    ArrayOrigin(symname, arguments).c_str(),
                    "Last argument is not a NumPy array.",
                    Ostrel::OSTREL_ERR_INVALID_PARAMETER));
                return false;
            }
            PyArrayObject* array = reinterpret_cast<PyArrayObject*>(obj);
            // The SDK reads the image's rows one after the other from the first byte; any other
            // layout would hand it the wrong pixels, or bytes outside the array.
            if (!PyArray_IS_C_CONTIGUOUS(array))
            {
                RaiseOstrelException(Failure(
                    __LINE__,
                    ArrayOrigin(symname, arguments).c_str(),
                    "The array is not C-contiguous; pass numpy.ascontiguousarray(array) instead.",
                    Ostrel::OSTREL_ERR_INVALID_PARAMETER));
                return false;
            }
            Py_INCREF(obj);
            // If the owner cannot be made, its constructor gives the reference back.
            buffer.owner = std::shared_ptr<void>(obj, ReleaseArray);
            buffer.data = PyArray_DATA(array);
            buffer.size = static_cast<size_t>(PyArray_NBYTES(array));
            return true;
        }
        catch (...)
        {
            // Memory ran out for the owner or a message: raised like every native failure.
            RaiseCurrentException(symname, __LINE__);
            return false;
        }
    }

    size_t CheckedDataSize(const ArrayBuffer& buffer, size_t dataSize, const char* function)
    {
        if (dataSize > buffer.size)
            throw Failure(
                __LINE__,
                function,
                "dataSize is " + std::to_string(dataSize) + " bytes, but the array holds only " +
                    std::to_string(buffer.size) + ".",
                Ostrel::OSTREL_ERR_BUFFER_TOO_SMALL);
        return dataSize;
    }

    PyObject* ImageToShapedArray(const Ostrel::IImage& image)
    {
        const Ostrel::ImagePixelView view = image.GetPixelView();
        const Ostrel::PixelFormatTable::Entry& format = Ostrel::PixelFormatTable::Lookup(view.pixelFormat);
        // After the fixed text, the format that was refused and what to do instead.
        const std::string instead = std::string(" The image's format is ") + format.name +
                                    ": read its bytes with GetData() instead." + HowToConvert(format);
        if (!format.shapedArray)
            throw Failure(
                __LINE__,
                kShapedOrigin,
                "The current pixel format is not supported. Please convert the image to a supported format." + instead,
                Ostrel::OSTREL_ERR_NOT_IMPLEMENTED);
        const int elementType = ShapedElementType(view.intType);
        if (elementType < 0)
            throw Failure(
                __LINE__,
                kShapedOrigin,
                "Packed image formats are not supported in this function. Please convert the image to a supported "
                "format." + instead,
                Ostrel::OSTREL_ERR_NOT_IMPLEMENTED);
        RequireData(view, kShapedOrigin);
        const size_t element = elementType == NPY_UINT16 ? 2 : 1;
        const size_t channels = view.numChannels;
        // The view must stay inside the copy: rows of the image's stride, each holding
        // width * channels samples.
        const size_t rowBytes = view.width * channels * element;
        if (view.height != 0 && view.width != 0 &&
            (view.stride < rowBytes || (view.height - 1) * view.stride + rowBytes > view.imageSize))
            throw Failure(
                __LINE__,
                kShapedOrigin,
                "The image's rows do not fit its size; its layout is inconsistent.",
                Ostrel::OSTREL_ERR_INVALID_BUFFER);
        npy_intp shape[3] = {
            static_cast<npy_intp>(view.height), static_cast<npy_intp>(view.width), static_cast<npy_intp>(channels)};
        npy_intp strides[3] = {
            static_cast<npy_intp>(view.stride),
            static_cast<npy_intp>(channels * element),
            static_cast<npy_intp>(element)};
        return CopyIntoArray(view, elementType, channels > 1 ? 3 : 2, shape, strides, kShapedOrigin);
    }

    PyObject* ImageToFlatArray(const Ostrel::IImage& image)
    {
        const Ostrel::ImagePixelView view = image.GetPixelView();
        RequireData(view, kFlatOrigin);
        const int elementType = FlatElementType(view.intType);
        const size_t element = elementType == NPY_UINT16 ? 2 : elementType == NPY_FLOAT32 ? 4 : 1;
        npy_intp shape[1] = {static_cast<npy_intp>(view.imageSize / element)};
        npy_intp strides[1] = {static_cast<npy_intp>(element)};
        return CopyIntoArray(view, elementType, 1, shape, strides, kFlatOrigin);
    }
} // namespace PyOstrel
