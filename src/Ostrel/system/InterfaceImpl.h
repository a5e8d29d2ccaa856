#ifndef OSTREL_SYSTEM_INTERFACEIMPL_H
#define OSTREL_SYSTEM_INTERFACEIMPL_H

// The SDK's IInterface: one transport-layer interface of a producer, its node map, the devices
// its last enumeration found, and its camera arrival and removal handlers.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CameraList.h"
#include "Interface/IInterface.h"
#include "TransportLayerInterface.h"
#include "events/Registry.h"
#include "transport/ArrivalSimulation.h"
#include "transport/Producer.h"
#include "transport/tl/InterfaceModule.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        class SystemCore;

        /** The interface's node map and typed features, built before IInterface, which refers to them. */
        struct InterfaceParts
        {
            InterfaceParts(Transport::InterfaceModule::Source& source, const std::string& name)
                : module(source, name), features(&module.NodeMap())
            {
            }
            Transport::InterfaceModule module;
            TransportLayerInterface features;
        };

        class InterfaceImpl : private InterfaceParts, public IInterface, public Transport::InterfaceModule::Source
        {
          public:
            InterfaceImpl(std::weak_ptr<SystemCore> system, Transport::IProducer& producer, Transport::InterfaceInfo info);
            ~InterfaceImpl() override;

            const Transport::InterfaceInfo& Identity() const { return m_info; }
            Transport::IProducer& Producer() const { return m_producer; }
            EventInternal::Registry& Handlers() { return *m_handlers; }

            /** The devices the last enumeration found. */
            void SetDevices(std::vector<Transport::DeviceInfo> devices);

            /** The interface is gone, or its system was released. */
            void MarkGone();

            // IInterface
            CameraList GetCameras(bool updateCameras = true) const override;
            bool UpdateCameras() override;
            GenApi::INodeMap& GetTLNodeMap() override;
            void RegisterEventHandler(EventHandler& evtHandlerToRegister) override;
            void UnregisterEventHandler(EventHandler& evtHandlerToUnregister) override;
            bool IsCameraInUse() override;
            void SendActionCommand(unsigned int deviceKey, unsigned int groupKey, unsigned int groupMask, unsigned long long actionTime,
                                   bool requestAck, unsigned int* pResultSize, ActionCommandResult results[]) override;
            bool IsValid() override;

            // Transport::InterfaceModule::Source
            Transport::InterfaceInfo Info() const override;
            std::vector<Transport::DeviceInfo> Devices() const override;
            DeviceAccessStatusEnum AccessStatus(const std::string& deviceId) const override;
            void UpdateDevices() override;
            bool SimulatesArrivalRemoval() const override;
            /** The producer's arrival simulation, or null for a transport without one. */
            Transport::IArrivalSimulation* ArrivalSimulation() const;
            /** The producer's arrival simulation; a transport without one refuses the feature. */
            Transport::IArrivalSimulation& Simulation(const char* feature) const;
            void SimulateArrival() override;
            void SimulateRemoval(const std::string& deviceId) override;
            void ExecuteActionCommand(uint32_t deviceKey, uint32_t groupKey, uint32_t groupMask, uint64_t actionTime) override;

          private:
            std::shared_ptr<SystemCore> System(const char* operation) const;

            const std::weak_ptr<SystemCore> m_system;
            Transport::IProducer& m_producer;
            const Transport::InterfaceInfo m_info;
            mutable std::mutex m_devicesMutex;
            std::vector<Transport::DeviceInfo> m_devices;
            std::atomic<bool> m_gone{false};
            const std::shared_ptr<EventInternal::Registry> m_handlers;
        };
    } // namespace SystemInternal
} // namespace Ostrel

#endif
