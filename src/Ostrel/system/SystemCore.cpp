/*
 * Keeps the interfaces and cameras that the transport producers report, one object per interface
 * and per device, and reconciles them with each new enumeration. Producers are queried and new
 * objects are built outside m_mutex; the lists are only read, edited or swapped under it. Arrival
 * and removal notices are posted to the shared event thread together with a snapshot of the
 * handlers registered at that moment. Producer listeners reach OnDeviceChange through a weak
 * pointer. The core must come from Create, because Start needs shared_from_this. Release refuses
 * while any camera or interface is referenced elsewhere, then marks everything released and stops
 * the event thread.
 */
#include "system/SystemCore.h"

#include <dlfcn.h>

#include <algorithm>

#include "ArrivalRemovalEventHandlers.h"
#include "OstrelVersion.h"
#include "system/CameraCore.h"
#include "system/InterfaceImpl.h"
#include "core/log/Logger.h"
#include "events/LogHandlers.h"
#include "events/Delivery.h"
#include "transport/GigEVisionOperations.h"
#include "transport/ProducerRegistry.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        namespace
        {
            // dladdr on a function of this code gives the path of the shared object (or
            // executable) that contains it. An empty string is returned when the lookup fails.
            std::string LibraryPath()
            {
                Dl_info info;
                if (dladdr(reinterpret_cast<void*>(&LibraryPath), &info) != 0 && info.dli_fname != nullptr)
                    return info.dli_fname;
                return std::string();
            }

            template <class Ptr>
            bool Referenced(const Ptr& object)
            {
                // The core's own vectors hold one reference, so any further holder counts as a
                // use: a program handle, a list, or a handle copied into an event not yet
                // delivered.
                return object.use_count() > 1;
            }
        } // namespace

        /** Tells the system which producer found a change. */
        class SystemCore::ProducerListener : public Transport::IProducerListener
        {
          public:
            // The core is held weakly, so a change reported while the core is being destroyed
            // finds lock() empty and is ignored. The producer reference stays valid because the
            // core owns both the producers and their listeners.
            ProducerListener(std::weak_ptr<SystemCore> system, Transport::IProducer& producer) : m_system(std::move(system)), m_producer(producer) {}
            // Arrival and removal are handled alike: each one rescans every device of the named
            // interface, and the device id passed in is not used.
            void OnDeviceArrival(const std::string& interfaceId, const std::string&) override { Changed(interfaceId); }
            void OnDeviceRemoval(const std::string& interfaceId, const std::string&) override { Changed(interfaceId); }

          private:
            void Changed(const std::string& interfaceId)
            {
                if (std::shared_ptr<SystemCore> system = m_system.lock())
                    system->OnDeviceChange(m_producer, interfaceId);
            }
            std::weak_ptr<SystemCore> m_system;
            Transport::IProducer& m_producer;
        };

        std::shared_ptr<SystemCore> SystemCore::Create()
        {
            return Create(Transport::CreateEnabledProducers());
        }

        std::shared_ptr<SystemCore> SystemCore::Create(std::vector<std::unique_ptr<Transport::IProducer> > producers)
        {
            // The constructor is private, so make_shared cannot reach it. Start runs only after
            // the shared_ptr owns the object, because it calls shared_from_this.
            std::shared_ptr<SystemCore> core(new SystemCore(std::move(producers)));
            core->Start();
            return core;
        }

        SystemCore::SystemCore(std::vector<std::unique_ptr<Transport::IProducer> > producers) : m_producers(std::move(producers)),
              m_handlers(EventInternal::Registry::Create("system")),
              m_events(std::make_shared<EventInternal::EventThread>())
        {
            // The module gets this core as its Source, and the transport-layer system wraps the
            // module's node map. That is why the destructor resets m_tlSystem before m_module.
            m_module.reset(new Transport::SystemModule(*this));
            m_tlSystem.reset(new TransportLayerSystem(&m_module->NodeMap()));
        }

        void SystemCore::Start()
        {
            for (const auto& producer : m_producers)
            {
                // Each listener is tied to one producer and kept alive by m_listeners; the
                // producer only receives a raw pointer to it.
                m_listeners.emplace_back(new ProducerListener(shared_from_this(), *producer));
                producer->SetListener(m_listeners.back().get());
            }
            // This first full scan means a fresh system already lists the interfaces and cameras
            // present, even when GetCameras is called without updating.
            UpdateCameras(true);
            Core::Log::Write(OSTREL_LOG_LEVEL_INFO, Core::Log::kSystem, "System created with " + std::to_string(m_cameras.size()) + " camera(s)");
        }

        SystemCore::~SystemCore()
        {
            // Listeners are detached first, so no producer calls back into a core that is being
            // torn down. The event thread is stopped before the cameras it delivers for are
            // dropped.
            for (const auto& producer : m_producers)
                producer->SetListener(nullptr);
            m_events->Stop();
            std::vector<CameraEntry> cameras;
            std::vector<std::shared_ptr<InterfaceImpl> > interfaces;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The lists are moved out under the lock and destroyed after it is released, so
                // the cameras' and interfaces' own destructors do not run while m_mutex is held.
                cameras.swap(m_cameras);
                interfaces.swap(m_interfaces);
            }
            cameras.clear();
            interfaces.clear();
            m_tlSystem.reset();
            m_module.reset();
        }

        void SystemCore::CheckNotReleased(const char* operation) const
        {
            // m_released is atomic and read without the lock. The update paths check it again
            // under m_mutex before changing any list.
            if (m_released)
                OSTREL_THROW(OSTREL_ERR_NOT_INITIALIZED,
                             (std::string(operation) + ": the system was released; call System::GetInstance() for a new one").c_str());
        }

        // -----------------------------------------------------------------------------------
        // Interfaces.

        std::shared_ptr<InterfaceImpl> SystemCore::FindInterface(const Transport::IProducer& producer, const std::string& id) const
        {
            // The caller must hold m_mutex. Matching uses the producer's address as well as the
            // id, so two producers reporting the same interface id give two separate interfaces.
            for (const auto& iface : m_interfaces)
                if (&iface->Producer() == &producer && iface->Identity().id == id)
                    return iface;
            return nullptr;
        }

        void SystemCore::UpdateInterfaceList()
        {
            // Producers are asked without the lock: enumeration may take long.
            std::vector<std::pair<Transport::IProducer*, Transport::InterfaceInfo> > found;
            for (const auto& producer : m_producers)
                for (const Transport::InterfaceInfo& info : producer->Interfaces())
                    found.emplace_back(producer.get(), info);

            // New interfaces are made without the lock: making one loads its node map, whose
            // features call back into the system under that node map's lock.
            std::vector<std::shared_ptr<InterfaceImpl> > made;
            for (const auto& entry : found)
            {
                bool known;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    known = FindInterface(*entry.first, entry.second.id) != nullptr;
                }
                if (!known)
                    made.push_back(std::make_shared<InterfaceImpl>(shared_from_this(), *entry.first, entry.second));
            }

            std::vector<InterfacePtr> arrived, removed;
            std::vector<std::string> arrivedIds;
            std::vector<std::shared_ptr<InterfaceImpl> > dropped;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // A release that happened during enumeration leaves the lists as they are; the
                // objects in made are destroyed on return.
                if (m_released)
                    return;
                // The new list follows the producers' reporting order. An interface that is still
                // present keeps its existing object, so handles the program holds stay attached to
                // it.
                std::vector<std::shared_ptr<InterfaceImpl> > kept;
                for (const auto& entry : found)
                {
                    std::shared_ptr<InterfaceImpl> iface = FindInterface(*entry.first, entry.second.id);
                    if (!iface)
                    {
                        for (auto& candidate : made)
                            if (candidate && &candidate->Producer() == entry.first && candidate->Identity().id == entry.second.id)
                                iface.swap(candidate);
                        if (!iface)
                            continue; // removed by another update since the first look; the next update settles it
                        arrived.emplace_back(iface);
                        arrivedIds.push_back(iface->Identity().id);
                    }
                    kept.push_back(iface);
                }
                // Any interface not reported again is marked gone. It stays in removed for
                // delivery and in dropped so it can be logged after the lock is released.
                for (const auto& iface : m_interfaces)
                    if (std::find(kept.begin(), kept.end(), iface) == kept.end())
                    {
                        iface->MarkGone();
                        removed.emplace_back(iface);
                        dropped.push_back(iface);
                    }
                m_interfaces.swap(kept);
            }
            // Logging happens outside the lock.
            for (const std::string& id : arrivedIds)
                Core::Log::Write(OSTREL_LOG_LEVEL_NOTICE, Core::Log::kSystem, "Interface " + id + " found");
            for (const auto& iface : dropped)
                Core::Log::Write(OSTREL_LOG_LEVEL_NOTICE, Core::Log::kSystem, "Interface " + iface->Identity().id + " is gone");
            // The handlers are snapshotted after the lists change. A post is made only if some
            // arrival or removal has a handler of its kind. The lambda copies the handles, so the
            // interfaces stay referenced until delivery; this is why Release drains the queue
            // first.
            const auto arrivals = m_handlers->Snapshot(EventInternal::HandlerKind::InterfaceArrival);
            const auto removals = m_handlers->Snapshot(EventInternal::HandlerKind::InterfaceRemoval);
            if ((!arrived.empty() && !arrivals.empty()) || (!removed.empty() && !removals.empty()))
                m_events->Post([arrivals, removals, arrived, removed] {
                    for (const InterfacePtr& iface : arrived)
                        for (const auto& entry : arrivals)
                            EventInternal::Delivery::InterfaceArrival(*entry, iface);
                    for (const InterfacePtr& iface : removed)
                        for (const auto& entry : removals)
                            EventInternal::Delivery::InterfaceRemoval(*entry, iface);
                });
        }

        std::vector<InterfacePtr> SystemCore::GetInterfaces(bool update)
        {
            CheckNotReleased("GetInterfaces");
            // The update runs before the lock is taken, because UpdateInterfaceList locks m_mutex
            // itself and std::mutex is not recursive.
            if (update)
                UpdateInterfaceList();
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<InterfacePtr> interfaces;
            for (const auto& iface : m_interfaces)
                interfaces.emplace_back(iface);
            return interfaces;
        }

        Transport::ProducerInfo SystemCore::Info() const
        {
            Transport::ProducerInfo info;
            info.id = "Ostrel";
            info.vendorName = "Ostrel";
            info.modelName = "Ostrel Transport Layer";
            // The version string joins the four macro parts with dots, in the same order as
            // System::GetLibraryVersion.
            info.version = std::to_string(KORDO_OSTREL_VERSION_MAJOR) + "." + std::to_string(KORDO_OSTREL_VERSION_MINOR) + "." +
                           std::to_string(KORDO_OSTREL_VERSION_TYPE) + "." + std::to_string(KORDO_OSTREL_VERSION_BUILD);
            info.path = LibraryPath();
            // With an empty path, find_last_of gives npos, and npos + 1 wraps to 0, so fileName
            // becomes the whole (empty) path. For "/a/libx.so" it gives "libx.so".
            info.fileName = info.path.substr(info.path.find_last_of('/') + 1);
            info.displayName = "Ostrel";
            // One technology when all producers share it, Mixed otherwise.
            info.type = TLType_Custom;
            // The first producer sets the type, and any later difference turns it into Mixed,
            // which then stays. For types A, A the result is A; for A, B it is Mixed; with no
            // producers it stays Custom.
            for (size_t i = 0; i < m_producers.size(); ++i)
            {
                const TLTypeEnum type = m_producers[i]->Info().type;
                info.type = i == 0 || type == info.type ? type : TLType_Mixed;
            }
            return info;
        }

        std::vector<Transport::InterfaceInfo> SystemCore::Interfaces() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<Transport::InterfaceInfo> infos;
            for (const auto& iface : m_interfaces)
                infos.push_back(iface->Identity());
            return infos;
        }

        void SystemCore::UpdateInterfaces()
        {
            // The name passed here is the one that appears in the error message.
            CheckNotReleased("InterfaceUpdateList");
            UpdateInterfaceList();
        }

        // -----------------------------------------------------------------------------------
        // Cameras.

        bool SystemCore::UpdateCamerasOf(InterfaceImpl& iface)
        {
            // The device list is fetched outside the lock, because asking a producer can take a
            // long time.
            const std::vector<Transport::DeviceInfo> devices = iface.Producer().Devices(iface.Identity().id);
            std::vector<CameraPtr> arrived, removed;
            std::vector<CameraEntry> dropped;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_released)
                    return false;
                for (const Transport::DeviceInfo& device : devices)
                {
                    // A device counts as known by producer and device id alone. A device already
                    // held under another interface of the same producer is not added a second
                    // time.
                    const bool known = std::any_of(m_cameras.begin(), m_cameras.end(), [&](const CameraEntry& e) {
                        return e.producer == &iface.Producer() && e.core->DeviceId() == device.id;
                    });
                    if (known)
                        continue;
                    CameraEntry entry;
                    entry.producer = &iface.Producer();
                    // Each new camera's core shares the system's event thread, which delivers its
                    // device events as well.
                    entry.core = std::make_shared<CameraCore>(iface.Producer(), device, m_events);
                    entry.camera = std::make_shared<Camera>(entry.core);
                    m_cameras.push_back(entry);
                    arrived.emplace_back(entry.camera);
                }
                // stable_partition keeps, in order, the entries of other interfaces and of devices
                // still listed, and moves this interface's vanished devices to the tail. For
                // example, with [a1, b1, a2] where a2 has disappeared, the order is kept as is and
                // a2 is cut off.
                auto gone = std::stable_partition(m_cameras.begin(), m_cameras.end(), [&](const CameraEntry& e) {
                    if (e.producer != &iface.Producer() || e.core->InterfaceId() != iface.Identity().id)
                        return true;
                    return std::any_of(devices.begin(), devices.end(), [&](const Transport::DeviceInfo& d) { return d.id == e.core->DeviceId(); });
                });
                dropped.assign(gone, m_cameras.end());
                m_cameras.erase(gone, m_cameras.end());
                iface.SetDevices(devices);
            }
            for (const CameraEntry& entry : dropped)
            {
                // Removed cameras are marked outside the lock, and their handles are kept for the
                // removal events.
                entry.core->MarkRemoved();
                removed.emplace_back(entry.camera);
            }
            std::shared_ptr<InterfaceImpl> shared;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // iface arrives by reference, so the owning pointer is looked up again. If the
                // interface was dropped meanwhile, the camera lists still change but no events are
                // posted, and the return value still reports the change.
                shared = FindInterface(iface.Producer(), iface.Identity().id);
            }
            if (shared)
                PostDeviceEvents(shared, arrived, removed);
            return !arrived.empty() || !removed.empty();
        }

        void SystemCore::PostDeviceEvents(const std::shared_ptr<InterfaceImpl>& iface, const std::vector<CameraPtr>& arrived,
                                          const std::vector<CameraPtr>& removed)
        {
            // The handlers registered now receive the change, from the event thread.
            EventInternal::Registry::Registrations arrivals = m_handlers->Snapshot(EventInternal::HandlerKind::DeviceArrival);
            EventInternal::Registry::Registrations removals = m_handlers->Snapshot(EventInternal::HandlerKind::DeviceRemoval);
            // Interface-level handlers are appended after the system's, so for each camera the
            // system handlers are called first.
            for (const auto& entry : iface->Handlers().Snapshot(EventInternal::HandlerKind::DeviceArrival))
                arrivals.push_back(entry);
            for (const auto& entry : iface->Handlers().Snapshot(EventInternal::HandlerKind::DeviceRemoval))
                removals.push_back(entry);
            for (const CameraPtr& camera : arrived)
                Core::Log::Write(OSTREL_LOG_LEVEL_NOTICE, Core::Log::kSystem,
                                 "Camera " + std::string(camera->GetUniqueID().c_str()) + " found on interface " + iface->Identity().id);
            for (const CameraPtr& camera : removed)
                Core::Log::Write(OSTREL_LOG_LEVEL_NOTICE, Core::Log::kSystem,
                                 "Camera " + std::string(camera->GetUniqueID().c_str()) + " is gone from interface " + iface->Identity().id);
            // The changes are logged even when no handler would receive them; only the post is
            // skipped.
            if ((arrived.empty() || arrivals.empty()) && (removed.empty() || removals.empty()))
                return;
            m_events->Post([arrivals, removals, arrived, removed] {
                for (const CameraPtr& camera : arrived)
                    for (const auto& entry : arrivals)
                        EventInternal::Delivery::DeviceArrival(*entry, camera);
                for (const CameraPtr& camera : removed)
                    for (const auto& entry : removals)
                        EventInternal::Delivery::DeviceRemoval(*entry, camera);
            });
        }

        void SystemCore::OnDeviceChange(Transport::IProducer& producer, const std::string& interfaceId)
        {
            std::shared_ptr<InterfaceImpl> iface;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // This runs on the producer's notification path. A change on an interface that has
                // not been enumerated yet is ignored until a later interface update adds it.
                if (m_released)
                    return;
                iface = FindInterface(producer, interfaceId);
            }
            if (iface)
                UpdateCamerasOf(*iface);
        }

        bool SystemCore::UpdateCameras(bool updateInterfaces)
        {
            CheckNotReleased("UpdateCameras");
            if (updateInterfaces)
                UpdateInterfaceList();
            std::vector<std::shared_ptr<InterfaceImpl> > interfaces;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The list is copied so that each interface is scanned without holding the lock.
                interfaces = m_interfaces;
            }
            bool changed = false;
            for (const auto& iface : interfaces)
                changed = UpdateCamerasOf(*iface) || changed;
            return changed;
        }

        std::vector<CameraPtr> SystemCore::GetCameras(bool updateInterfaces, bool updateCameras)
        {
            CheckNotReleased("GetCameras");
            // A camera update with updateInterfaces already covers the interfaces, so
            // UpdateInterfaceList is called directly only when cameras are not updated.
            if (updateCameras)
                UpdateCameras(updateInterfaces);
            else if (updateInterfaces)
                UpdateInterfaceList();
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<CameraPtr> cameras;
            for (const CameraEntry& entry : m_cameras)
                cameras.emplace_back(entry.camera);
            return cameras;
        }

        std::vector<CameraPtr> SystemCore::CamerasOf(InterfaceImpl& iface, bool update)
        {
            CheckNotReleased("GetCameras");
            if (update)
                UpdateCamerasOf(iface);
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<CameraPtr> cameras;
            for (const CameraEntry& entry : m_cameras)
                if (entry.producer == &iface.Producer() && entry.core->InterfaceId() == iface.Identity().id)
                    cameras.emplace_back(entry.camera);
            return cameras;
        }

        bool SystemCore::IsCameraInUse(const InterfaceImpl& iface) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const CameraEntry& entry : m_cameras)
                if (entry.producer == &iface.Producer() && entry.core->InterfaceId() == iface.Identity().id && Referenced(entry.camera))
                    return true;
            return false;
        }

        DeviceAccessStatusEnum SystemCore::AccessStatusOf(const Transport::IProducer& producer, const std::string& deviceId) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const CameraEntry& entry : m_cameras)
                if (entry.producer == &producer && entry.core->DeviceId() == deviceId)
                    return entry.core->AccessStatus();
            // Unknown is returned for a device the system holds no camera for.
            return DeviceAccessStatus_Unknown;
        }

        // -----------------------------------------------------------------------------------
        // Action commands.

        void SystemCore::SendActionCommand(Transport::IProducer* producer, const std::string& interfaceId, unsigned int deviceKey,
                                           unsigned int groupKey, unsigned int groupMask, unsigned long long actionTime, bool requestAck,
                                           unsigned int* pResultSize, ActionCommandResult* results)
        {
            CheckNotReleased("SendActionCommand");
            // Action commands reach GigE Vision devices only; other transports have none to answer.
            std::vector<Transport::ActionCommandAnswer> answers;
            for (const auto& candidate : m_producers)
            {
                // A non-null producer limits sending to the producer with that exact address.
                if (producer != nullptr && candidate.get() != producer)
                    continue;
                // Producers that are not GigE Vision producers fail the cast and add no answers.
                if (auto* gev = dynamic_cast<Transport::IGigEVisionProducer*>(candidate.get()))
                    for (const Transport::ActionCommandAnswer& answer :
                         gev->SendActionCommand(interfaceId, deviceKey, groupKey, groupMask, actionTime, requestAck))
                        answers.push_back(answer);
            }
            // Without a size the results stand for one element.
            const size_t room = pResultSize != nullptr ? *pResultSize : (results != nullptr ? 1 : 0);
            size_t stored = 0;
            // Answers beyond the room are dropped. For example, with 3 answers and *pResultSize of
            // 2, two are stored and *pResultSize becomes 2. With results null, nothing is stored
            // and the size becomes 0.
            for (; stored < answers.size() && stored < room && results != nullptr; ++stored)
            {
                const uint16_t status = answers[stored].status;
                results[stored].DeviceAddress = answers[stored].deviceAddress;
                // Any status outside these four is reported as ERROR.
                results[stored].Status = status == OSTREL_ACTION_COMMAND_STATUS_OK || status == OSTREL_ACTION_COMMAND_STATUS_NO_REF_TIME ||
                                                 status == OSTREL_ACTION_COMMAND_STATUS_OVERFLOW || status == OSTREL_ACTION_COMMAND_STATUS_ACTION_LATE
                                             ? ActionCommandStatus(status)
                                             : OSTREL_ACTION_COMMAND_STATUS_ERROR;
            }
            if (pResultSize != nullptr)
                *pResultSize = static_cast<unsigned int>(stored);
        }

        // -----------------------------------------------------------------------------------
        // Handlers and release.

        void SystemCore::RegisterHandler(EventHandler& handler, bool updateInterfaces)
        {
            CheckNotReleased("RegisterEventHandler");
            if (updateInterfaces)
                UpdateInterfaceList();
            // One handler may implement several of these kinds, and it is added once for each kind
            // it implements.
            const bool interfaceArrival = dynamic_cast<IInterfaceArrivalEventHandler*>(&handler) != nullptr;
            const bool interfaceRemoval = dynamic_cast<IInterfaceRemovalEventHandler*>(&handler) != nullptr;
            const bool deviceArrival = dynamic_cast<IDeviceArrivalEventHandler*>(&handler) != nullptr;
            const bool deviceRemoval = dynamic_cast<IDeviceRemovalEventHandler*>(&handler) != nullptr;
            if (!interfaceArrival && !interfaceRemoval && !deviceArrival && !deviceRemoval)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                             "RegisterEventHandler: the system takes interface and camera arrival and removal handlers; register image "
                             "and device event handlers with a camera, logging handlers with RegisterLoggingEventHandler");
            if (interfaceArrival)
                m_handlers->Add(handler, EventInternal::HandlerKind::InterfaceArrival);
            if (interfaceRemoval)
                m_handlers->Add(handler, EventInternal::HandlerKind::InterfaceRemoval);
            if (deviceArrival)
                m_handlers->Add(handler, EventInternal::HandlerKind::DeviceArrival);
            if (deviceRemoval)
                m_handlers->Add(handler, EventInternal::HandlerKind::DeviceRemoval);
        }

        void SystemCore::UnregisterHandler(EventHandler& handler)
        {
            CheckNotReleased("UnregisterEventHandler");
            m_handlers->Remove(handler);
        }

        bool SystemCore::IsInUse() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // This is true when any camera or interface has a holder beyond the system's own
            // lists, as defined by Referenced.
            return std::any_of(m_cameras.begin(), m_cameras.end(), [](const CameraEntry& e) { return Referenced(e.camera); }) ||
                   std::any_of(m_interfaces.begin(), m_interfaces.end(), [](const std::shared_ptr<InterfaceImpl>& i) { return Referenced(i); });
        }

        void SystemCore::Release()
        {
            // A second call returns without doing anything, which lets System::ReleaseInstance run
            // again on an old handle.
            if (m_released)
                return;
            // Events still queued hold handles; they are delivered first.
            m_events->Drain();
            std::vector<CameraEntry> cameras;
            std::vector<std::shared_ptr<InterfaceImpl> > interfaces;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                std::string camerasInUse, interfacesInUse;
                for (const CameraEntry& entry : m_cameras)
                    if (Referenced(entry.camera))
                        camerasInUse += (camerasInUse.empty() ? "" : ", ") + entry.core->SerialNumber();
                for (const auto& iface : m_interfaces)
                    if (Referenced(iface))
                        interfacesInUse += (interfacesInUse.empty() ? "" : ", ") + iface->Identity().id;
                // On this throw nothing is marked released and the lists are untouched, so the
                // system stays usable once the holders are dropped. The event thread has been
                // drained but not stopped.
                if (!camerasInUse.empty() || !interfacesInUse.empty())
                    OSTREL_THROW(OSTREL_ERR_RESOURCE_IN_USE,
                                 ("ReleaseInstance: still referenced: " +
                                  (camerasInUse.empty() ? std::string() : "camera(s) " + camerasInUse) +
                                  (!camerasInUse.empty() && !interfacesInUse.empty() ? "; " : "") +
                                  (interfacesInUse.empty() ? std::string() : "interface(s) " + interfacesInUse) +
                                  ". What holds a camera or interface: its handles (CameraPtr, InterfacePtr), the lists it is in "
                                  "(call Clear() on camera and interface lists), and whatever was taken from it: its feature "
                                  "members (cam.Width), its node maps and nodes, its transport-layer members (cam.TLDevice, "
                                  "cam.TLStream, iface.TLInterface). Drop those first (in Python: del them, or let them go out of scope)")
                                     .c_str());
                // The flag is set under the lock, so update paths that recheck it under m_mutex
                // after enumerating see the release and change nothing.
                m_released = true;
                cameras.swap(m_cameras);
                interfaces.swap(m_interfaces);
            }
            for (const CameraEntry& entry : cameras)
                entry.core->MarkSystemReleased();
            for (const auto& iface : interfaces)
                iface->MarkGone();
            cameras.clear();
            interfaces.clear();
            m_handlers->Clear();
            // Log handlers are process-wide, so releasing the system also removes those registered
            // through it.
            EventInternal::UnregisterAllLogHandlers();
            // The event thread is stopped last, after the handlers are cleared, so nothing further
            // is delivered.
            m_events->Stop();
            Core::Log::Write(OSTREL_LOG_LEVEL_INFO, Core::Log::kSystem, "System released");
        }
    } // namespace SystemInternal
} // namespace Ostrel
