/*
 * Simulates a transport layer with one interface and a list of cameras, each keeping its own
 * SimCameraMemory across openings, removals and restarts. Open builds a SimDevice over that memory
 * and hands the SDK an OpenDevice wrapper, while the camera entry keeps only a weak reference, so
 * "open" means the device is still alive. Arrivals and removals change the camera's present flag
 * and then tell the listener. A DeviceReset written to a camera is queued and carried out on one
 * background thread: removal, installing any pending firmware, a pause, then arrival. The camera
 * list, each camera's memory, the listener and the reset queue are each guarded by their own
 * mutex.
 */
#include "transport/sim/SimProducer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>

#include "OstrelException.h"
#include "OstrelVersion.h"
#include "transport/sim/SimDevice.h"

namespace Ostrel
{
    namespace Transport
    {
        // Out-of-line definitions of the static constexpr members, which C++ before 17 requires
        // when they are odr-used.
        constexpr const char* SimProducer::kCountVariable;
        constexpr unsigned SimProducer::kMaxCameras;
        constexpr const char* SimProducer::kInterfaceId;

        namespace
        {
            // The sensor size used for every camera's factory user sets and for its identity at
            // each Open.
            constexpr uint32_t kSensorWidth = 2048;
            constexpr uint32_t kSensorHeight = 1536;
            // Serial numbers count up from here, one per camera made in the process.
            constexpr unsigned kFirstSerial = 1001;
            // How long a camera is away while it restarts.
            constexpr int kRestartMs = 200;

            /** An open simulated camera, closed when the SDK lets it go. */
            class OpenDevice : public IDevice
            {
              public:
                // Holds the only SimDevice reference made by Open; the camera entry's weak pointer
                // sees the camera as open while this or another owner lives.
                explicit OpenDevice(std::shared_ptr<SimDevice> camera) : m_camera(std::move(camera)) {}
                // Closing here lets the camera end its session when the SDK releases the device.
                ~OpenDevice() override { m_camera->Close(); }
                GenApi::IPort& ControlPort() override { return m_camera->ControlPort(); }
                std::string Description() override { return m_camera->Description(); }
                unsigned int NumStreams() override { return m_camera->NumStreams(); }
                IDataStream& Stream(unsigned int index) override { return m_camera->Stream(index); }
                void SetListener(IDeviceListener* listener) override { m_camera->SetListener(listener); }

              private:
                std::shared_ptr<SimDevice> m_camera;
            };
        } // namespace

        // The cameras are never erased, so a removed camera keeps its memory and id and can return
        // under the same identity.
        struct SimProducer::Shared
        {
            std::mutex mutex;
            std::vector<Camera> cameras; // in order of arrival, removed ones included
            unsigned nextSerial = kFirstSerial;
        };

        // AddCamera expects the cameras mutex to be held, so the constructor takes it too.
        SimProducer::SimProducer(unsigned cameraCount) : m_shared(std::make_shared<Shared>())
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            for (unsigned i = 0; i < cameraCount; ++i)
                AddCamera();
        }

        SimProducer::~SimProducer()
        {
            {
                // The flag is set under the reset mutex so the reset thread cannot miss it between
                // its predicate check and its wait.
                std::lock_guard<std::mutex> lock(m_resetMutex);
                m_resetStopping = true;
            }
            m_resetWake.notify_all();
            if (m_resetThread.joinable())
                m_resetThread.join();
        }

        void SimProducer::RequestReset(const std::string& deviceId)
        {
            // The camera restarts on a thread of the producer's: the request arrives inside a
            // register write of the camera, which must return before the camera goes away.
            std::lock_guard<std::mutex> lock(m_resetMutex);
            // Once the destructor has begun, requests are dropped.
            if (m_resetStopping)
                return;
            m_resets.push_back(deviceId);
            // The thread is started on the first request and then serves every later one.
            if (!m_resetThread.joinable())
                m_resetThread = std::thread([this] { RunResets(); });
            m_resetWake.notify_all();
        }

        void SimProducer::RunResets()
        {
            std::unique_lock<std::mutex> lock(m_resetMutex);
            for (;;)
            {
                m_resetWake.wait(lock, [this] { return m_resetStopping || !m_resets.empty(); });
                if (m_resetStopping)
                    return;
                const std::string deviceId = m_resets.front();
                m_resets.pop_front();
                // The lock is released during the restart so that new requests can queue
                // meanwhile; Restart takes the reset mutex itself for its pause.
                lock.unlock();
                Restart(deviceId);
                lock.lock();
            }
        }

