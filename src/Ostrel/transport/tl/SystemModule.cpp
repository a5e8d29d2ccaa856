/*
 * Gives the system module registers over a Source. They show the producer's details and its list
 * of interfaces, both asked for at every access, plus fixed version numbers. An atomic interface
 * selector chooses which interface's id and name the two selected-interface strings show. Writes
 * to the selector are checked against the current interface count, and a command register
 * re-enumerates the interfaces.
 */
#include "transport/tl/SystemModule.h"

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        // These out-of-class definitions give the constants storage when they are odr-used, which
        // the language requires before C++17.
        constexpr int SystemModule::kGenTLVersionMajor;
        constexpr int SystemModule::kGenTLVersionMinor;
        constexpr int SystemModule::kSFNCVersionMajor;
        constexpr int SystemModule::kSFNCVersionMinor;
        constexpr int SystemModule::kSFNCVersionSubMinor;

        SystemModule::SystemModule(Source& source) : TLModule("SystemModule.xml", "System", "TLSystem")
        {
            Source* s = &source;
            std::atomic<uint32_t>* selector = &m_interfaceSelector;
            RegisterBank& r = m_registers;
            // This falls back to an empty record when the list has shrunk below the stored index
            // since it was set.
            auto selected = [s, selector] {
                const std::vector<InterfaceInfo> interfaces = s->Interfaces();
                const uint32_t index = selector->load();
                return index < interfaces.size() ? interfaces[index] : InterfaceInfo();
            };
            r.AddString(0x000, 64, [s] { return s->Info().id; });
            r.AddString(0x040, 64, [s] { return s->Info().vendorName; });
            r.AddString(0x080, 64, [s] { return s->Info().modelName; });
            r.AddString(0x0C0, 64, [s] { return s->Info().version; });
            r.AddString(0x100, 64, [s] { return s->Info().fileName; });
            r.AddString(0x140, 64, [s] { return s->Info().displayName; });
            // The path gets 256 bytes, so it ends at 0x280 (0x180 + 0x100), where the selected
            // interface's id starts.
            r.AddString(0x180, 256, [s] { return s->Info().path; });
            r.AddString(0x280, 64, [selected] { return selected().id; });
            r.AddString(0x2C0, 64, [selected] { return selected().displayName; });
            r.AddInteger(0x400, 4, [s] { return int64_t(s->Info().type); });
            r.AddInteger(0x404, 4, [] { return int64_t(kGenTLVersionMajor); });
            r.AddInteger(0x408, 4, [] { return int64_t(kGenTLVersionMinor); });
            r.AddInteger(0x40C, 4, [] { return int64_t(kSFNCVersionMajor); });
            r.AddInteger(0x410, 4, [] { return int64_t(kSFNCVersionMinor); });
            r.AddInteger(0x414, 4, [] { return int64_t(kSFNCVersionSubMinor); });
            // This is a command register: it reads as 0, and any write re-enumerates the
            // interfaces, whatever the value.
            r.AddInteger(0x418, 4, [] { return int64_t(0); }, [s](int64_t) { s->UpdateInterfaces(); });
            r.AddInteger(0x41C, 4, [selector] { return int64_t(selector->load()); }, [s, selector](int64_t v) {
                if (v < 0 || uint64_t(v) >= s->Interfaces().size())
                    OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("The system has no interface " + std::to_string(v)).c_str());
                selector->store(uint32_t(v));
            });
            r.AddInteger(0x420, 4, [s] { return int64_t(s->Interfaces().size()); });
        }
    } // namespace Transport
} // namespace Ostrel
