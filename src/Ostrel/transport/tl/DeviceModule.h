#ifndef OSTREL_TRANSPORT_TL_DEVICEMODULE_H
#define OSTREL_TRANSPORT_TL_DEVICEMODULE_H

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
        /** The transport-layer node map of a device (DeviceModule.xml) over the SDK's record of it. */
        class DeviceModule : public TLModule
        {
          public:
            /** What the module shows; asked at every read. */
            class Source
            {
              public:
                virtual ~Source() = default;
                virtual DeviceInfo Info() const = 0;
                virtual DeviceAccessStatusEnum AccessStatus() const = 0;
                virtual std::vector<std::string> StreamIds() const = 0;
                /** GigE Vision: GevDeviceForceIP, GevDeviceDiscoverMaximumPacketSize and its result. */
                virtual void ExecuteForceIP() {}
                virtual void ExecuteDiscoverMaxPacketSize() {}
                virtual uint32_t MaxPacketSize() const { return 0; }
                /** Whether the device is open: the access it was opened with is fixed then. */
                virtual bool IsOpen() const { return false; }
            };

            /** The IP configuration GevDeviceForceIP gives (host byte order). */
            struct ForceIPSettings
            {
                uint32_t address;
                uint32_t subnetMask;
                uint32_t gateway;
            };

            DeviceModule(Source& source, const std::string& deviceName);

            /** The GevDeviceForce values; each is the device's present one until set. */
            ForceIPSettings ForceSettings(const DeviceInfo& info) const;

            /** The access Init() asks for (GevCCP): read-only with OpenAccess. */
            bool ReadOnlyRequested() const { return m_requestedAccess.load() == GevCCP_EnumEntry_GevCCP_OpenAccess; }

          private:
            std::atomic<uint32_t> m_streamSelector{0};
            std::atomic<uint32_t> m_forceAddress{0};
            std::atomic<uint32_t> m_forceSubnetMask{0};
            std::atomic<uint32_t> m_forceGateway{0};
            std::atomic<uint32_t> m_requestedAccess{GevCCP_EnumEntry_GevCCP_ControlAccess};
        };
    } // namespace Transport
} // namespace Ostrel

#endif
