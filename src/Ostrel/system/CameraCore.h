#ifndef OSTREL_SYSTEM_CAMERACORE_H
#define OSTREL_SYSTEM_CAMERACORE_H

// The SDK's record of one camera behind a CameraBase: its identity and transport-layer node
// maps (from the moment the system finds it), its connection and node map (between Init and
// DeInit), its streams and acquisition; its event handlers are its events' (CameraEvents).
//
// Locks: m_lifecycle serialises Init, DeInit, BeginAcquisition, EndAcquisition and the buffer
// settings. GetNextImage takes no lifecycle lock: it waits in the stream's pool, which
// EndAcquisition, DeInit and the loss of the device stop, waking it. No lock of the camera is
// held while a handler runs, log handlers included: records logged under m_lifecycle go out
// after it is released.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraBase.h"
#include "ImageList.h"
#include "ImagePtr.h"
#include "OstrelGenApi/INodeMapDyn.h"
#include "core/log/Logger.h"
#include "events/CameraEvents.h"
#include "events/EventThread.h"
#include "image/chunk/ChunkDecoder.h"
#include "system/UserBufferSet.h"
#include "transport/Producer.h"
#include "transport/Stream.h"
#include "transport/tl/DeviceModule.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        class CameraCore : public Transport::IDeviceListener, public Transport::DeviceModule::Source
        {
          public:
            /** A camera; events delivers its device events (null: none are delivered). */
            CameraCore(Transport::IProducer& producer, Transport::DeviceInfo info, std::shared_ptr<EventInternal::EventThread> events);
            ~CameraCore() override;

            TransportLayerDevice& TLDevice() { return *m_tlDevice; }
            TransportLayerStream& TLStream() { return *m_tlStream; }
            const std::string& DeviceId() const { return m_info.id; }
            const std::string& SerialNumber() const { return m_info.serialNumber; }
            const std::string& InterfaceId() const { return m_info.interfaceId; }
            const Transport::IProducer* Producer() const { return &m_producer; }

            // Lifecycle; BindFeatures of the camera is called with the node map.
            void Init(CameraBase& camera);
            void DeInit(CameraBase& camera);
            /** The camera object is going: everything DeInit does, and the handlers end. */
            void Shutdown();
            bool IsInitialized() const;
            bool IsValid() const;

            GenApi::INodeMap& NodeMap() const;
            GenApi::INodeMap& TLDeviceNodeMap() const;
            GenApi::INodeMap& TLStreamNodeMap(uint64_t streamIndex) const;
            GenApi::EAccessMode AccessMode() const;
            void ReadPort(uint64_t address, void* buffer, size_t size);
            void WritePort(uint64_t address, const void* buffer, size_t size);
            std::string GuiXml() const;

            // Acquisition.
            void BeginAcquisition();
            void EndAcquisition();
            bool IsStreaming() const;
            unsigned int ActiveStreamCount() const;
            unsigned int StreamCount() const;
            BufferOwnership Ownership() const;
            void SetOwnership(BufferOwnership mode);
            // User buffers; memoryOwner, when not empty, is held as long as the memory may be
            // used (ICameraBase::SetUserBuffers with a memory owner).
            void SetUserBuffers(void* block, uint64_t totalSize, std::shared_ptr<void> memoryOwner);
            void SetUserBuffers(void** buffers, uint64_t count, uint64_t size, std::shared_ptr<void> memoryOwner);
            uint64_t UserBufferCount() const;
            uint64_t UserBufferSize() const;
            uint64_t UserBufferTotalSize() const;
            ImagePtr GetNextImage(uint64_t timeoutMs, uint64_t streamIndex);
            ImageList GetNextImageSync(uint64_t timeoutMs);
            unsigned int ImagesInUse() const;

            // GigE Vision.
            unsigned int DiscoverMaxPacketSize();
            void ForceIP();

            // Handlers.
            void RegisterHandler(EventHandler& handler);
            void RegisterDeviceEventHandler(DeviceEventHandler& handler, const std::string& eventName);
            void RegisterImageHandler(ImageEventHandler& handler, uint64_t streamIndex);
            void UnregisterHandler(EventHandler& handler);

            // The system's side.
            /** The device is gone (removed, or found missing by enumeration). */
            void MarkRemoved();
            /** The system was released. */
            void MarkSystemReleased();
            bool IsRemoved() const { return m_removed.load(); }

            // Transport::IDeviceListener
            void OnDeviceEvent(uint64_t eventId, const std::string& eventName, const void* payload, size_t payloadSize) override;
            void OnDeviceLost() override;

            // Transport::DeviceModule::Source
            Transport::DeviceInfo Info() const override;
            DeviceAccessStatusEnum AccessStatus() const override;
            std::vector<std::string> StreamIds() const override;
            void ExecuteForceIP() override { ForceIP(); }
            void ExecuteDiscoverMaxPacketSize() override { DiscoverMaxPacketSize(); }
            uint32_t MaxPacketSize() const override { return m_maxPacketSize.load(); }
            bool IsOpen() const override { return m_initialized.load(); }

          private:
            void CheckUsable(const char* operation) const;
            void CheckInitialized(const char* operation) const;
            Transport::Stream& StreamAt(uint64_t index, const char* operation) const;
            void EndAcquisitionLocked(bool deviceGone); // with m_lifecycle held
            void StopStreams(Transport::StopReason reason);
            void DeInitLocked(CameraBase* camera);      // with m_lifecycle held
            void SetNode(const char* name, int64_t value, bool ignoreErrors);
            void ExecuteNode(const char* name, bool ignoreErrors);
            /**
             * Joins the image dispatchers stopped by a lifecycle operation when it is done, after
             * its lock: a handler running on one may itself be waiting for m_lifecycle
             * (GetNodeMap from OnImageEvent).
             */
            struct JoinDispatchersAfter
            {
                CameraCore& core;
                ~JoinDispatchersAfter() { core.m_events->JoinStopped(); }
            };

            /** m_lifecycle, with the thread's log records held until it is released. */
            struct LifecycleLock
            {
                explicit LifecycleLock(std::mutex& mutex) : lock(mutex) {}
                Core::Log::RecordsHeld records; // first: it ends after the lock
                std::lock_guard<std::mutex> lock;
            };

            /** What the acquisition of stream 0 did, for the log. */
            std::string StreamSummary() const;
            /** Why GetNextImage found no frame in time, with what to do where the program can help. */
            std::string TimeoutMessage(const Transport::BufferPool& pool, uint64_t timeoutMs, uint64_t streamIndex) const;

            Transport::IProducer& m_producer;
            const Transport::DeviceInfo m_info;
            std::shared_ptr<std::atomic<unsigned int> > m_lentCount;
            const std::shared_ptr<EventInternal::CameraEvents> m_events;

            mutable std::mutex m_streamsMutex; // guards the vector; streams live as long as the core
            std::vector<std::unique_ptr<Transport::Stream> > m_streams;
            std::unique_ptr<Transport::DeviceModule> m_deviceModule;
            std::unique_ptr<TransportLayerDevice> m_tlDevice;
            std::unique_ptr<TransportLayerStream> m_tlStream;

            mutable std::mutex m_lifecycle;
            std::unique_ptr<Transport::IDevice> m_device;
            GenApi::INodeMapDyn* m_nodeMap = nullptr;
            std::shared_ptr<ImageInternal::IChunkDecoder> m_chunkDecoder; // of m_nodeMap; null without chunk ports
            std::atomic<bool> m_initialized{false};
            std::atomic<bool> m_streaming{false};
            std::atomic<bool> m_removed{false};
            std::atomic<bool> m_systemReleased{false};
            std::atomic<uint32_t> m_maxPacketSize{0}; // found by DiscoverMaxPacketSize
            std::atomic<bool> m_readOnly{false};      // opened read-only (GevCCP OpenAccess)

            BufferOwnership m_ownership = OSTREL_BUFFER_OWNERSHIP_SYSTEM;
            UserBufferSet m_userBuffers;
        };
    } // namespace SystemInternal
} // namespace Ostrel

#endif
