#ifndef OSTREL_SYSTEM_SYSTEMCORE_H
#define OSTREL_SYSTEM_SYSTEMCORE_H

// The state behind the System singleton: its producers, the interfaces and cameras they found
// (one object per interface and per device, kept while present), the system's transport-layer
// node map, its handlers and its event thread.
//
// "In use" means referenced beyond the system's own reference: a camera or interface handle
// held by the program, a list, or an event not yet delivered.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Camera.h"
#include "CameraPtr.h"
#include "InterfacePtr.h"
#include "SystemTypes.h"
#include "TransportLayerSystem.h"
#include "events/EventThread.h"
#include "events/Registry.h"
#include "transport/Producer.h"
#include "transport/tl/SystemModule.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        class CameraCore;
        class InterfaceImpl;

        class SystemCore : public std::enable_shared_from_this<SystemCore>, public Transport::SystemModule::Source
        {
          public:
            /** A system over the producers the environment asks for (OSTREL_SIM_CAMERAS). */
            static std::shared_ptr<SystemCore> Create();

            /** A system over given producers; enumerates them once. */
            static std::shared_ptr<SystemCore> Create(std::vector<std::unique_ptr<Transport::IProducer> > producers);

            ~SystemCore() override;

            TransportLayerSystem& TLSystem() { return *m_tlSystem; }
            GenApi::INodeMap& TLNodeMap() { return m_module->NodeMap(); }

            /** @throws Exception OSTREL_ERR_NOT_INITIALIZED once released. */
            void CheckNotReleased(const char* operation) const;

            std::vector<InterfacePtr> GetInterfaces(bool update);
            void UpdateInterfaceList();
            std::vector<CameraPtr> GetCameras(bool updateInterfaces, bool updateCameras);
            bool UpdateCameras(bool updateInterfaces);
            void RegisterHandler(EventHandler& handler, bool updateInterfaces);
            void UnregisterHandler(EventHandler& handler);
            bool IsInUse() const;
            /** @throws Exception OSTREL_ERR_RESOURCE_IN_USE while in use. */
            void Release();

            // For the interfaces.
            std::vector<CameraPtr> CamerasOf(InterfaceImpl& iface, bool update);
            bool UpdateCamerasOf(InterfaceImpl& iface);
            bool IsCameraInUse(const InterfaceImpl& iface) const;
            DeviceAccessStatusEnum AccessStatusOf(const Transport::IProducer& producer, const std::string& deviceId) const;

            /**
             * Sends an action command through every GigE Vision producer (producer null), or
             * through one on one of its interfaces; stores the answers as results has room for
             * (*pResultSize; one element when pResultSize is null) and their number in
             * *pResultSize.
             */
            void SendActionCommand(Transport::IProducer* producer, const std::string& interfaceId, unsigned int deviceKey,
                                   unsigned int groupKey, unsigned int groupMask, unsigned long long actionTime, bool requestAck,
                                   unsigned int* pResultSize, ActionCommandResult* results);

            // Transport::SystemModule::Source
            Transport::ProducerInfo Info() const override;
            std::vector<Transport::InterfaceInfo> Interfaces() const override;
            void UpdateInterfaces() override;

          private:
            class ProducerListener;
            struct CameraEntry
            {
                Transport::IProducer* producer;
                std::shared_ptr<Camera> camera;
                std::shared_ptr<CameraCore> core;
            };

            explicit SystemCore(std::vector<std::unique_ptr<Transport::IProducer> > producers);
            void Start();
            void OnDeviceChange(Transport::IProducer& producer, const std::string& interfaceId);
            std::shared_ptr<InterfaceImpl> FindInterface(const Transport::IProducer& producer, const std::string& id) const;
            void PostDeviceEvents(const std::shared_ptr<InterfaceImpl>& iface, const std::vector<CameraPtr>& arrived,
                                  const std::vector<CameraPtr>& removed);

            std::vector<std::unique_ptr<Transport::IProducer> > m_producers;
            std::vector<std::unique_ptr<ProducerListener> > m_listeners;

            mutable std::mutex m_mutex;
            std::vector<std::shared_ptr<InterfaceImpl> > m_interfaces;
            std::vector<CameraEntry> m_cameras;
            std::atomic<bool> m_released{false};

            const std::shared_ptr<EventInternal::Registry> m_handlers;
            // Shared with the cameras, whose device events it delivers too.
            const std::shared_ptr<EventInternal::EventThread> m_events;
            std::unique_ptr<Transport::SystemModule> m_module;
            std::unique_ptr<TransportLayerSystem> m_tlSystem;
        };
    } // namespace SystemInternal
} // namespace Ostrel

#endif
