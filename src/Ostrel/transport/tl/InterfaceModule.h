#ifndef OSTREL_TRANSPORT_TL_INTERFACEMODULE_H
#define OSTREL_TRANSPORT_TL_INTERFACEMODULE_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/Producer.h"
#include "transport/tl/TLModule.h"

namespace Ostrel
{
    namespace Transport
    {
        /** The transport-layer node map of an interface (InterfaceModule.xml). */
        class InterfaceModule : public TLModule
        {
          public:
            /** What the module shows and does; asked at every access. */
            class Source
            {
              public:
                virtual ~Source() = default;
                virtual InterfaceInfo Info() const = 0;
                /** The devices as the last enumeration found them. */
                virtual std::vector<DeviceInfo> Devices() const = 0;
                virtual DeviceAccessStatusEnum AccessStatus(const std::string& deviceId) const = 0;
                /** Enumerates the devices again (DeviceUpdateList). */
                virtual void UpdateDevices() = 0;
                virtual bool SimulatesArrivalRemoval() const = 0;
                virtual void SimulateArrival() = 0;
                virtual void SimulateRemoval(const std::string& deviceId) = 0;
                /** ActionCommand: sends one on this interface (GigE Vision interfaces). */
                virtual void ExecuteActionCommand(uint32_t deviceKey, uint32_t groupKey, uint32_t groupMask, uint64_t actionTime) {}
            };

            InterfaceModule(Source& source, const std::string& deviceName);

          private:
            std::atomic<uint32_t> m_deviceSelector{0};
            std::atomic<uint32_t> m_actionDeviceKey{0};
            std::atomic<uint32_t> m_actionGroupKey{0};
            std::atomic<uint32_t> m_actionGroupMask{0};
            std::atomic<uint64_t> m_actionTime{0};
        };
    } // namespace Transport
} // namespace Ostrel

#endif
