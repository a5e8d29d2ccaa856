#ifndef OSTREL_CAMERAPTR_H
#define OSTREL_CAMERAPTR_H

#include <cstddef>
#include <memory>

#include "BasePtr.h"
#include "Camera.h"

namespace Ostrel
{
    /** A reference-counted handle to a camera; the camera lives while a handle to it does. */
    class OSTREL_API CameraPtr : public BasePtr<Camera, ICameraBase>
    {
      public:
        /** An empty handle. */
        CameraPtr() {}
        /** An empty handle; the value is not used. */
        CameraPtr(const int) {}
        /** An empty handle; the value is not used. */
        CameraPtr(const long) {}
        /** An empty handle. */
        CameraPtr(const std::nullptr_t) {}
        virtual ~CameraPtr() {}
#ifndef SWIG
        /** A handle to a camera; how the SDK makes them. */
        explicit CameraPtr(std::shared_ptr<Camera> camera) : BasePtr<Camera, ICameraBase>(std::move(camera)) {}
#endif
    };
} // namespace Ostrel

#endif
