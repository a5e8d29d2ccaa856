/*
 * Builds the register bank behind the transport-layer device node map. Most read callbacks ask the
 * Source at the moment of each read, so values track the device. The stream selector, the three
 * ForceIP values and the requested access are kept in this module's atomics. Writes to the command
 * registers call into the Source. ForceSettings combines the stored ForceIP values with the
 * device's present ones, and ReadOnlyRequested exposes the stored GevCCP value for Init.
 */
#include "transport/tl/DeviceModule.h"

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        DeviceModule::ForceIPSettings DeviceModule::ForceSettings(const DeviceInfo& info) const
        {
            // A stored 0 counts as unset, so a field falls back to the device's present value;
            // writing 0 therefore reads back the present value, not 0.
            auto value = [](const std::atomic<uint32_t>& set, uint32_t present) { return set.load() != 0 ? set.load() : present; };
            return ForceIPSettings{value(m_forceAddress, info.gevIPAddress), value(m_forceSubnetMask, info.gevSubnetMask),
                                   value(m_forceGateway, info.gevGateway)};
        }

        DeviceModule::DeviceModule(Source& source, const std::string& deviceName)
            : TLModule("DeviceModule.xml", deviceName, "TLDevice")
        {
            Source* s = &source;
            RegisterBank& r = m_registers;
            // The identity strings are 64 bytes each and sit 0x40 apart, from 0x000 to 0x1C0.
            r.AddString(0x000, 64, [s] { return s->Info().id; });
            r.AddString(0x040, 64, [s] { return s->Info().serialNumber; });
            r.AddString(0x080, 64, [s] { return s->Info().vendorName; });
            r.AddString(0x0C0, 64, [s] { return s->Info().modelName; });
            r.AddString(0x100, 64, [s] { return s->Info().version; });
            r.AddString(0x140, 64, [s] { return s->Info().displayName; });
            r.AddString(0x180, 64, [s] { return s->Info().userId; });
            std::atomic<uint32_t>* selector = &m_streamSelector;
            // The stream ID is looked up at each read, so if the stream list has shrunk below the
            // selector since it was set, the read returns an empty string rather than failing.
            r.AddString(0x1C0, 64, [s, selector] {
                const std::vector<std::string> ids = s->StreamIds();
                const uint32_t index = selector->load();
                return index < ids.size() ? ids[index] : std::string();
            });
            r.AddInteger(0x200, 4, [s] { return int64_t(s->Info().type); });
            r.AddInteger(0x204, 4, [s] { return int64_t(s->AccessStatus()); });
            // Each write is checked against the stream count at that moment; with two streams, 0
            // and 1 are stored and 2 throws OSTREL_ERR_INVALID_INDEX.
            r.AddInteger(0x208, 4, [selector] { return int64_t(selector->load()); }, [s, selector](int64_t v) {
                if (v < 0 || uint64_t(v) >= s->StreamIds().size())
                    OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("The device has no stream " + std::to_string(v)).c_str());
                selector->store(uint32_t(v));
            });
            r.AddInteger(0x20C, 4, [s] { return int64_t(s->StreamIds().size()); });
            r.AddInteger(0x210, 4, [] { return int64_t(GenICamXMLLocation_Device); });
            r.AddInteger(0x214, 4, [] { return int64_t(DeviceEndianessMechanism_Standard); });

            // GigE Vision: where the device is, and the settings and commands that change it.
            r.AddInteger(0x220, 4, [s] { return int64_t(s->Info().gevIPAddress); });
            r.AddInteger(0x224, 4, [s] { return int64_t(s->Info().gevSubnetMask); });
            r.AddInteger(0x228, 4, [s] { return int64_t(s->Info().gevGateway); });
            r.AddInteger(0x230, 8, [s] { return int64_t(s->Info().gevMacAddress); });
            // The ForceIP registers 0x238, 0x23C and 0x240. A read shows ForceSettings, the stored
            // value or the present one, and a write stores the low 32 bits of the value.
            const std::pair<uint64_t, std::atomic<uint32_t>*> force[] = {{0x238, &m_forceAddress}, {0x23C, &m_forceSubnetMask}, {0x240, &m_forceGateway}};
            for (size_t i = 0; i < 3; ++i)
            {
                std::atomic<uint32_t>* value = force[i].second;
                // The captured index picks the field: 0 is the address, 1 the subnet mask and 2
                // the gateway.
                r.AddInteger(force[i].first, 4, [this, s, i] {
                    const ForceIPSettings settings = ForceSettings(s->Info());
                    return int64_t(i == 0 ? settings.address : i == 1 ? settings.subnetMask : settings.gateway);
                }, [value](int64_t v) { value->store(uint32_t(v)); });
            }
            // The command registers always read 0, and a write of any value runs the command.
            r.AddInteger(0x244, 4, [] { return int64_t(0); }, [s](int64_t) { s->ExecuteForceIP(); });
            r.AddInteger(0x248, 4, [] { return int64_t(0); }, [s](int64_t) { s->ExecuteDiscoverMaxPacketSize(); });
            r.AddInteger(0x24C, 4, [s] { return int64_t(s->MaxPacketSize()); });
            // Reads 1 only for GigE Vision devices and 0 for every other type.
            r.AddInteger(0x250, 4, [s] { return int64_t(s->Info().type == DeviceType_GigEVision ? 1 : 0); });
            std::atomic<uint32_t>* access = &m_requestedAccess;
            // GevCCP can only change while the device is closed; the stored value is what
            // ReadOnlyRequested compares with OpenAccess.
            r.AddInteger(0x254, 4, [access] { return int64_t(access->load()); }, [s, access](int64_t v) {
                if (s->IsOpen())
                    OSTREL_THROW(OSTREL_ERR_BUSY, ("GevCCP: camera " + s->Info().serialNumber +
                                                   " is initialized; the access it was opened with holds until DeInit()")
                                                      .c_str());
                access->store(uint32_t(v));
            });
        }
    } // namespace Transport
} // namespace Ostrel
