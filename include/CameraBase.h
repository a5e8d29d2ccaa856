#ifndef OSTREL_CAMERABASE_H
#define OSTREL_CAMERABASE_H

#include <memory>

#include "Interface/ICameraBase.h"

namespace Ostrel
{
#ifndef SWIG
    namespace SystemInternal
    {
        class CameraCore;
    } // namespace SystemInternal
#endif

    /**
     * The SDK's camera: every operation of ICameraBase. Objects are made by the system when it
     * finds a device and reached through CameraPtr handles; one object per device, so two
     * handles to the same device compare equal.
     *
     * Thread safety: every operation may be called from any thread, also concurrently; a
     * GetNextImage() waiting on one thread wakes when another thread ends acquisition,
     * de-initialises the camera or the camera is removed.
     */
    class OSTREL_API CameraBase : public ICameraBase
    {
      public:
        virtual ~CameraBase();

        virtual void Init();
        virtual void DeInit();
        virtual bool IsInitialized();
        virtual bool IsValid();
        virtual GenApi::INodeMap& GetNodeMap() const;
        virtual GenApi::INodeMap& GetTLDeviceNodeMap() const;
        virtual GenApi::INodeMap& GetTLStreamNodeMap(uint64_t streamIndex = 0) const;
        virtual GenApi::EAccessMode GetAccessMode() const;
#ifndef SWIG
        // Reached through ICameraBase only.
        virtual void ReadPort(uint64_t iAddress, void* pBuffer, size_t iSize);
        virtual void WritePort(uint64_t iAddress, const void* pBuffer, size_t iSize);
#endif
        virtual void BeginAcquisition();
        virtual void EndAcquisition();
        virtual BufferOwnership GetBufferOwnership();
        virtual void SetBufferOwnership(const BufferOwnership mode);
        virtual uint64_t GetUserBufferCount();
        virtual uint64_t GetUserBufferSize();
        virtual uint64_t GetUserBufferTotalSize();
        virtual void SetUserBuffers(void* const pMemBuffers, uint64_t totalSize);
        virtual void SetUserBuffers(void** const ppMemBuffers, uint64_t bufferCount, uint64_t bufferSize);
        virtual ImagePtr GetNextImage(uint64_t grabTimeout = EVENT_TIMEOUT_INFINITE, uint64_t streamIndex = 0);
        virtual ImageList GetNextImageSync(uint64_t grabTimeout = EVENT_TIMEOUT_INFINITE);
        virtual GenICam::gcstring GetDeviceID();
        virtual GenICam::gcstring GetUniqueID();
        virtual bool IsStreaming() const;
        virtual GenICam::gcstring GetGuiXml() const;
        virtual void RegisterEventHandler(EventHandler& evtHandlerToRegister);
        virtual void RegisterEventHandler(DeviceEventHandler& evtHandlerToRegister, const GenICam::gcstring& eventName);
        virtual void RegisterEventHandler(ImageEventHandler& evtHandlerToRegister, uint64_t streamIndex);
        virtual void UnregisterEventHandler(EventHandler& evtHandlerToUnregister);
        virtual unsigned int GetNumImagesInUse();
        virtual unsigned int GetActiveNumDataStreams();
        virtual unsigned int GetNumDataStreams();
        virtual unsigned int DiscoverMaxPacketSize();
        virtual void ForceIP();
#ifndef SWIG
        virtual void SetUserBuffers(void* const pMemBuffers, uint64_t totalSize, std::shared_ptr<void> memoryOwner);
        virtual void SetUserBuffers(
            void** const ppMemBuffers, uint64_t bufferCount, uint64_t bufferSize, std::shared_ptr<void> memoryOwner);
#endif

      protected:
#ifndef SWIG
        /** A camera over the SDK's record of one device. */
        explicit CameraBase(std::shared_ptr<SystemInternal::CameraCore> core);
#endif

        /**
         * Binds the typed feature members of a derived class: called by Init() with the node
         * map it built, and by DeInit() with a null pointer before the node map is destroyed.
         * Runs with the camera's lifecycle lock held, so it must not call the camera's own
         * operations. The default binds nothing.
         *
         * @param pNodeMap The camera's node map, or a null pointer to unbind.
         */
        virtual void BindFeatures(GenApi::INodeMap* pNodeMap);

      private:
        CameraBase(const CameraBase&);
        CameraBase& operator=(const CameraBase&);

#ifndef SWIG
        friend class SystemInternal::CameraCore;
        std::shared_ptr<SystemInternal::CameraCore> m_core;
#endif
    };
} // namespace Ostrel

#endif
