/*
 * Implements an interface object over one producer interface. It holds only a weak_ptr to the
 * system and forwards camera enumeration, in-use checks and action commands to it. It also serves
 * as the Source that its own interface module reads its info and devices from. Most operations go
 * through System(), which throws once the system is released or MarkGone has run. IsValid,
 * IsCameraInUse and AccessStatus instead answer false or Unknown in those cases. The device list
 * has its own mutex and the gone flag is atomic, so enumeration can replace devices while the
 * module reads them.
 */
#include "system/InterfaceImpl.h"

#include "ArrivalRemovalEventHandlers.h"
#include "system/SystemCore.h"

namespace Ostrel
{
    IInterface::IInterface(TransportLayerInterface& tlInterface) : TLInterface(tlInterface) {}

    IInterface::~IInterface() = default;

    namespace SystemInternal
    {
        // InterfaceParts is declared before IInterface among the bases, so features already exists
        // when IInterface binds to it.
        InterfaceImpl::InterfaceImpl(std::weak_ptr<SystemCore> system, Transport::IProducer& producer, Transport::InterfaceInfo info)
            : InterfaceParts(*this, info.displayName),
              IInterface(features),
              m_system(std::move(system)),
              m_producer(producer),
              m_info(std::move(info)),
              m_handlers(EventInternal::Registry::Create("interface"))
        {
        }

        InterfaceImpl::~InterfaceImpl() = default;

        std::shared_ptr<SystemCore> InterfaceImpl::System(const char* operation) const
        {
            // Both a released system and a gone interface give the same invalid-handle error,
            // naming the operation and the interface id.
            std::shared_ptr<SystemCore> system = m_system.lock();
            if (!system || m_gone)
                OSTREL_THROW(OSTREL_ERR_INVALID_HANDLE,
                             (std::string(operation) + ": the interface '" + m_info.id + "' is gone or its system was released").c_str());
            return system;
        }

        void InterfaceImpl::SetDevices(std::vector<Transport::DeviceInfo> devices)
        {
            std::lock_guard<std::mutex> lock(m_devicesMutex);
            m_devices = std::move(devices);
        }

        void InterfaceImpl::MarkGone()
        {
            // The flag is set before the devices are cleared, so System() already refuses calls
            // while the list empties.
            m_gone = true;
            SetDevices({});
        }

        CameraList InterfaceImpl::GetCameras(bool updateCameras) const
        {
            // CamerasOf takes a non-const interface while GetCameras is const by its signature.
            InterfaceImpl& self = const_cast<InterfaceImpl&>(*this);
            CameraList list;
            for (const CameraPtr& camera : System("GetCameras")->CamerasOf(self, updateCameras))
                list.Add(camera);
            return list;
        }

        bool InterfaceImpl::UpdateCameras()
        {
            return System("UpdateCameras")->UpdateCamerasOf(*this);
        }

        GenApi::INodeMap& InterfaceImpl::GetTLNodeMap()
        {
            return module.NodeMap();
        }

        void InterfaceImpl::RegisterEventHandler(EventHandler& evtHandlerToRegister)
        {
            // Called only for its check: a released system or a gone interface throws before
            // anything is registered.
            System("RegisterEventHandler");
            // One handler may implement both handler types; it is then added once under each kind.
            const bool arrival = dynamic_cast<IDeviceArrivalEventHandler*>(&evtHandlerToRegister) != nullptr;
            const bool removal = dynamic_cast<IDeviceRemovalEventHandler*>(&evtHandlerToRegister) != nullptr;
            // Any other handler type, for example an image event handler, is refused here rather
            // than stored under no kind.
            if (!arrival && !removal)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             "RegisterEventHandler: an interface takes camera arrival and removal handlers; register image and device "
                             "event handlers with a camera, interface handlers with the system");
            if (arrival)
                m_handlers->Add(evtHandlerToRegister, EventInternal::HandlerKind::DeviceArrival);
            if (removal)
                m_handlers->Add(evtHandlerToRegister, EventInternal::HandlerKind::DeviceRemoval);
        }

