#ifndef OSTREL_INTERFACE_IINTERFACE_H
#define OSTREL_INTERFACE_IINTERFACE_H

#include <cstddef>

#include "OstrelGenApi/INodeMap.h"
#include "OstrelPlatform.h"
#include "SystemTypes.h"
#include "TransportLayerInterface.h"

namespace Ostrel
{
    class CameraList;
    class EventHandler;

    /**
     * A transport-layer interface (a network adapter, a USB host controller, the simulated
     * interface) and the cameras found on it.
     */
    class OSTREL_API IInterface
    {
      public:
        virtual ~IInterface();

        /**
         * The cameras on this interface.
         *
         * @param updateCameras Enumerate them again first.
         */
        virtual CameraList GetCameras(bool updateCameras = true) const = 0;

        /**
         * Enumerates the cameras on this interface again.
         *
         * @return Whether the set of cameras changed.
         */
        virtual bool UpdateCameras() = 0;

        /** The interface's transport-layer node map. */
        virtual GenApi::INodeMap& GetTLNodeMap() = 0;

        /**
         * Registers a camera arrival or removal handler for this interface's cameras.
         *
         * @param evtHandlerToRegister The handler; it must stay alive until unregistered.
         */
        virtual void RegisterEventHandler(EventHandler& evtHandlerToRegister) = 0;

        /**
         * Ends a handler's registration with this interface.
         *
         * @param evtHandlerToUnregister The handler.
         */
        virtual void UnregisterEventHandler(EventHandler& evtHandlerToUnregister) = 0;

        /** Whether a camera of this interface is still referenced outside the system. */
        virtual bool IsCameraInUse() = 0;

        /**
         * Sends an action command to the GigE Vision devices of this interface.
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

        /** Whether the interface can still be used: false once removed or its system released. */
        virtual bool IsValid() = 0;

        /** The features of the interface's transport-layer node map. */
        TransportLayerInterface& TLInterface;

      protected:
        /** @param tlInterface The interface's transport-layer features, owned by the implementation. */
        explicit IInterface(TransportLayerInterface& tlInterface);

      private:
        IInterface(const IInterface&);
        IInterface& operator=(const IInterface&);
    };
} // namespace Ostrel

#endif
