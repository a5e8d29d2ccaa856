#ifndef OSTREL_CAMERA_H
#define OSTREL_CAMERA_H

#include <memory>

#include "CameraBase.h"
#include "CameraFeatures.h"

namespace Ostrel
{
    /**
     * A camera with one typed member per standard feature (camera.ExposureTime,
     * camera.PixelFormat, ...), each bound to the camera's node of that name by Init() and
     * unbound again by DeInit(). A member whose feature the device lacks stays unbound: its
     * access mode is NI and its value calls throw "feature not present".
     */
    class OSTREL_API Camera : public CameraBase
    {
      public:
        virtual ~Camera();

        /** Connects and builds the node map (CameraBase::Init), then binds the feature members. */
        virtual void Init();

#ifndef SWIG
      private:
        // The holders behind the feature members, declared before them.
        OSTREL_CAMERA_FEATURE_HOLDERS()

      public:
#endif
        // The feature members, generated from features/camera_features.txt, are declared here.
        OSTREL_CAMERA_FEATURE_MEMBERS()

#ifndef SWIG
        /** A camera over the SDK's record of one device; made by the system only. */
        explicit Camera(std::shared_ptr<SystemInternal::CameraCore> core);
#endif

      protected:
        virtual void BindFeatures(GenApi::INodeMap* pNodeMap);
    };
} // namespace Ostrel

#endif
