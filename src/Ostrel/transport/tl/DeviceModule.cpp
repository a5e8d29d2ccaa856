#include "transport/tl/DeviceModule.h"

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        DeviceModule::DeviceModule(const Source& source, const std::string& deviceName)
            : TLModule("DeviceModule.xml", deviceName, "TLDevice")
        {
            const Source* s = &source;
            RegisterBank& r = m_registers;
            r.AddString(0x000, 64, [s] { return s->Info().id; });
            r.AddString(0x040, 64, [s] { return s->Info().serialNumber; });
            r.AddString(0x080, 64, [s] { return s->Info().vendorName; });
            r.AddString(0x0C0, 64, [s] { return s->Info().modelName; });
            r.AddString(0x100, 64, [s] { return s->Info().version; });
            r.AddString(0x140, 64, [s] { return s->Info().displayName; });
            r.AddString(0x180, 64, [s] { return s->Info().userId; });
            std::atomic<uint32_t>* selector = &m_streamSelector;
            r.AddString(0x1C0, 64, [s, selector] {
                const std::vector<std::string> ids = s->StreamIds();
                const uint32_t index = selector->load();
                return index < ids.size() ? ids[index] : std::string();
            });
            r.AddInteger(0x200, 4, [s] { return int64_t(s->Info().type); });
            r.AddInteger(0x204, 4, [s] { return int64_t(s->AccessStatus()); });
            r.AddInteger(0x208, 4, [selector] { return int64_t(selector->load()); }, [s, selector](int64_t v) {
                if (v < 0 || uint64_t(v) >= s->StreamIds().size())
                    OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("The device has no stream " + std::to_string(v)).c_str());
                selector->store(uint32_t(v));
            });
            r.AddInteger(0x20C, 4, [s] { return int64_t(s->StreamIds().size()); });
            r.AddInteger(0x210, 4, [] { return int64_t(GenICamXMLLocation_Device); });
            r.AddInteger(0x214, 4, [] { return int64_t(DeviceEndianessMechanism_Standard); });
        }
    } // namespace Transport
} // namespace Ostrel
