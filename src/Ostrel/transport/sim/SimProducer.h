#ifndef OSTREL_TRANSPORT_SIM_SIMPRODUCER_H
#define OSTREL_TRANSPORT_SIM_SIMPRODUCER_H

// The simulated transport layer: one simulated interface with a number of simulated cameras,
// each with its own serial number and device identifier. Cameras can be made to arrive and
// leave while the process runs (the interface's SimulatedCameraArrival and
// SimulatedCameraRemoval commands). What a camera saves (user sets, UserSetDefault,
// DeviceUserID) lives as long as the producer, so it survives closing and opening the camera.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/ArrivalSimulation.h"
#include "transport/Producer.h"

namespace Ostrel
{
    namespace Transport
    {
        class SimDevice;
        struct SimCameraMemory;

        class SimProducer : public IProducer, public IArrivalSimulation
        {
          public:
            /** The environment variable that asks for simulated cameras, and its upper bound. */
            static constexpr const char* kCountVariable = "OSTREL_SIM_CAMERAS";
            static constexpr unsigned kMaxCameras = 64;

            /** The identifier of the simulated interface. */
            static constexpr const char* kInterfaceId = "OstrelSimInterface";

            /**
             * @param cameraCount The cameras present from the start.
             */
            explicit SimProducer(unsigned cameraCount);
            ~SimProducer() override;

            /**
             * The number of cameras OSTREL_SIM_CAMERAS asks for, or -1 when it is unset (no
             * simulated interface then).
             *
             * @throws Exception OSTREL_ERR_INVALID_PARAMETER when it is set to something other
             *     than a number from 0 to kMaxCameras.
             */
            static int CountFromEnvironment();

            /** The producer registry's entry: enabled when OSTREL_SIM_CAMERAS is set. */
            static bool Enabled();
            static std::unique_ptr<IProducer> CreateFromEnvironment();

            ProducerInfo Info() const override;
            std::vector<InterfaceInfo> Interfaces() override;
            std::vector<DeviceInfo> Devices(const std::string& interfaceId) override;
            std::unique_ptr<IDevice> Open(const std::string& deviceId) override;
            void SetListener(IProducerListener* listener) override;

            // IArrivalSimulation
            std::string SimulateArrival(const std::string& interfaceId) override;
            void SimulateRemoval(const std::string& deviceId) override;

          private:
            /** DeviceReset of an open camera: it restarts on the producer's thread. */
            void RequestReset(const std::string& deviceId);
            void RunResets();
            void Restart(const std::string& deviceId);

            struct Camera
            {
                DeviceInfo info;
                std::shared_ptr<SimCameraMemory> memory;
                std::weak_ptr<SimDevice> open;
                bool present = true;
            };
            struct Shared; // what open devices share with the producer

            std::string AddCamera(); // with m_shared->mutex held
            void CheckInterface(const std::string& interfaceId) const;

            std::shared_ptr<Shared> m_shared;
            std::mutex m_listenerMutex;
            IProducerListener* m_listener = nullptr;

            std::mutex m_resetMutex;
            std::condition_variable m_resetWake;
            std::deque<std::string> m_resets;
            bool m_resetStopping = false;
            std::thread m_resetThread;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
