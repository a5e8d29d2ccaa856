#ifndef OSTREL_TRANSPORT_GEV_GEVNETWORK_H
#define OSTREL_TRANSPORT_GEV_GEVNETWORK_H

// The host's network interfaces that GigE Vision may use, and the setting that limits them.
//
// OSTREL_GEV_INTERFACES is a comma-separated list of interface names ("eth0") and IPv4
// addresses ("192.168.1.10", an address the host has). Unset, every interface that is up and
// has an IPv4 address is searched, as users expect; set, only those listed are, and nothing is
// sent from or through any other (discovery, control, streams, action commands). Set but empty,
// GigE Vision is searched nowhere. On machines where no packet may leave the host, it is "lo".

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel
{
    namespace Transport
    {
        /** The environment variable that limits GigE Vision to some interfaces. */
        constexpr const char* kGevInterfacesVariable = "OSTREL_GEV_INTERFACES";

        /** One IPv4 network interface of the host. Addresses are in host byte order. */
        struct HostInterface
        {
            std::string name;
            uint32_t address = 0;
            uint32_t netmask = 0;
            uint32_t broadcast = 0; // 0 when the interface has none (loopback, point-to-point)
            bool loopback = false;
            uint64_t mac = 0;       // 48 bits; 0 when unknown
            unsigned mtu = 0;       // 0 when unknown
        };

        /** What OSTREL_GEV_INTERFACES selects. */
        struct InterfaceSelection
        {
            bool all = true;                 // unset: every interface
            std::vector<std::string> names;  // listed interface names
            std::vector<uint32_t> addresses; // listed addresses (host order)
        };

        /**
         * Reads a value of OSTREL_GEV_INTERFACES (null: unset).
         *
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for an entry that is neither an
         *     interface name nor an IPv4 address, saying what the setting takes.
         */
        InterfaceSelection ParseInterfaceSelection(const char* value);

        /** The selection the environment asks for now. */
        InterfaceSelection InterfaceSelectionFromEnvironment();

        /** The host's IPv4 interfaces that are up, in the system's order. */
        std::vector<HostInterface> HostInterfaces();

        /** Those of the interfaces that the selection names (all of them when it names none). */
        std::vector<HostInterface> SelectInterfaces(const std::vector<HostInterface>& interfaces, const InterfaceSelection& selection);

        /** "192.168.1.10" for a host-order address. */
        std::string FormatIPv4(uint32_t address);

        /** Reads a dotted IPv4 address into host order; false when text is none. */
        bool ParseIPv4(const std::string& text, uint32_t& address);

        /** "00:11:22:33:44:55" for a 48-bit MAC address. */
        std::string FormatMac(uint64_t mac);
    } // namespace Transport
} // namespace Ostrel

#endif
