/*
 * Wraps one transport-layer device as a camera: it opens the device on Init, loads its description
 * into a node map, and serves register access, acquisition, images and events until DeInit or
 * Shutdown. The streams, the device module and their transport-layer node maps exist from
 * construction, so they can be read before Init. Most public calls take the lifecycle lock and
 * check, in order, that the camera is neither removed nor released and then that it is
 * initialized. BeginAcquisition starts stream 0 with buffers from the system or the user, and
 * GetNextImage lends frames from that stream's pool. Device loss, reported through OnDeviceLost,
 * stops the streams but leaves the rest for EndAcquisition or DeInit to undo.
 */
#include "system/CameraCore.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "OstrelGenApi/ICommand.h"
#include "OstrelGenApi/IInteger.h"
#include "OstrelGenApi/NodeMap.h"
#include "TransportLayerDevice.h"
#include "TransportLayerStream.h"
#include "transport/GigEVisionOperations.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        // Stream 0 and both transport-layer wrappers are built here, before any device is open, so
        // their node maps are available while uninitialized; m_lentCount is one counter shared by
        // every stream, so it counts lent images across all of them.
        CameraCore::CameraCore(Transport::IProducer& producer, Transport::DeviceInfo info, std::shared_ptr<EventInternal::EventThread> events)
            : m_producer(producer),
              m_info(std::move(info)),
              m_lentCount(std::make_shared<std::atomic<unsigned int> >(0)),
              m_events(std::make_shared<EventInternal::CameraEvents>(std::move(events)))
        {
            // Every device has at least one stream; more are added when Init finds them.
            const std::string name = m_info.modelName + " " + m_info.serialNumber;
            m_streams.emplace_back(new Transport::Stream("Stream0", m_info.streamType, name, m_lentCount));
            m_deviceModule.reset(new Transport::DeviceModule(*this, name));
            // The wrappers keep raw pointers into the node maps of the device module and stream 0,
            // which is why the destructor resets them before the device module.
            m_tlDevice.reset(new TransportLayerDevice(&m_deviceModule->NodeMap()));
            m_tlStream.reset(new TransportLayerStream(&m_streams[0]->NodeMap()));
        }

        // Shutdown runs first, while the device module and streams still exist, then the members
        // go in the order that keeps no dangling node map pointer: the stream and device wrappers
        // before the device module they point into.
        CameraCore::~CameraCore()
        {
            Shutdown();
            m_tlStream.reset();
            m_tlDevice.reset();
            m_deviceModule.reset();
        }

        // -----------------------------------------------------------------------------------
        // Identity and state.

        Transport::DeviceInfo CameraCore::Info() const
        {
            // Starts from the copy taken at discovery and overlays only the four fields that can
            // change while the camera is known; everything else stays as discovered.
            Transport::DeviceInfo info = m_info;
            // The user name lives in the device, and a network camera's address may change
            // (ForceIP, DHCP); the producer tells the latest.
            const Transport::DeviceInfo current = const_cast<Transport::IProducer&>(m_producer).CurrentInfo(m_info);
            info.userId = current.userId;
            info.gevIPAddress = current.gevIPAddress;
            info.gevSubnetMask = current.gevSubnetMask;
            info.gevGateway = current.gevGateway;
            return info;
        }

        // Maps the state to a status: removed or released gives Unknown, initialized gives
        // OpenReadOnly or OpenReadWrite, and otherwise the producer's finding is passed on only
        // when it is NoAccess or ReadOnly; any other finding is reported as ReadWrite.
        DeviceAccessStatusEnum CameraCore::AccessStatus() const
        {
            if (m_removed || m_systemReleased)
                return DeviceAccessStatus_Unknown;
            if (m_initialized)
                return m_readOnly ? DeviceAccessStatus_OpenReadOnly : DeviceAccessStatus_OpenReadWrite;
            // What keeps this program from opening it, as its transport layer found it (a
            // network camera outside its interface's subnet, for one).
            const DeviceAccessStatusEnum found = const_cast<Transport::IProducer&>(m_producer).CurrentInfo(m_info).accessStatus;
            return found == DeviceAccessStatus_NoAccess || found == DeviceAccessStatus_ReadOnly ? found : DeviceAccessStatus_ReadWrite;
        }

        std::vector<std::string> CameraCore::StreamIds() const
        {
            std::lock_guard<std::mutex> lock(m_streamsMutex);
            std::vector<std::string> ids;
            for (const auto& stream : m_streams)
                ids.push_back(stream->Id());
            return ids;
        }

        bool CameraCore::IsInitialized() const
        {
            return m_initialized && !m_removed;
        }

        bool CameraCore::IsValid() const
        {
            return !m_removed && !m_systemReleased;
        }

        // Released is tested before removed, so a camera that is both reports the released system.
        void CameraCore::CheckUsable(const char* operation) const
        {
            if (m_systemReleased)
                OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA,
                             (std::string(operation) + ": camera " + m_info.serialNumber + " belongs to a system that was released").c_str());
            if (m_removed)
                OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, (std::string(operation) + ": camera " + m_info.serialNumber + " was removed").c_str());
        }

        void CameraCore::CheckInitialized(const char* operation) const
        {
            // Usability is checked first, so a removed or released camera reports that rather than
            // merely being uninitialized.
            CheckUsable(operation);
            if (!m_initialized)
                OSTREL_THROW(OSTREL_ERR_NOT_INITIALIZED,
                             (std::string(operation) + ": camera " + m_info.serialNumber + " is not initialized; call Init() first").c_str());
        }

        // The returned reference stays valid after the lock is released because each stream is a
        // separate heap object held by pointer; growing the list moves only the pointers, and
        // nothing in this class removes a stream.
        Transport::Stream& CameraCore::StreamAt(uint64_t index, const char* operation) const
        {
            std::lock_guard<std::mutex> lock(m_streamsMutex);
            if (index >= m_streams.size())
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             (std::string(operation) + ": camera " + m_info.serialNumber + " has " + std::to_string(m_streams.size()) +
                              " stream(s); there is no stream " + std::to_string(index))
                                 .c_str());
            return *m_streams[index];
        }

        // Goes through the same path as a loss reported by the device, so it stops the streams at
        // most once.
        void CameraCore::MarkRemoved()
        {
            OnDeviceLost();
        }

        // Only sets the flag: later calls fail in CheckUsable, but the device stays open until
        // DeInit or Shutdown.
        void CameraCore::MarkSystemReleased()
        {
            m_systemReleased = true;
        }

        // -----------------------------------------------------------------------------------
        // Lifecycle.

        void CameraCore::Init(CameraBase& camera)
        {
            LifecycleLock lock(m_lifecycle);
            CheckUsable("Init");
            // A second Init on an initialized camera is a no-op, not an error.
            if (m_initialized)
                return;
            std::unique_ptr<Transport::IDevice> device;
            // The device module's request chooses between read-only and full open; the choice is
            // stored in m_readOnly only once the rest of Init succeeds.
            const bool readOnly = m_deviceModule->ReadOnlyRequested();
            try
            {
                device = readOnly ? m_producer.OpenReadOnly(m_info.id) : m_producer.Open(m_info.id);
            }
            catch (const std::exception& error)
            {
                Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kCamera,
                                 "Camera " + m_info.serialNumber + " could not be opened: " + error.what());
                throw;
            }
            // The node map is owned through a raw pointer, so every failure path after this must
            // destroy it, as the catch below does.
            GenApi::INodeMapDyn* nodeMap = GenApi::CreateNodeMap(m_info.modelName.c_str());
            try
            {
                nodeMap->LoadXMLFromString(device->Description().c_str());
                if (!nodeMap->Connect(&device->ControlPort()))
                    OSTREL_THROW(OSTREL_ERR_ERROR, ("The description of camera " + m_info.serialNumber + " has no port to connect").c_str());
                // Streams beyond those already present are added, never removed: if the list holds
                // 1 and the device reports 3, Stream1 and Stream2 are appended; a report of 0 or 1
                // adds none, and a second Init after DeInit does not duplicate them.
                const unsigned int streams = device->NumStreams();
                std::lock_guard<std::mutex> streamsLock(m_streamsMutex);
                const std::string name = m_info.modelName + " " + m_info.serialNumber;
                for (size_t i = m_streams.size(); i < streams; ++i)
                    m_streams.emplace_back(new Transport::Stream("Stream" + std::to_string(i), m_info.streamType, name, m_lentCount));
            }
            catch (const std::exception& error)
            {
                Core::Log::Write(OSTREL_LOG_LEVEL_ERROR, Core::Log::kCamera,
                                 "The description of camera " + m_info.serialNumber + " could not be loaded: " + error.what());
                GenApi::DestroyNodeMap(nodeMap);
                throw;
            }
            // The members are assigned only after opening and loading have succeeded, so a failure
            // there leaves m_initialized false and m_device empty.
            m_events->AttachNodeMap(*nodeMap);
            m_chunkDecoder = ImageInternal::MakeChunkDecoder(*nodeMap);
            device->SetListener(this);
            m_device = std::move(device);
            m_nodeMap = nodeMap;
            m_readOnly = readOnly;
            m_initialized = true;
            // Features are bound after m_initialized is set, so a binding that calls back into the
            // core finds it initialized.
            camera.BindFeatures(m_nodeMap);
            Core::Log::Write(OSTREL_LOG_LEVEL_INFO, Core::Log::kCamera,
                             "Camera " + m_info.serialNumber + " (" + m_info.modelName + ") initialized: " +
                                 std::to_string(nodeMap->GetNumNodes()) + " nodes");
        }

        void CameraCore::DeInit(CameraBase& camera)
        {
            // Declared before the lock so that its destructor runs only after the lifecycle lock
            // has been released.
            JoinDispatchersAfter join{*this};
            LifecycleLock lock(m_lifecycle);
            DeInitLocked(&camera);
        }

        // The caller holds the lifecycle lock; camera is null when called from Shutdown, where no
        // camera object is left to unbind.
        void CameraCore::DeInitLocked(CameraBase* camera)
        {
            if (!m_initialized)
                return;
            // De-initialising a streaming camera ends its acquisition first; images still held
            // keep their buffers until released.
            if (m_streaming)
                EndAcquisitionLocked(m_removed);
            // Features are unbound before the node map is destroyed so the camera object holds no
            // pointers into freed nodes.
            if (camera != nullptr)
                camera->BindFeatures(nullptr);
            m_initialized = false;
            GenApi::INodeMapDyn* nodeMap = m_nodeMap;
            m_nodeMap = nullptr;
            // Everything built from the node map, the event attachment and the chunk decoder, is
            // let go before the node map itself.
            m_events->DetachNodeMap();
            m_chunkDecoder.reset();
            GenApi::DestroyNodeMap(nodeMap);
            // The listener is cleared before the device is released so no further callback reaches
            // this object through it.
            m_device->SetListener(nullptr);
            m_device.reset();
            Core::Log::Write(OSTREL_LOG_LEVEL_INFO, Core::Log::kCamera, "Camera " + m_info.serialNumber + " de-initialized");
        }

        void CameraCore::Shutdown()
        {
            // Destroyed when the function returns, after the inner scope has released the lock, so
            // freeing user memory never runs under the lifecycle lock.
            std::shared_ptr<void> userMemory; // let go after the lock
            {
                LifecycleLock lock(m_lifecycle);
                DeInitLocked(nullptr);
                userMemory = m_userBuffers.TakeOwned();
            }
            // The registrations end with the camera.
            m_events->StreamsStopped();
            m_events->JoinStopped();
            m_events->Clear();
        }

        // The reference is handed out after the lock is released and stays valid only until DeInit
        // destroys the node map.
        GenApi::INodeMap& CameraCore::NodeMap() const
        {
            LifecycleLock lock(m_lifecycle);
            CheckInitialized("GetNodeMap");
            return *m_nodeMap;
        }

        // Needs no lock or Init check: the device module lives as long as the core.
        GenApi::INodeMap& CameraCore::TLDeviceNodeMap() const
        {
            return m_deviceModule->NodeMap();
        }

        GenApi::INodeMap& CameraCore::TLStreamNodeMap(uint64_t streamIndex) const
        {
            return StreamAt(streamIndex, "GetTLStreamNodeMap").NodeMap();
        }

        // Reports NI for a removed or released camera, RW when initialized and NA otherwise; a
        // read-only open still reports RW.
        GenApi::EAccessMode CameraCore::AccessMode() const
        {
            if (!IsValid())
                return GenApi::NI;
            return m_initialized ? GenApi::RW : GenApi::NA;
        }

        void CameraCore::ReadPort(uint64_t address, void* buffer, size_t size)
        {
            LifecycleLock lock(m_lifecycle);
            CheckInitialized("ReadPort");
            // A null buffer is accepted only for a zero-length read.
            if (buffer == nullptr && size != 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "ReadPort: the buffer is a null pointer");
            // The control port takes signed 64-bit values, so anything above the int64_t maximum,
            // such as 0x8000000000000000, would turn negative when cast and is rejected instead.
            if (address > uint64_t(std::numeric_limits<int64_t>::max()) || size > uint64_t(std::numeric_limits<int64_t>::max()))
                OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, "ReadPort: the address or length is out of range");
            m_device->ControlPort().Read(buffer, int64_t(address), int64_t(size));
        }

        void CameraCore::WritePort(uint64_t address, const void* buffer, size_t size)
        {
            LifecycleLock lock(m_lifecycle);
            CheckInitialized("WritePort");
            // Same null and range rules as ReadPort.
            if (buffer == nullptr && size != 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "WritePort: the buffer is a null pointer");
            if (address > uint64_t(std::numeric_limits<int64_t>::max()) || size > uint64_t(std::numeric_limits<int64_t>::max()))
                OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, "WritePort: the address or length is out of range");
            m_device->ControlPort().Write(buffer, int64_t(address), int64_t(size));
            // Registers written behind the node map's back must not be read from its cache.
            m_nodeMap->InvalidateNodes();
        }

        std::string CameraCore::GuiXml() const
        {
            LifecycleLock lock(m_lifecycle);
            CheckInitialized("GetGuiXml");
            // Returns the raw description the node map was loaded from.
            return m_device->Description();
        }

        // -----------------------------------------------------------------------------------
        // Acquisition.

        void CameraCore::SetNode(const char* name, int64_t value, bool ignoreErrors)
        {
            try
            {
                GenApi::IInteger* node = dynamic_cast<GenApi::IInteger*>(m_nodeMap->GetNode(name));
                if (node != nullptr && GenApi::IsWritable(node->GetAccessMode()))
                    node->SetValue(value);
            }
            catch (...)
            {
                // With ignoreErrors any exception, not just GenApi ones, is swallowed.
                if (!ignoreErrors)
                    throw;
            }
        }

        // Executes only command nodes; a missing node is skipped, and unlike SetNode no access
        // mode is checked before Execute.
        void CameraCore::ExecuteNode(const char* name, bool ignoreErrors)
        {
            try
            {
                GenApi::ICommand* node = dynamic_cast<GenApi::ICommand*>(m_nodeMap->GetNode(name));
                if (node != nullptr)
                    node->Execute();
            }
            catch (...)
            {
                if (!ignoreErrors)
                    throw;
            }
        }

        void CameraCore::BeginAcquisition()
        {
            // Declared before the lock so that its destructor runs only after the lifecycle lock
            // has been released.
            JoinDispatchersAfter join{*this};
            LifecycleLock lock(m_lifecycle);
            CheckInitialized("BeginAcquisition");
            // The busy check comes before the read-only check, so a streaming camera reports busy
            // first.
            if (m_streaming)
                OSTREL_THROW(OSTREL_ERR_BUSY, ("BeginAcquisition: camera " + m_info.serialNumber + " is streaming already").c_str());
            if (m_readOnly)
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("BeginAcquisition: camera " + m_info.serialNumber +
                                                        " is open read-only (GevCCP OpenAccess) and cannot acquire; DeInit(), set GevCCP to "
                                                        "ControlAccess and Init() again")
                                                           .c_str());
            // Only stream 0 is started; the other streams stay idle and have no pool.
            Transport::Stream& stream = StreamAt(0, "BeginAcquisition");
            Transport::IDataStream& source = m_device->Stream(0);
            // The producer's figure is preferred; a PayloadSize node that reads negative is
            // clamped to 0, which then fails the check below.
            uint64_t payload = source.PayloadSize();
            // A producer that cannot tell leaves it to the device's description.
            if (payload == 0)
                if (GenApi::IInteger* node = dynamic_cast<GenApi::IInteger*>(m_nodeMap->GetNode("PayloadSize")))
                    if (GenApi::IsReadable(node->GetAccessMode()))
                        payload = uint64_t(std::max<int64_t>(node->GetValue(), 0));
            if (payload == 0)
                OSTREL_THROW(OSTREL_ERR_ERROR, ("BeginAcquisition: camera " + m_info.serialNumber + " reports a payload size of 0").c_str());

            std::vector<Transport::StreamBuffer> buffers;
            std::shared_ptr<void> owned;
            if (m_ownership == OSTREL_BUFFER_OWNERSHIP_SYSTEM)
            {
                // The pool memory is sized from the stream's buffer count and the payload; the
                // second element owns the memory and travels into the stream with the buffers.
                auto allocated = Transport::BufferPool::Allocate(stream.BufferCount(), size_t(payload));
                buffers = std::move(allocated.first);
                owned = std::move(allocated.second);
            }
            else
            {
                // User memory may hold only one acquisition's images at a time.
                if (m_lentCount->load() != 0)
                    OSTREL_THROW(OSTREL_ERR_RESOURCE_IN_USE,
                                 "BeginAcquisition: images of the last acquisition still lie in the user buffers; release them first");
                buffers = m_userBuffers.ForFrames(payload);
                // The pool holds the memory's owner too, so that images lent from it keep
                // the memory after the camera has let go of it.
                owned = m_userBuffers.MemoryOwner();
            }

            // Locked before the stream starts; a failure here throws before the try block, when
            // nothing has started yet, so no cleanup is needed.
            SetNode("TLParamsLocked", 1, false);
            try
            {
                stream.Start(source, std::move(buffers), std::move(owned));
                if (std::shared_ptr<Transport::BufferPool> pool = stream.Pool())
                    pool->SetChunkDecoder(m_chunkDecoder);
                // m_streaming is set before the start command, so the catch below finds a
                // streaming state to tear down whatever step failed.
                m_streaming = true;
                m_events->StreamStarted(0, stream.Pool());
                ExecuteNode("AcquisitionStart", false);
            }
            catch (...)
            {
                // Undoes every step taken so far: stops the streams, tells the event side, and
                // unlocks TLParamsLocked before rethrowing.
                EndAcquisitionLocked(true);
                throw;
            }
            Core::Log::Write(OSTREL_LOG_LEVEL_INFO, Core::Log::kCamera,
                             "Camera " + m_info.serialNumber + " began acquisition: " + std::to_string(stream.BufferCount()) + " buffers of " +
                                 std::to_string(payload) + " bytes, buffer handling mode " + Transport::HandlingModeName(stream.HandlingMode()) +
                                 (m_events->TakesImages(0) ? ", images to the image event handlers" : ""));
        }

        void CameraCore::EndAcquisition()
        {
            // Declared before the lock so that its destructor runs only after the lifecycle lock
            // has been released.
            JoinDispatchersAfter join{*this};
            LifecycleLock lock(m_lifecycle);
            if (!m_streaming)
            {
                // A removed or released camera reports that instead of not streaming.
                CheckUsable("EndAcquisition");
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("EndAcquisition: camera " + m_info.serialNumber + " is not streaming").c_str());
            }
            // m_removed decides only the wording of the log line; the stop steps are the same
            // either way.
            EndAcquisitionLocked(m_removed);
        }

        // The caller holds the lifecycle lock; the order is stop command, then the SDK's streams
        // and their event side, then the unlock of TLParamsLocked, all with errors ignored so that
        // ending always completes.
        void CameraCore::EndAcquisitionLocked(bool deviceGone)
        {
            // A device that is gone cannot be told; the SDK's side still ends cleanly.
            if (m_nodeMap != nullptr)
                ExecuteNode("AcquisitionStop", true);
            // Every stream is stopped, not just stream 0, each with the Ended reason that waiting
            // consumers later read from the pool.
            StopStreams(Transport::StopReason::Ended);
            m_events->StreamsStopped();
            if (m_nodeMap != nullptr)
                SetNode("TLParamsLocked", 0, true);
            m_streaming = false;
            Core::Log::Write(OSTREL_LOG_LEVEL_INFO, Core::Log::kCamera,
                             "Camera " + m_info.serialNumber + (deviceGone ? " stopped acquiring (device gone): " : " ended acquisition: ") +
                                 StreamSummary());
        }

        // m_streaming stays true after a device loss until EndAcquisition or DeInit; this hides it
        // for a removed camera.
        bool CameraCore::IsStreaming() const
        {
            return m_streaming && !m_removed;
        }

        // Counts streams that are grabbing now, which can differ from IsStreaming after a loss has
        // stopped the streams.
        unsigned int CameraCore::ActiveStreamCount() const
        {
            std::lock_guard<std::mutex> lock(m_streamsMutex);
            unsigned int active = 0;
            for (const auto& stream : m_streams)
                active += stream->IsGrabbing() ? 1 : 0;
            return active;
        }

        unsigned int CameraCore::StreamCount() const
        {
            std::lock_guard<std::mutex> lock(m_streamsMutex);
            return static_cast<unsigned int>(m_streams.size());
        }

        BufferOwnership CameraCore::Ownership() const
        {
            LifecycleLock lock(m_lifecycle);
            return m_ownership;
        }

        void CameraCore::SetOwnership(BufferOwnership mode)
        {
            LifecycleLock lock(m_lifecycle);
            // Only the two known modes are accepted; an out-of-range cast value is reported with
            // its number.
            if (mode != OSTREL_BUFFER_OWNERSHIP_SYSTEM && mode != OSTREL_BUFFER_OWNERSHIP_USER)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, ("SetBufferOwnership: no buffer ownership " + std::to_string(int(mode))).c_str());
            if (m_streaming)
                OSTREL_THROW(OSTREL_ERR_BUSY, "SetBufferOwnership: the ownership cannot change during acquisition");
            m_ownership = mode;
        }

        void CameraCore::SetUserBuffers(void* block, uint64_t totalSize, std::shared_ptr<void> memoryOwner)
        {
            // Declared before the lock so it is destroyed after the lock is released, freeing any
            // replaced memory outside the lifecycle lock.
            std::shared_ptr<void> replaced; // let go after the lock
            LifecycleLock lock(m_lifecycle);
            if (m_streaming)
                OSTREL_THROW(OSTREL_ERR_BUSY, "SetUserBuffers: the buffers cannot change during acquisition");
            replaced = m_userBuffers.SetBlock(block, totalSize, std::move(memoryOwner));
        }

        void CameraCore::SetUserBuffers(void** buffers, uint64_t count, uint64_t size, std::shared_ptr<void> memoryOwner)
        {
            // Declared before the lock for the same reason: any replaced memory is freed after the
            // lock is released.
            std::shared_ptr<void> replaced; // let go after the lock
            LifecycleLock lock(m_lifecycle);
            if (m_streaming)
                OSTREL_THROW(OSTREL_ERR_BUSY, "SetUserBuffers: the buffers cannot change during acquisition");
            replaced = m_userBuffers.SetBuffers(buffers, count, size, std::move(memoryOwner));
        }

        uint64_t CameraCore::UserBufferCount() const
        {
            LifecycleLock lock(m_lifecycle);
            return m_userBuffers.Count();
        }

        uint64_t CameraCore::UserBufferSize() const
        {
            LifecycleLock lock(m_lifecycle);
            return m_userBuffers.Size();
        }

        uint64_t CameraCore::UserBufferTotalSize() const
        {
            LifecycleLock lock(m_lifecycle);
            return m_userBuffers.TotalSize();
        }

        // Takes no lifecycle lock; it works on the stream's pool, which is held through a
        // shared_ptr here so that a concurrent EndAcquisition cannot free it during the wait.
        ImagePtr CameraCore::GetNextImage(uint64_t timeoutMs, uint64_t streamIndex)
        {
            Transport::Stream& stream = StreamAt(streamIndex, "GetNextImage");
            const std::shared_ptr<Transport::BufferPool> pool = stream.Pool();
            // A stream without a pool is not acquiring; checking usability first lets a removed or
            // released camera report that instead.
            if (!pool)
            {
                CheckUsable("GetNextImage");
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                             ("GetNextImage: camera " + m_info.serialNumber + " is not acquiring; call BeginAcquisition() first").c_str());
            }
            // Images of a stream go either to registered image handlers or to this call, never
            // both.
            if (m_events->TakesImages(streamIndex))
                OSTREL_THROW(OSTREL_ERR_BUSY,
                             ("GetNextImage: the images of stream " + std::to_string(streamIndex) +
                              " go to the image event handlers registered for it; unregister them to take images here")
                                 .c_str());
            Transport::TakenFrame frame;
            switch (pool->WaitForFrame(timeoutMs, frame))
            {
            case Transport::BufferPool::Wait::Frame:
                return pool->LendFrame(frame, streamIndex);
            case Transport::BufferPool::Wait::Timeout:
                OSTREL_THROW(OSTREL_ERR_TIMEOUT, TimeoutMessage(*pool, timeoutMs, streamIndex).c_str());
            case Transport::BufferPool::Wait::Interrupted:
                OSTREL_THROW(OSTREL_ERR_ABORT, ("GetNextImage: the wait for an image from camera " + m_info.serialNumber +
                                                " was interrupted; the camera is still acquiring")
                                                   .c_str());
            // Both outcomes fall through to the pool's stop reason, which tells a lost device from
            // an ended acquisition.
            case Transport::BufferPool::Wait::Stopped:
            case Transport::BufferPool::Wait::Cancelled:
                break;
            }
            if (pool->Reason() == Transport::StopReason::DeviceLost)
                OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, ("GetNextImage: camera " + m_info.serialNumber + " was removed").c_str());
            OSTREL_THROW(OSTREL_ERR_ABORT,
                         ("GetNextImage: acquisition of camera " + m_info.serialNumber + " was ended (EndAcquisition or DeInit) while waiting")
                             .c_str());
        }

        // Builds the timeout error text, adding advice only when the pool has buffers and every
        // one is lent, as when 8 of 8 are held; with 7 of 8 lent, or no buffers, the bare message
        // is returned.
        std::string CameraCore::TimeoutMessage(const Transport::BufferPool& pool, uint64_t timeoutMs, uint64_t streamIndex) const
        {
            std::string message = "GetNextImage: no image from camera " + m_info.serialNumber + " within " + std::to_string(timeoutMs) + " ms";
            // A program that keeps its images stalls the camera once every buffer is held: say so,
            // since the camera itself is fine.
            const size_t buffers = pool.BufferCount();
            if (buffers != 0 && pool.LentCount() == buffers)
                message += ": all " + std::to_string(buffers) + " buffers of stream " + std::to_string(streamIndex) +
                           " are held by images that were not released, so the camera has nowhere to put a new frame; "
                           "call Release() on each image when done with it, or raise the buffer count "
                           "(StreamBufferCountManual) before BeginAcquisition()";
            return message;
        }

        // Each acquiring stream waits for what is left of the one timeout: with 1000 ms and 300 ms
        // spent on stream 0, stream 1 waits 700 ms, and once 1000 ms or more are spent the rest
        // wait 0 ms.
        ImageList CameraCore::GetNextImageSync(uint64_t timeoutMs)
        {
            // One image of every stream that acquires, all within the one timeout.
            const auto start = std::chrono::steady_clock::now();
            ImageList images;
            const unsigned int streams = StreamCount();
            for (unsigned int i = 0; i < streams; ++i)
            {
                // Streams without a pool are skipped, so only acquiring streams add an image.
                if (!StreamAt(i, "GetNextImageSync").Pool())
                    continue;
                uint64_t remaining = timeoutMs;
                // The infinite value is passed on unchanged rather than reduced by the time spent.
                if (timeoutMs != EVENT_TIMEOUT_INFINITE)
                {
                    const uint64_t spent = uint64_t(
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
                    remaining = spent >= timeoutMs ? 0 : timeoutMs - spent;
                }
                // An exception from any stream leaves the loop and is passed to the caller, and no
                // list is returned.
                images.Add(GetNextImage(remaining, i));
            }
            // With no acquiring stream the list is empty; calling GetNextImage on stream 0, which
            // has no pool, throws the same error a direct call would.
            if (images.GetSize() == 0)
                GetNextImage(timeoutMs, 0); // no stream acquires: reports why
            return images;
        }

        // Counts the lent images of all streams, since the counter is shared by every stream.
        unsigned int CameraCore::ImagesInUse() const
        {
            return m_lentCount->load();
        }

        // Summarises stream 0 only, the one BeginAcquisition starts; the operation name is used
        // only if that lookup fails.
        std::string CameraCore::StreamSummary() const
        {
            const Transport::Stream& stream = StreamAt(0, "EndAcquisition");
            const Transport::StreamCounters& counters = stream.Counters();
            return std::to_string(counters.started.load()) + " frames made, " + std::to_string(counters.delivered.load()) + " delivered, " +
                   std::to_string(counters.dropped.load()) + " dropped and " + std::to_string(counters.lost.load()) +
                   " lost (buffer handling mode " + Transport::HandlingModeName(stream.HandlingMode()) + "), " +
                   std::to_string(counters.incomplete.load()) + " incomplete";
        }

        // -----------------------------------------------------------------------------------
        // GigE Vision.

        unsigned int CameraCore::DiscoverMaxPacketSize()
        {
            // Checks run in a fixed order: usable, GigE Vision type, initialized, not streaming,
            // and a device that implements the GigE Vision interface.
            std::lock_guard<std::mutex> lock(m_lifecycle);
            CheckUsable("DiscoverMaxPacketSize");
            if (m_info.type != DeviceType_GigEVision)
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                             ("DiscoverMaxPacketSize: camera " + m_info.serialNumber + " is not a GigE Vision camera; it has no packet size").c_str());
            CheckInitialized("DiscoverMaxPacketSize");
            if (m_streaming)
                OSTREL_THROW(OSTREL_ERR_BUSY, ("DiscoverMaxPacketSize: camera " + m_info.serialNumber + " is streaming; call EndAcquisition() first").c_str());
            auto* gev = dynamic_cast<Transport::IGigEVisionDevice*>(m_device.get());
            if (gev == nullptr)
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("DiscoverMaxPacketSize: camera " + m_info.serialNumber + " cannot tell").c_str());
            const unsigned int size = gev->DiscoverMaxPacketSize();
            // The discovered size is kept in the core as well as written to the device.
            m_maxPacketSize = size;
            // The packet size register changed behind the node map's back.
            m_nodeMap->InvalidateNodes();
            return size;
        }

        void CameraCore::ForceIP()
        {
            std::lock_guard<std::mutex> lock(m_lifecycle);
            CheckUsable("ForceIP");
            // The producer, not the device, forces the address, so this needs no open device and
            // is refused while initialized.
            auto* gev = dynamic_cast<Transport::IGigEVisionProducer*>(&m_producer);
            if (m_info.type != DeviceType_GigEVision || gev == nullptr)
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                             ("ForceIP: camera " + m_info.serialNumber + " is not a GigE Vision camera; it has no IP address").c_str());
            if (m_initialized)
                OSTREL_THROW(OSTREL_ERR_BUSY, ("ForceIP: camera " + m_info.serialNumber + " is initialized; call DeInit() first").c_str());
            // The address, mask and gateway come from the device module's settings; afterwards
            // Info() picks up the new address from the producer.
            const Transport::DeviceModule::ForceIPSettings force = m_deviceModule->ForceSettings(m_info);
            gev->ForceIP(m_info.id, force.address, force.subnetMask, force.gateway);
            Core::Log::Write(OSTREL_LOG_LEVEL_NOTICE, Core::Log::kCamera, "Camera " + m_info.serialNumber + " was forced to a new IP configuration");
        }

        // -----------------------------------------------------------------------------------
        // Handlers.

        void CameraCore::RegisterHandler(EventHandler& handler)
        {
            m_events->Register(handler);
        }

        void CameraCore::RegisterDeviceEventHandler(DeviceEventHandler& handler, const std::string& eventName)
        {
            m_events->RegisterDeviceEvent(handler, eventName);
        }

        void CameraCore::RegisterImageHandler(ImageEventHandler& handler, uint64_t streamIndex)
        {
            // Called only to validate the index: an out-of-range stream throws before anything is
            // registered.
            StreamAt(streamIndex, "RegisterEventHandler");
            m_events->RegisterImages(handler, streamIndex);
        }

        void CameraCore::UnregisterHandler(EventHandler& handler)
        {
            m_events->Unregister(handler);
        }

        // -----------------------------------------------------------------------------------
        // The device's side.

        void CameraCore::OnDeviceEvent(uint64_t eventId, const std::string& eventName, const void* payload, size_t payloadSize)
        {
            // Forwarded as is; the event side matches it to device event handlers by name or id.
            m_events->OnDeviceEvent(eventId, eventName, payload, payloadSize);
        }

        // Takes no lifecycle lock, so OnDeviceLost can use it from the device's side; the pointers
        // stay valid after the copy because nothing here removes a stream.
        void CameraCore::StopStreams(Transport::StopReason reason)
        {
            // The streams stop outside the list's lock: stopping waits for the producer to stop
            // filling, which must not hold up threads that only look the streams up.
            std::vector<Transport::Stream*> streams;
            {
                std::lock_guard<std::mutex> lock(m_streamsMutex);
                for (const auto& stream : m_streams)
                    streams.push_back(stream.get());
            }
            for (Transport::Stream* stream : streams)
                stream->Stop(reason);
        }

        // The exchange makes the loss handling run once, even when MarkRemoved and the device
        // listener report it together.
        void CameraCore::OnDeviceLost()
        {
            if (m_removed.exchange(true))
                return;
            // Waiting consumers wake; frames received before the loss are still handed out.
            StopStreams(Transport::StopReason::DeviceLost);
            Core::Log::Write(OSTREL_LOG_LEVEL_WARN, Core::Log::kCamera,
                             "Camera " + m_info.serialNumber + " was lost: it no longer answers; images already received can still be taken");
        }
    } // namespace SystemInternal
} // namespace Ostrel
