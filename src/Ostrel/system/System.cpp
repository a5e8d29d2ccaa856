// System: the process-wide singleton, its operations handed to its core.

#include "System.h"

#include <mutex>

#include "CameraList.h"
#include "InterfaceList.h"
#include "OstrelVersion.h"
#include "core/log/Logger.h"
#include "events/LogHandlers.h"
#include "system/SystemCore.h"

namespace Ostrel
{
    namespace
    {
        // The mutex is allocated on the heap and never freed. This keeps it usable when
        // GetInstance or ReleaseInstance run during static destruction at process exit, the same
        // way the instance slot below is kept.
        std::mutex& InstanceMutex()
        {
            static std::mutex* mutex = new std::mutex;
            return *mutex;
        }

        // Never destroyed: a system still held when the process exits is left to the exit, so
        // that no camera thread is stopped and no handler called while a language runtime above
        // the SDK is shutting down.
        std::shared_ptr<System>& Instance()
        {
            static std::shared_ptr<System>* instance = new std::shared_ptr<System>;
            return *instance;
        }
    } // namespace

    ISystem::ISystem(TransportLayerSystem& tlSystem) : TLSystem(tlSystem) {}

    ISystem::~ISystem() = default;

    // Calls share one System until ReleaseInstance empties the slot; the next call then builds a
    // fresh core and enumerates its producers again. Creation happens under the lock, so two
    // threads racing on first use get the same object.
    SystemPtr System::GetInstance()
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        std::shared_ptr<System>& instance = Instance();
        if (!instance)
            instance = std::make_shared<System>(SystemInternal::SystemCore::Create());
        // The handle is returned as the ISystem base; it shares ownership with the slot, so the
        // System lives while either holds it.
        return SystemPtr(std::static_pointer_cast<ISystem>(instance));
    }

    // The base is initialised before m_core, so core is still the live pointer when its TLSystem
    // is read. The reference stays valid because m_core then owns the core for this object's
    // lifetime.
    System::System(std::shared_ptr<SystemInternal::SystemCore> core) : ISystem(core->TLSystem()), m_core(std::move(core)) {}

    System::~System() = default;

    void System::ReleaseInstance()
    {
        // The core is released before the singleton lock is taken. If Release throws because a
        // camera or interface is still referenced, the slot keeps this instance and a later
        // GetInstance returns it unchanged.
        m_core->Release();
        std::lock_guard<std::mutex> lock(InstanceMutex());
        // The identity check matters on a second call from an old handle: the core's Release
        // returns at once, and the slot, which may already hold a newer system, is left alone.
        if (Instance().get() == this)
            Instance().reset(); // the caller's handle keeps this object until it goes
    }

    InterfaceList System::GetInterfaces(bool updateInterface)
    {
        // Each handle added to the list is another reference to its interface, which the core's
        // Release counts as in use until the list is cleared.
        InterfaceList list;
        for (const InterfacePtr& iface : m_core->GetInterfaces(updateInterface))
            list.Add(iface);
        return list;
    }

    void System::UpdateInterfaceList()
    {
        // The core's UpdateInterfaceList only returns quietly once released, so checking here
        // makes this call throw instead.
        m_core->CheckNotReleased("UpdateInterfaceList");
        m_core->UpdateInterfaceList();
    }

    CameraList System::GetCameras(bool updateInterfaces, bool updateCameras)
    {
        CameraList list;
        for (const CameraPtr& camera : m_core->GetCameras(updateInterfaces, updateCameras))
            list.Add(camera);
        return list;
    }

    bool System::UpdateCameras(bool updateInterfaces)
    {
        return m_core->UpdateCameras(updateInterfaces);
    }

    void System::RegisterEventHandler(EventHandler& evtHandlerToRegister, bool updateInterface)
    {
        m_core->RegisterHandler(evtHandlerToRegister, updateInterface);
    }

    void System::UnregisterEventHandler(EventHandler& evtHandlerToUnregister)
    {
        m_core->UnregisterHandler(evtHandlerToUnregister);
    }

    void System::RegisterLoggingEventHandler(LoggingEventHandler& handler)
    {
        // The logging calls go to process-wide handlers and levels, not to the core. The check
        // only refuses them once this system is released; Release itself also unregisters every
        // log handler.
        m_core->CheckNotReleased("RegisterLoggingEventHandler");
        EventInternal::RegisterLogHandler(handler);
    }

    void System::UnregisterAllLoggingEventHandlers()
    {
        m_core->CheckNotReleased("UnregisterAllLoggingEventHandlers");
        EventInternal::UnregisterAllLogHandlers();
    }

    void System::UnregisterLoggingEventHandler(LoggingEventHandler& handler)
    {
        m_core->CheckNotReleased("UnregisterLoggingEventHandler");
        EventInternal::UnregisterLogHandler(handler);
    }

    void System::SetLoggingEventPriorityLevel(OstrelLogLevel level)
    {
        m_core->CheckNotReleased("SetLoggingEventPriorityLevel");
        Core::Log::SetLevel(level);
    }

    OstrelLogLevel System::GetLoggingEventPriorityLevel()
    {
        m_core->CheckNotReleased("GetLoggingEventPriorityLevel");
        return OstrelLogLevel(Core::Log::Level());
    }

    bool System::IsInUse()
    {
        // There is no released check here: after Release the core's lists are empty, so this
        // returns false.
        return m_core->IsInUse();
    }

    void System::SendActionCommand(unsigned int deviceKey, unsigned int groupKey, unsigned int groupMask, unsigned long long actionTime,
                                   bool requestAck, unsigned int* pResultSize, ActionCommandResult results[])
    {
        // A null producer and an empty interface id make the core send through every GigE Vision
        // producer. It fills results and *pResultSize as that method describes.
        m_core->SendActionCommand(nullptr, std::string(), deviceKey, groupKey, groupMask, actionTime, requestAck, pResultSize, results);
    }

    LibraryVersion System::GetLibraryVersion()
    {
        LibraryVersion version;
        // These values come from compile-time macros, and no released check is made, so this works
        // on a released system too.
        version.major = KORDO_OSTREL_VERSION_MAJOR;
        version.minor = KORDO_OSTREL_VERSION_MINOR;
        version.type = KORDO_OSTREL_VERSION_TYPE;
        version.build = KORDO_OSTREL_VERSION_BUILD;
        return version;
    }

    GenApi::INodeMap& System::GetTLNodeMap()
    {
        m_core->CheckNotReleased("GetTLNodeMap");
        return m_core->TLNodeMap();
    }
} // namespace Ostrel
