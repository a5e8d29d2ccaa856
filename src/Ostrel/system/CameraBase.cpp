// CameraBase: the camera operations, each handed to the camera's core.

#include "CameraBase.h"

#include "DeviceEventHandler.h"
#include "ImageEventHandler.h"
#include "system/CameraCore.h"

namespace Ostrel
{
    // Forwards each camera operation to the shared CameraCore that CameraBase holds, which keeps
    // the camera's state. CameraBase itself adds only string conversions and an empty memory owner
    // for two SetUserBuffers overloads. ICameraBase keeps references to the core's transport-layer
    // device and stream, taken once at construction. Init and DeInit pass the camera object itself
    // to the core, and the destructor always shuts the core down.
    ICameraBase::ICameraBase(TransportLayerDevice& tlDevice, TransportLayerStream& tlStream) : TLDevice(tlDevice), TLStream(tlStream) {}

    ICameraBase::~ICameraBase() = default;

    // Base classes are built before members, so the TL device and stream are taken from the core
    // parameter before it is moved into m_core.
    CameraBase::CameraBase(std::shared_ptr<SystemInternal::CameraCore> core)
        : ICameraBase(core->TLDevice(), core->TLStream()), m_core(std::move(core))
    {
    }

    // Shutdown is called unconditionally, whether or not the camera was initialised.
    CameraBase::~CameraBase()
    {
        // Camera's members are gone by now, so the core ends without binding anything.
        m_core->Shutdown();
    }

    // There is nothing to bind at this level; Camera supplies the BindFeatures that binds its
    // feature members.
    void CameraBase::BindFeatures(GenApi::INodeMap*) {}

    // Init and DeInit pass the camera itself to the core instead of only forwarding the call.
    void CameraBase::Init() { m_core->Init(*this); }
    void CameraBase::DeInit() { m_core->DeInit(*this); }
    bool CameraBase::IsInitialized() { return m_core->IsInitialized(); }
    bool CameraBase::IsValid() { return m_core->IsValid(); }
    GenApi::INodeMap& CameraBase::GetNodeMap() const { return m_core->NodeMap(); }
    GenApi::INodeMap& CameraBase::GetTLDeviceNodeMap() const { return m_core->TLDeviceNodeMap(); }
    GenApi::INodeMap& CameraBase::GetTLStreamNodeMap(uint64_t streamIndex) const { return m_core->TLStreamNodeMap(streamIndex); }
    GenApi::EAccessMode CameraBase::GetAccessMode() const { return m_core->AccessMode(); }
    void CameraBase::ReadPort(uint64_t iAddress, void* pBuffer, size_t iSize) { m_core->ReadPort(iAddress, pBuffer, iSize); }
    void CameraBase::WritePort(uint64_t iAddress, const void* pBuffer, size_t iSize) { m_core->WritePort(iAddress, pBuffer, iSize); }
    void CameraBase::BeginAcquisition() { m_core->BeginAcquisition(); }
    void CameraBase::EndAcquisition() { m_core->EndAcquisition(); }
    BufferOwnership CameraBase::GetBufferOwnership() { return m_core->Ownership(); }
    void CameraBase::SetBufferOwnership(const BufferOwnership mode) { m_core->SetOwnership(mode); }
    uint64_t CameraBase::GetUserBufferCount() { return m_core->UserBufferCount(); }
    uint64_t CameraBase::GetUserBufferSize() { return m_core->UserBufferSize(); }
    uint64_t CameraBase::GetUserBufferTotalSize() { return m_core->UserBufferTotalSize(); }
    // The two overloads without memoryOwner forward an empty owner; the ones that take an owner
    // move it into the core.
    void CameraBase::SetUserBuffers(void* const pMemBuffers, uint64_t totalSize) { m_core->SetUserBuffers(pMemBuffers, totalSize, nullptr); }
    void CameraBase::SetUserBuffers(void** const ppMemBuffers, uint64_t bufferCount, uint64_t bufferSize)
    {
        m_core->SetUserBuffers(ppMemBuffers, bufferCount, bufferSize, nullptr);
    }
    void CameraBase::SetUserBuffers(void* const pMemBuffers, uint64_t totalSize, std::shared_ptr<void> memoryOwner)
    {
        m_core->SetUserBuffers(pMemBuffers, totalSize, std::move(memoryOwner));
    }
    void CameraBase::SetUserBuffers(void** const ppMemBuffers, uint64_t bufferCount, uint64_t bufferSize, std::shared_ptr<void> memoryOwner)
    {
        m_core->SetUserBuffers(ppMemBuffers, bufferCount, bufferSize, std::move(memoryOwner));
    }
    ImagePtr CameraBase::GetNextImage(uint64_t grabTimeout, uint64_t streamIndex) { return m_core->GetNextImage(grabTimeout, streamIndex); }
    ImageList CameraBase::GetNextImageSync(uint64_t grabTimeout) { return m_core->GetNextImageSync(grabTimeout); }
    // The core's std::string is copied into a gcstring through c_str.
    GenICam::gcstring CameraBase::GetDeviceID() { return GenICam::gcstring(m_core->DeviceId().c_str()); }
    // The unique ID is the core's serial number, which Camera's not-initialised message quotes.
    GenICam::gcstring CameraBase::GetUniqueID() { return GenICam::gcstring(m_core->SerialNumber().c_str()); }
    bool CameraBase::IsStreaming() const { return m_core->IsStreaming(); }
    GenICam::gcstring CameraBase::GetGuiXml() const { return GenICam::gcstring(m_core->GuiXml().c_str()); }
    void CameraBase::RegisterEventHandler(EventHandler& evtHandlerToRegister) { m_core->RegisterHandler(evtHandlerToRegister); }
    void CameraBase::RegisterEventHandler(DeviceEventHandler& evtHandlerToRegister, const GenICam::gcstring& eventName)
    {
        // The event name reaches the core as a std::string.
        m_core->RegisterDeviceEventHandler(evtHandlerToRegister, eventName.str());
    }
    void CameraBase::RegisterEventHandler(ImageEventHandler& evtHandlerToRegister, uint64_t streamIndex)
    {
        m_core->RegisterImageHandler(evtHandlerToRegister, streamIndex);
    }
    void CameraBase::UnregisterEventHandler(EventHandler& evtHandlerToUnregister) { m_core->UnregisterHandler(evtHandlerToUnregister); }
    unsigned int CameraBase::GetNumImagesInUse() { return m_core->ImagesInUse(); }
    unsigned int CameraBase::GetActiveNumDataStreams() { return m_core->ActiveStreamCount(); }
    unsigned int CameraBase::GetNumDataStreams() { return m_core->StreamCount(); }

    unsigned int CameraBase::DiscoverMaxPacketSize() { return m_core->DiscoverMaxPacketSize(); }
    void CameraBase::ForceIP() { m_core->ForceIP(); }
} // namespace Ostrel
