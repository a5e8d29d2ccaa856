/*
 * Builds the interface module's registers. Each address gets a read function, and some also get a
 * write function, that asks the Source or the module's atomic fields at every access, so nothing
 * is cached. An atomic device selector picks which enumerated device the per-device registers
 * describe. Several registers act as commands that call a Source action when written. Three keys
 * and a time are stored until a write to the action register sends them together. The module keeps
 * only pointers to the source and its own fields, so the source must outlive the module.
 */
#include "transport/tl/InterfaceModule.h"

#include <functional>

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        // The base constructor has already loaded the description and connected its port to
        // m_registers, so the registers added below are what the node map reads and writes.
        InterfaceModule::InterfaceModule(Source& source, const std::string& deviceName)
            : TLModule("InterfaceModule.xml", deviceName, "TLInterface")
        {
            Source* s = &source;
            std::atomic<uint32_t>* selector = &m_deviceSelector;
            RegisterBank& r = m_registers;
            // The selected device, or an empty record when the selector points past the list
            // (the list shrank since it was set).
            auto selected = [s, selector] {
                // The list is fetched anew at every call, so each register sees the devices found
                // by the latest UpdateDevices.
                const std::vector<DeviceInfo> devices = s->Devices();
                const uint32_t index = selector->load();
                return index < devices.size() ? devices[index] : DeviceInfo();
            };
            r.AddString(0x000, 64, [s] { return s->Info().id; });
            r.AddString(0x040, 64, [s] { return s->Info().displayName; });
            r.AddString(0x080, 64, [selected] { return selected().id; });
            r.AddString(0x0C0, 64, [selected] { return selected().modelName; });
            r.AddString(0x100, 64, [selected] { return selected().serialNumber; });
            r.AddString(0x140, 64, [selected] { return selected().vendorName; });
            r.AddInteger(0x200, 4, [s] { return int64_t(s->Info().type); });
            // This is a command register: it reads as 0, and any write starts a new enumeration,
            // whatever the value.
            r.AddInteger(0x204, 4, [] { return int64_t(0); }, [s](int64_t) { s->UpdateDevices(); });
            r.AddInteger(0x208, 4, [s] { return int64_t(s->Devices().size()); });
            // Writes are checked against the current count. With 3 devices, writing 2 is stored,
            // while 3 or -1 throws INVALID_INDEX and leaves the old index in place.
            r.AddInteger(0x20C, 4, [selector] { return int64_t(selector->load()); }, [s, selector](int64_t v) {
                if (v < 0 || uint64_t(v) >= s->Devices().size())
                    OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("The interface has no device " + std::to_string(v)).c_str());
                selector->store(uint32_t(v));
            });
            r.AddInteger(0x210, 4, [s, selected] {
                const DeviceInfo device = selected();
                // When no device is selected (empty id), this reports Unknown without asking the
                // source.
                return int64_t(device.id.empty() ? DeviceAccessStatus_Unknown : s->AccessStatus(device.id));
            });
            r.AddInteger(0x214, 4, [] { return int64_t(0); }, [s](int64_t) { s->SimulateArrival(); });
            r.AddInteger(0x218, 4, [] { return int64_t(0); }, [s, selected](int64_t) {
                const DeviceInfo device = selected();
                if (device.id.empty())
                    OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, "No camera is selected: DeviceSelector points past the interface's cameras");
                s->SimulateRemoval(device.id);
            });
            r.AddInteger(0x21C, 4, [s] { return int64_t(s->SimulatesArrivalRemoval() ? 1 : 0); });

            // GigE Vision: the interface, the selected device's address, and action commands.
            r.AddInteger(0x220, 4, [s] { return int64_t(s->Info().ipAddress); });
            r.AddInteger(0x224, 4, [s] { return int64_t(s->Info().subnetMask); });
            r.AddInteger(0x228, 8, [s] { return int64_t(s->Info().macAddress); });
            r.AddInteger(0x230, 4, [s] { return int64_t(s->Info().mtu); });
            r.AddInteger(0x234, 4, [selected] { return int64_t(selected().gevIPAddress); });
            r.AddInteger(0x238, 4, [selected] { return int64_t(selected().gevSubnetMask); });
            r.AddInteger(0x240, 8, [selected] { return int64_t(selected().gevMacAddress); });
            // The three 32-bit keys land at 0x248, 0x24C and 0x250 (0x248 + 4 * i). Writes keep
            // only the low 32 bits, so writing 0x100000005 stores 5.
            std::atomic<uint32_t>* keys[] = {&m_actionDeviceKey, &m_actionGroupKey, &m_actionGroupMask};
            for (size_t i = 0; i < 3; ++i)
            {
                std::atomic<uint32_t>* key = keys[i];
                r.AddInteger(0x248 + 4 * i, 4, [key] { return int64_t(key->load()); }, [key](int64_t v) { key->store(uint32_t(v)); });
            }
            std::atomic<uint64_t>* time = &m_actionTime;
            r.AddInteger(0x258, 8, [time] { return int64_t(time->load()); }, [time](int64_t v) { time->store(uint64_t(v)); });
            // The four atomics are read at the moment of this write, so the keys and the time must
            // be written before this register.
            r.AddInteger(0x260, 4, [] { return int64_t(0); }, [this, s](int64_t) {
                s->ExecuteActionCommand(m_actionDeviceKey, m_actionGroupKey, m_actionGroupMask, m_actionTime);
            });
            r.AddInteger(0x264, 4, [s] { return int64_t(s->Info().type == InterfaceType_GigEVision ? 1 : 0); });
        }
    } // namespace Transport
} // namespace Ostrel
