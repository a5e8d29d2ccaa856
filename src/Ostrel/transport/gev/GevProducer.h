#ifndef OSTREL_TRANSPORT_GEV_GEVPRODUCER_H
#define OSTREL_TRANSPORT_GEV_GEVPRODUCER_H

// Real cameras: GigE Vision on the host's network interfaces and USB3 Vision on one USB
// interface, through Aravis. Which networks are searched is a setting (GevNetwork.h); a
// camera can also be reached by its address alone, with no search of the network:
//   OSTREL_GEV_DEVICES  a comma-separated list of camera IPv4 addresses; when set, discovery
//                       asks exactly these (from the allowed interface whose subnet holds each)
//                       and broadcasts nothing.
// Discovery is the SDK's own (Gvcp.h), so that it goes exactly where the setting allows;
// Aravis opens a found camera by its address from that interface and carries its control
// channel and stream.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "transport/GigEVisionOperations.h"
#include "transport/Producer.h"
#include "transport/gev/GevNetwork.h"
#include "transport/gev/Gvcp.h"

typedef struct _ArvDevice ArvDevice;

namespace Ostrel
{
    namespace Transport
    {
        class AravisDevice;

        class GevProducer : public IProducer, public IGigEVisionProducer
        {
          public:
            /** The setting that names cameras by address instead of a search. */
            static constexpr const char* kDevicesVariable = "OSTREL_GEV_DEVICES";
            /** The identifier of the USB3 Vision interface. */
            static constexpr const char* kUsbInterfaceId = "USB3Vision";

            GevProducer(InterfaceSelection selection, std::vector<uint32_t> deviceAddresses);
            ~GevProducer() override;

            /** The producer registry's entry: always enabled; a malformed setting is refused. */
            static bool Enabled();
            static std::unique_ptr<IProducer> CreateFromEnvironment();

            /**
             * Reads OSTREL_GEV_DEVICES (null: unset, an empty list).
             *
             * @throws Exception OSTREL_ERR_INVALID_PARAMETER for an entry that is no IPv4 address.
             */
            static std::vector<uint32_t> ParseDeviceAddresses(const char* value);

            /** The interface identifier of a host network interface. */
            static std::string InterfaceIdOf(const HostInterface& iface);

            ProducerInfo Info() const override;
            std::vector<InterfaceInfo> Interfaces() override;
            std::vector<DeviceInfo> Devices(const std::string& interfaceId) override;
            std::unique_ptr<IDevice> Open(const std::string& deviceId) override;
            std::unique_ptr<IDevice> OpenReadOnly(const std::string& deviceId) override;
            void SetListener(IProducerListener* listener) override;
            DeviceInfo CurrentInfo(const DeviceInfo& known) override;

            // IGigEVisionProducer
            std::vector<ActionCommandAnswer> SendActionCommand(const std::string& interfaceId, uint32_t deviceKey, uint32_t groupKey,
                                                               uint32_t groupMask, uint64_t actionTime, bool ackRequired) override;
            void ForceIP(const std::string& deviceId, uint32_t address, uint32_t subnetMask, uint32_t gateway) override;

          private:
            struct Shared; // what open devices share with the producer (their loss)

            /** The allowed host interfaces, enumerated now. */
            std::vector<HostInterface> AllowedInterfaces() const;
            std::vector<DeviceInfo> GevDevices(const HostInterface& iface);
            std::vector<DeviceInfo> UsbDevices();
            std::unique_ptr<IDevice> OpenAs(const std::string& deviceId, bool readOnly);
            std::unique_ptr<IDevice> OpenGev(const Gvcp::DeviceIdentity& identity, const DeviceInfo& info, bool readOnly);
            std::unique_ptr<IDevice> OpenUsb(const DeviceInfo& info);
            std::unique_ptr<IDevice> MakeDevice(ArvDevice* device, bool gev, bool readOnly, const std::string& name, uint32_t hostAddress,
                                                const DeviceInfo& info);

            const InterfaceSelection m_selection;
            const std::vector<uint32_t> m_deviceAddresses;
            std::shared_ptr<Shared> m_shared;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
