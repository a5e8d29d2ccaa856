#ifndef OSTREL_SYSTEM_H
#define OSTREL_SYSTEM_H

#include <memory>

#include "Interface/ISystem.h"
#include "SystemPtr.h"

namespace Ostrel
{
#ifndef SWIG
    namespace SystemInternal
    {
        class SystemCore;
    } // namespace SystemInternal
#endif

    /**
     * The SDK's system singleton. GetInstance() makes it on first use, reading
     * OSTREL_SIM_CAMERAS=N from the environment to add N simulated cameras on a simulated
     * interface; ReleaseInstance() gives it back, after which the next GetInstance() makes a
     * new one. Every operation may be called from any thread.
     */
    class OSTREL_API System : public ISystem
    {
      public:
        /** A handle to the system, made on first use. */
        static SystemPtr GetInstance();

        virtual ~System();

        virtual void ReleaseInstance();
        virtual InterfaceList GetInterfaces(bool updateInterface = true);
        virtual void UpdateInterfaceList();
        virtual CameraList GetCameras(bool updateInterfaces = true, bool updateCameras = true);
        virtual bool UpdateCameras(bool updateInterfaces = true);
        virtual void RegisterEventHandler(EventHandler& evtHandlerToRegister, bool updateInterface = false);
        virtual void UnregisterEventHandler(EventHandler& evtHandlerToUnregister);
        virtual void RegisterLoggingEventHandler(LoggingEventHandler& handler);
        virtual void UnregisterAllLoggingEventHandlers();
        virtual void UnregisterLoggingEventHandler(LoggingEventHandler& handler);
        virtual void SetLoggingEventPriorityLevel(OstrelLogLevel level);
        virtual OstrelLogLevel GetLoggingEventPriorityLevel();
        virtual bool IsInUse();
        virtual void SendActionCommand(
            unsigned int deviceKey,
            unsigned int groupKey,
            unsigned int groupMask,
            unsigned long long actionTime = 0,
            bool requestAck = false,
            unsigned int* pResultSize = NULL,
            ActionCommandResult results[] = NULL);
        virtual LibraryVersion GetLibraryVersion();
        virtual GenApi::INodeMap& GetTLNodeMap();

#ifndef SWIG
        /** The system over its core; made by GetInstance() only. */
        explicit System(std::shared_ptr<SystemInternal::SystemCore> core);
#endif

      private:
        System(const System&);
        System& operator=(const System&);

#ifndef SWIG
        std::shared_ptr<SystemInternal::SystemCore> m_core;
#endif
    };
} // namespace Ostrel

#endif