        void InterfaceImpl::UnregisterEventHandler(EventHandler& evtHandlerToUnregister)
        {
            // Skips the System() check, so handlers can still be removed after the system is
            // released.
            m_handlers->Remove(evtHandlerToUnregister);
        }

        bool InterfaceImpl::IsCameraInUse()
        {
            std::shared_ptr<SystemCore> system = m_system.lock();
            // Answers false instead of throwing when the system is released or the interface is
            // gone.
            return system && !m_gone && system->IsCameraInUse(*this);
        }

        void InterfaceImpl::SendActionCommand(unsigned int deviceKey, unsigned int groupKey, unsigned int groupMask,
                                              unsigned long long actionTime, bool requestAck, unsigned int* pResultSize,
                                              ActionCommandResult results[])
        {
            System("SendActionCommand")
                ->SendActionCommand(&m_producer, m_info.id, deviceKey, groupKey, groupMask, actionTime, requestAck, pResultSize, results);
        }

        bool InterfaceImpl::IsValid()
        {
            return !m_gone && !m_system.expired();
        }

        Transport::InterfaceInfo InterfaceImpl::Info() const
        {
            return m_info;
        }

        std::vector<Transport::DeviceInfo> InterfaceImpl::Devices() const
        {
            std::lock_guard<std::mutex> lock(m_devicesMutex);
            return m_devices;
        }

        DeviceAccessStatusEnum InterfaceImpl::AccessStatus(const std::string& deviceId) const
        {
            std::shared_ptr<SystemCore> system = m_system.lock();
            // Only a released system gives Unknown; a gone interface still asks the system.
            return system ? system->AccessStatusOf(m_producer, deviceId) : DeviceAccessStatus_Unknown;
        }

        void InterfaceImpl::UpdateDevices()
        {
            // The result of UpdateCameras is dropped; the Source interface returns nothing.
            UpdateCameras();
        }

        Transport::IArrivalSimulation* InterfaceImpl::ArrivalSimulation() const
        {
            // A producer that does not implement IArrivalSimulation gives null here, and nothing
            // else is required of it.
            return dynamic_cast<Transport::IArrivalSimulation*>(&m_producer);
        }

        bool InterfaceImpl::SimulatesArrivalRemoval() const
        {
            return ArrivalSimulation() != nullptr;
        }

        void InterfaceImpl::SimulateArrival()
        {
            // System() is checked first, so a released system reports an invalid handle before an
            // unsupported simulation is reported.
            System("SimulatedCameraArrival");
            Simulation("SimulatedCameraArrival").SimulateArrival(m_info.id);
        }

        void InterfaceImpl::SimulateRemoval(const std::string& deviceId)
        {
            System("SimulatedCameraRemoval");
            Simulation("SimulatedCameraRemoval").SimulateRemoval(deviceId);
        }

        void InterfaceImpl::ExecuteActionCommand(uint32_t deviceKey, uint32_t groupKey, uint32_t groupMask, uint64_t actionTime)
        {
            // Requests no acknowledgement, so it passes no result counter and no result buffer.
            SendActionCommand(deviceKey, groupKey, groupMask, actionTime, false, nullptr, nullptr);
        }

        Transport::IArrivalSimulation& InterfaceImpl::Simulation(const char* feature) const
        {
            Transport::IArrivalSimulation* simulation = ArrivalSimulation();
            if (simulation == nullptr)
                OSTREL_THROW(OSTREL_ERR_NOT_IMPLEMENTED, (std::string(feature) + ": the transport layer of interface '" + m_info.id +
                                                          "' cannot simulate arrival or removal of devices")
                                                             .c_str());
            return *simulation;
        }
    } // namespace SystemInternal
} // namespace Ostrel
