#ifndef OSTREL_INTERFACE_ISYSTEM_H
#define OSTREL_INTERFACE_ISYSTEM_H

#include <cstddef>

#include "OstrelDefs.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelPlatform.h"
#include "SystemTypes.h"
#include "TransportLayerSystem.h"

namespace Ostrel
{
    class InterfaceList;
    class CameraList;
    class EventHandler;
    class LoggingEventHandler;

    /**
     * The root of all work with cameras: the process-wide system of the SDK. It enumerates the
     * transport-layer interfaces and the cameras on them, carries the system's transport-layer
     * node map, takes event and logging handlers and sends action commands.
     */
    class OSTREL_API ISystem
    {
      public:
        virtual ~ISystem();

        /**
         * Gives the system back. Refused while cameras or interfaces obtained from it are still
         * referenced (lists included): clear the lists and drop the handles first.
         *
         * @throws Exception OSTREL_ERR_RESOURCE_IN_USE while they are.
         */
        virtual void ReleaseInstance() = 0;

        /**
         * The transport-layer interfaces.
         *
         * @param updateInterface Enumerate them again first.
         */
        virtual InterfaceList GetInterfaces(bool updateInterface = true) = 0;

        /** Enumerates the transport-layer interfaces again. */
        virtual void UpdateInterfaceList() = 0;

        /**
         * The cameras of every interface.
         *
         * @param updateInterfaces Enumerate the interfaces again first.
         * @param updateCameras    Enumerate the cameras again first.
         */
        virtual CameraList GetCameras(bool updateInterfaces = true, bool updateCameras = true) = 0;

        /**
         * Enumerates the cameras again.
         *
         * @param updateInterfaces Enumerate the interfaces again first.
         * @return Whether the set of cameras changed.
         */
        virtual bool UpdateCameras(bool updateInterfaces = true) = 0;

        /**
         * Registers a handler: interface arrival and removal for interface handlers, camera
         * arrival and removal on every interface for camera handlers.
         *
         * @param evtHandlerToRegister The handler; it must stay alive until unregistered.
         * @param updateInterface      Enumerate the interfaces again first.
         */
        virtual void RegisterEventHandler(EventHandler& evtHandlerToRegister, bool updateInterface = false) = 0;

        /**
         * Ends a handler's registration with the system.
         *
         * @param evtHandlerToUnregister The handler.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when it is not registered here.
         */
        virtual void UnregisterEventHandler(EventHandler& evtHandlerToUnregister) = 0;

        /**
         * Registers a handler for the SDK's log records at or above the logging level.
         *
         * @param handler The handler; it must stay alive until unregistered.
         */
        virtual void RegisterLoggingEventHandler(LoggingEventHandler& handler) = 0;

        /** Ends the registration of every logging handler. */
        virtual void UnregisterAllLoggingEventHandlers() = 0;

        /**
         * Ends a logging handler's registration.
         *
         * @param handler The handler.
         */
        virtual void UnregisterLoggingEventHandler(LoggingEventHandler& handler) = 0;

        /**
         * Sets the least severe level that reaches the logging handlers.
         *
         * @param level An OSTREL_LOG_LEVEL_* value.
         */
        virtual void SetLoggingEventPriorityLevel(OstrelLogLevel level) = 0;

        /** The least severe level that reaches the logging handlers. */
        virtual OstrelLogLevel GetLoggingEventPriorityLevel() = 0;

        /** Whether cameras or interfaces obtained from the system are still referenced. */
        virtual bool IsInUse() = 0;

        /**
         * Sends an action command to the GigE Vision devices of every interface.
         *
         * @param deviceKey   The devices' action device key.
         * @param groupKey    The action group key.
         * @param groupMask   The action group mask.
         * @param actionTime  When to act, in device time (0: at once).
         * @param requestAck  Whether devices must acknowledge.
         * @param pResultSize In: room in results; out: the number of answers stored.
         * @param results     Receives the answers.
         */
        virtual void SendActionCommand(
            unsigned int deviceKey,
            unsigned int groupKey,
            unsigned int groupMask,
            unsigned long long actionTime = 0,
            bool requestAck = false,
            unsigned int* pResultSize = NULL,
            ActionCommandResult results[] = NULL) = 0;

        /** The version of the SDK library. */
        virtual LibraryVersion GetLibraryVersion() = 0;

        /** The system's transport-layer node map. */
        virtual GenApi::INodeMap& GetTLNodeMap() = 0;

        /** The features of the system's transport-layer node map. */
        TransportLayerSystem& TLSystem;

      protected:
        /** @param tlSystem The system's transport-layer features, owned by the implementation. */
        explicit ISystem(TransportLayerSystem& tlSystem);

      private:
        ISystem(const ISystem&);
        ISystem& operator=(const ISystem&);
    };
} // namespace Ostrel

#endif
