// Camera: CameraBase with the typed feature members, bound when the node map exists.

#include "Camera.h"

namespace Ostrel
{
    Camera::Camera(std::shared_ptr<SystemInternal::CameraCore> core) : CameraBase(std::move(core)) {}

    Camera::~Camera() = default;

    void Camera::Init()
    {
        CameraBase::Init();
    }

    void Camera::BindFeatures(GenApi::INodeMap* pNodeMap)
    {
        // The generated members (CameraFeatures.cpp): bound to the new node map at Init(),
        // unbound before DeInit() destroys it.
        BindFeatureMembers(pNodeMap);
    }
} // namespace Ostrel
