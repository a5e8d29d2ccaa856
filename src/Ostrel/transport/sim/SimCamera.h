#ifndef OSTREL_TRANSPORT_SIM_SIMCAMERA_H
#define OSTREL_TRANSPORT_SIM_SIMCAMERA_H

// One open simulated camera: its registers (served to the engine through the control port),
// its settings and user sets, its device clock, and the thread that makes its frames while a
// stream runs. The camera's behaviour follows its description, SimCamera.xml.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "transport/Producer.h"
#include "transport/RegisterBank.h"
#include "transport/sim/SimSettings.h"

namespace Ostrel
{
    namespace Transport
    {
        /** What a simulated camera keeps across being opened and closed: its flash memory. */
        struct SimCameraMemory
        {
            std::mutex mutex;
            SimSettings userSets[2];
            uint32_t userSetDefault = 0; // 0 Default, 1 UserSet0, 2 UserSet1
            std::string userId;
        };

        /** Who a simulated camera is. */
        struct SimCameraIdentity
        {
            std::string serialNumber;
            std::string vendorName;
            std::string modelName;
            std::string version;
            std::string firmwareVersion;
            uint32_t sensorWidth = 0;
            uint32_t sensorHeight = 0;
        };

        class SimCamera : public IDevice, public IDataStream
        {
          public:
            SimCamera(SimCameraIdentity identity, std::shared_ptr<SimCameraMemory> memory);
            ~SimCamera() override;

            // IDevice
            GenApi::IPort& ControlPort() override;
            std::string Description() override;
            unsigned int NumStreams() override;
            IDataStream& Stream(unsigned int index) override;
            void SetListener(IDeviceListener* listener) override;

            // IDataStream
            std::string Id() const override;
            uint64_t PayloadSize() override;
            void Start(IBufferSink& sink) override;
            void Stop() override;

            /** The camera is unplugged: its port fails, it makes no more frames, its listener is told. */
            void Lose();

            /** Stops the stream and the listener; the camera is being closed. */
            void Close();

          private:
            class Port : public GenApi::IPort
            {
              public:
                explicit Port(SimCamera& camera) : m_camera(camera) {}
                GenApi::EAccessMode GetAccessMode() const override;
                void Read(void* pBuffer, int64_t Address, int64_t Length) override;
                void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

              private:
                SimCamera& m_camera;
            };

            typedef std::chrono::steady_clock Clock;

            void AddRegisters();
            void AddImageFormatRegisters();
            void AddAcquisitionRegisters();
            void AddUserSetRegisters();
            uint64_t DeviceClock() const; // with m_mutex held
            void RefuseWhileAcquiring(const char* feature) const;
            void SetBinning(bool horizontal, int64_t value);
            void RunGenerator();
            bool ReadyForFrame() const; // with m_mutex held
            void CountFrame();          // with m_mutex held
            [[noreturn]] void ThrowLost() const;

            const SimCameraIdentity m_identity;
            const std::shared_ptr<SimCameraMemory> m_memory;
            RegisterBank m_registers;
            Port m_port;

            mutable std::mutex m_mutex;
            std::condition_variable m_wake;
            SimSettings m_settings;
            uint32_t m_userSetSelector = 0;
            uint32_t m_tlParamsLocked = 0;
            Clock::time_point m_openedAt;
            Clock::time_point m_clockOrigin;
            uint64_t m_latchedTimestamp = 0;

            // The running acquisition.
            bool m_acquiring = false;
            uint64_t m_generation = 0;
            SimSettings m_acquisitionSettings;
            uint64_t m_nextFrameId = 0;
            uint64_t m_framesMade = 0;
            bool m_acquisitionTriggered = false;
            uint64_t m_pendingFrameTriggers = 0;
            Clock::time_point m_nextFrameTime;
            Clock::time_point m_rateWindowStart;
            uint64_t m_rateWindowFrames = 0;
            double m_resultingFrameRate = 0.0;

            // The stream.
            IBufferSink* m_sink = nullptr;
            bool m_streamStopping = false;
            std::thread m_generator;
            std::mutex m_streamMutex; // serialises Start and Stop

            std::atomic<bool> m_lost{false};
            std::mutex m_listenerMutex;
            IDeviceListener* m_listener = nullptr;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
