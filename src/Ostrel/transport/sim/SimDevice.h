#ifndef OSTREL_TRANSPORT_SIM_SIMDEVICE_H
#define OSTREL_TRANSPORT_SIM_SIMDEVICE_H

// One open simulated camera as the SDK sees a device: its model behind a control port that
// fails once the camera is unplugged, its stream, its description, and who hears of its loss.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "transport/Producer.h"
#include "transport/sim/SimCameraModel.h"
#include "transport/sim/SimStream.h"

namespace Ostrel
{
    namespace Transport
    {
        class SimDevice : public IDevice
        {
          public:
            SimDevice(SimCameraIdentity identity, std::shared_ptr<SimCameraMemory> memory);
            ~SimDevice() override;

            GenApi::IPort& ControlPort() override;
            std::string Description() override;
            unsigned int NumStreams() override;
            IDataStream& Stream(unsigned int index) override;
            void SetListener(IDeviceListener* listener) override;

            /** The camera is unplugged: its port fails, it makes no more frames, its listener is told. */
            void Lose();

            /** Who restarts the camera on DeviceReset (see SimCameraModel::SetResetHandler). */
            void SetResetHandler(std::function<void()> handler) { m_model.SetResetHandler(std::move(handler)); }

            /** Stops the stream and the listener; the camera is being closed. */
            void Close();

          private:
            class Port : public GenApi::IPort
            {
              public:
                explicit Port(SimCameraModel& model) : m_model(model) {}
                GenApi::EAccessMode GetAccessMode() const override;
                void Read(void* pBuffer, int64_t Address, int64_t Length) override;
                void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

              private:
                SimCameraModel& m_model;
            };

            SimCameraModel m_model;
            SimStream m_stream;
            Port m_port;
            std::atomic<bool> m_lost{false};
            std::mutex m_listenerMutex;
            IDeviceListener* m_listener = nullptr;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
