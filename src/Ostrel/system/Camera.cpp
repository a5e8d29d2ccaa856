// Camera: CameraBase with the typed feature members, bound when the node map exists.

#include "Camera.h"

namespace Ostrel
{
    namespace
    {
        /** What a member of a camera without a node map says: the cause, not "not present". */
        std::shared_ptr<const std::string> NotInitialized(CameraBase& camera)
        {
            return std::make_shared<const std::string>("camera " + std::string(camera.GetUniqueID().c_str()) +
                                                       " is not initialized; call Init() first");
        }
    } // namespace

    Camera::Camera(std::shared_ptr<SystemInternal::CameraCore> core) : CameraBase(std::move(core))
    {
        BindFeatureMembers(nullptr, NotInitialized(*this));
    }

    Camera::~Camera() = default;

    void Camera::Init()
    {
        CameraBase::Init();
    }

    void Camera::BindFeatures(GenApi::INodeMap* pNodeMap)
    {
        // The generated members (CameraFeatures.cpp): bound to the new node map at Init(),
        // unbound before DeInit() destroys it.
        BindFeatureMembers(pNodeMap, pNodeMap ? nullptr : NotInitialized(*this));
    }
} // namespace Ostrel