        void SimProducer::Restart(const std::string& deviceId)
        {
            // Like a real camera: it drops off the interface, boots what was installed, and
            // comes back under the same identity.
            try
            {
                // Throws when the camera is unknown or already away.
                SimulateRemoval(deviceId);
            }
            catch (const Exception&)
            {
                return; // removed meanwhile: nothing comes back
            }
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                for (Camera& camera : m_shared->cameras)
                    if (camera.info.id == deviceId)
                    {
                        std::lock_guard<std::mutex> memoryLock(camera.memory->mutex);
                        // Pending firmware is installed only when some was written; the pending
                        // value is cleared either way.
                        if (!camera.memory->pendingFirmwareVersion.empty())
                            camera.memory->firmwareVersion = camera.memory->pendingFirmwareVersion;
                        camera.memory->pendingFirmwareVersion.clear();
                    }
            }
            {
                std::unique_lock<std::mutex> lock(m_resetMutex);
                // The pause ends early when the producer is stopping, and then the camera does not
                // come back.
                if (m_resetWake.wait_for(lock, std::chrono::milliseconds(kRestartMs), [this] { return m_resetStopping; }))
                    return;
            }
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                for (Camera& camera : m_shared->cameras)
                    if (camera.info.id == deviceId)
                    {
                        // The old connection died with the reset: the camera opens afresh.
                        camera.present = true;
                        // Dropping the weak reference lets Open succeed again even if the SDK
                        // still holds the old device.
                        camera.open.reset();
                    }
            }
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            if (m_listener != nullptr)
                m_listener->OnDeviceArrival(kInterfaceId, deviceId);
        }

        // Returns -1 when the variable is unset; "3" gives 3, while "", "3x", "-1" or a number
        // above kMaxCameras throw.
        int SimProducer::CountFromEnvironment()
        {
            const char* text = std::getenv(kCountVariable);
            if (text == nullptr)
                return -1;
            char* end = nullptr;
            const long count = std::strtol(text, &end, 10);
            if (*text == '\0' || *end != '\0' || count < 0 || count > long(kMaxCameras))
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             (std::string(kCountVariable) + "='" + text + "': give the number of simulated cameras, from 0 to " +
                              std::to_string(kMaxCameras))
                                 .c_str());
            return int(count);
        }

        bool SimProducer::Enabled()
        {
            // A malformed value throws here as well, not just when the producer is created.
            return CountFromEnvironment() >= 0;
        }

        std::unique_ptr<IProducer> SimProducer::CreateFromEnvironment()
        {
            // An unset variable (-1) becomes a producer with no cameras.
            return std::unique_ptr<IProducer>(new SimProducer(unsigned(std::max(0, CountFromEnvironment()))));
        }

        // Called with the cameras mutex held; the first camera of a process gets serial 1001 and
        // the id "OstrelSim-1001".
        std::string SimProducer::AddCamera()
        {
            Camera camera;
            const std::string serial = std::to_string(m_shared->nextSerial++);
            camera.info.id = "OstrelSim-" + serial;
            camera.info.interfaceId = kInterfaceId;
            camera.info.serialNumber = serial;
            camera.info.vendorName = "Ostrel";
            camera.info.modelName = "Ostrel Simulated Camera";
            camera.info.version = "1.0";
            camera.info.displayName = "Ostrel Simulated Camera (" + serial + ")";
            camera.info.type = DeviceType_Custom;
            camera.memory = std::make_shared<SimCameraMemory>();
            // Every user set starts as the factory settings.
            for (SimSettings& set : camera.memory->userSets)
                set = SimSettings::Factory(kSensorWidth, kSensorHeight);
            // A new camera reports the producer's version as its firmware until a firmware file is
            // installed by a reset.
            camera.memory->firmwareVersion = Info().version;
            // The entry is pushed by copy; the copy shares the same memory through the shared
            // pointer.
            m_shared->cameras.push_back(camera);
            return camera.info.id;
        }

        ProducerInfo SimProducer::Info() const
        {
            ProducerInfo info;
            info.id = "OstrelSim";
            info.vendorName = "Ostrel";
            info.modelName = "Ostrel Simulated Transport Layer";
            info.version = std::to_string(KORDO_OSTREL_VERSION_MAJOR) + "." + std::to_string(KORDO_OSTREL_VERSION_MINOR) + "." +
                           std::to_string(KORDO_OSTREL_VERSION_TYPE) + "." + std::to_string(KORDO_OSTREL_VERSION_BUILD);
            info.displayName = "Ostrel simulated cameras";
            info.type = TLType_Custom;
            return info;
        }

        void SimProducer::CheckInterface(const std::string& interfaceId) const
        {
            if (interfaceId != kInterfaceId)
                OSTREL_THROW(OSTREL_ERR_INVALID_ID, ("The simulated transport layer has no interface '" + interfaceId + "'").c_str());
        }

        std::vector<InterfaceInfo> SimProducer::Interfaces()
        {
            InterfaceInfo info;
            info.id = kInterfaceId;
            info.displayName = "Ostrel simulated interface";
            info.type = InterfaceType_Custom;
            return {info};
        }

        std::vector<DeviceInfo> SimProducer::Devices(const std::string& interfaceId)
        {
            CheckInterface(interfaceId);
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            std::vector<DeviceInfo> devices;
            for (const Camera& camera : m_shared->cameras)
                if (camera.present)
                {
                    devices.push_back(camera.info);
                    std::lock_guard<std::mutex> memoryLock(camera.memory->mutex);
                    devices.back().userId = camera.memory->userId;
                    // A camera counts as busy while any owner keeps its SimDevice alive.
                    devices.back().accessStatus = camera.open.expired() ? DeviceAccessStatus_ReadWrite : DeviceAccessStatus_Busy;
                }
            return devices;
        }

        std::unique_ptr<IDevice> SimProducer::Open(const std::string& deviceId)
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            for (Camera& camera : m_shared->cameras)
            {
                if (camera.info.id != deviceId)
                    continue;
                // A known but removed camera leaves the loop and gets the same error as an unknown
                // id.
                if (!camera.present)
                    break;
                if (!camera.open.expired())
                    OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("The simulated camera " + deviceId + " is open already").c_str());
                SimCameraIdentity identity;
                identity.serialNumber = camera.info.serialNumber;
                identity.vendorName = camera.info.vendorName;
                identity.modelName = camera.info.modelName;
                identity.version = camera.info.version;
                {
                    std::lock_guard<std::mutex> memoryLock(camera.memory->mutex);
                    // The firmware version is read at open time, so a version installed by a reset
                    // shows from the next open on.
                    identity.firmwareVersion = camera.memory->firmwareVersion;
                }
                identity.sensorWidth = kSensorWidth;
                identity.sensorHeight = kSensorHeight;
                auto device = std::make_shared<SimDevice>(identity, camera.memory);
                // DeviceReset on this device reaches the producer's reset queue under this
                // camera's id.
                device->SetResetHandler([this, deviceId] { RequestReset(deviceId); });
                camera.open = device;
                return std::unique_ptr<IDevice>(new OpenDevice(device));
            }
            OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, ("There is no simulated camera " + deviceId + " (any more)").c_str());
        }

        void SimProducer::SetListener(IProducerListener* listener)
        {
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            m_listener = listener;
        }

        std::string SimProducer::SimulateArrival(const std::string& interfaceId)
        {
            CheckInterface(interfaceId);
            std::string deviceId;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                // Serials from the constructor count too, so a process gets at most 10 *
                // kMaxCameras cameras in all.
                if (m_shared->nextSerial - kFirstSerial >= 10 * kMaxCameras)
                    OSTREL_THROW(OSTREL_ERR_RESOURCE_EXHAUSTED, "No more simulated cameras can arrive in this process");
                deviceId = AddCamera();
            }
            // The listener is called only after the cameras mutex is released, so it can query
            // Devices without deadlock.
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            if (m_listener != nullptr)
                m_listener->OnDeviceArrival(kInterfaceId, deviceId);
            return deviceId;
        }

        void SimProducer::SimulateRemoval(const std::string& deviceId)
        {
            std::shared_ptr<SimDevice> open;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                bool found = false;
                for (Camera& camera : m_shared->cameras)
                    if (camera.info.id == deviceId && camera.present)
                    {
                        camera.present = false;
                        // Taken under the cameras mutex, so the device cannot be released between
                        // the check and the lock.
                        open = camera.open.lock();
                        found = true;
                    }
                if (!found)
                    OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, ("There is no simulated camera " + deviceId + " to remove").c_str());
            }
            // The open camera learns first (its streams stop), then the system.
            if (open)
                open->Lose();
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            if (m_listener != nullptr)
                m_listener->OnDeviceRemoval(kInterfaceId, deviceId);
        }
    } // namespace Transport
} // namespace Ostrel
