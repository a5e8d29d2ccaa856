/*
 * Gathers the host's IPv4 interfaces and picks which of them GigE Vision uses, from a
 * comma-separated list in an environment variable. ParseInterfaceSelection turns that list into
 * names and addresses. HostInterfaces lists each up IPv4 address with its MAC and MTU through
 * getifaddrs and an ioctl. SelectInterfaces keeps the interfaces the selection names or addresses.
 * Addresses stay in host byte order throughout, and ParseIPv4 and FormatIPv4 convert only at the
 * edges.
 */
#include "transport/gev/GevNetwork.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            std::string Trim(const std::string& text)
            {
                // Only spaces and tabs are trimmed; an all-blank entry becomes empty and the
                // caller skips it.
                const size_t first = text.find_first_not_of(" \t");
                if (first == std::string::npos)
                    return std::string();
                const size_t last = text.find_last_not_of(" \t");
                return text.substr(first, last - first + 1);
            }

            bool IsInterfaceName(const std::string& text)
            {
                // A name must be shorter than IFNAMSIZ, which leaves room for the terminating zero
                // in ifreq, and may use only letters, digits and _ - . : @.
                if (text.empty() || text.size() >= IFNAMSIZ)
                    return false;
                return std::all_of(text.begin(), text.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                           c == '.' || c == ':' || c == '@';
                });
            }

            unsigned InterfaceMtu(const std::string& name)
            {
                // Any datagram socket serves for the SIOCGIFMTU query. An MTU of 0 means the
                // socket or the query failed.
                const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    return 0;
                ifreq request;
                std::memset(&request, 0, sizeof(request));
                // strncpy stops at IFNAMSIZ - 1 and the struct was zeroed, so the name stays
                // terminated.
                std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
                const unsigned mtu = ioctl(fd, SIOCGIFMTU, &request) == 0 ? unsigned(request.ifr_mtu) : 0;
                close(fd);
                return mtu;
            }
        } // namespace

        bool ParseIPv4(const std::string& text, uint32_t& address)
        {
            in_addr parsed;
            if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
                return false;
            address = ntohl(parsed.s_addr);
            return true;
        }

        std::string FormatIPv4(uint32_t address)
        {
            char text[INET_ADDRSTRLEN];
            in_addr value;
            value.s_addr = htonl(address);
            inet_ntop(AF_INET, &value, text, sizeof(text));
            return text;
        }

        std::string FormatMac(uint64_t mac)
        {
            // 17 characters hold six two-digit groups and five colons, plus one for the
            // terminator. The low 48 bits print high byte first, so 0x001122334455 prints as
            // 00:11:22:33:44:55.
            char text[18];
            std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", unsigned(mac >> 40) & 0xFF, unsigned(mac >> 32) & 0xFF,
                          unsigned(mac >> 24) & 0xFF, unsigned(mac >> 16) & 0xFF, unsigned(mac >> 8) & 0xFF, unsigned(mac) & 0xFF);
            return text;
        }

        InterfaceSelection ParseInterfaceSelection(const char* value)
        {
            InterfaceSelection selection;
            // An unset variable keeps the default selection. Any set value, even an empty one,
            // first clears all, so an empty value selects no interface.
            if (value == nullptr)
                return selection;
            selection.all = false;
            const std::string text = value;
            size_t start = 0;
            // The <= test, with the comma position clamped to the end, makes the text after the
            // last comma an entry too; "eth0,,lo" yields eth0 and lo, and the empty middle is
            // skipped.
            while (start <= text.size())
            {
                const size_t comma = std::min(text.find(',', start), text.size());
                const std::string entry = Trim(text.substr(start, comma - start));
                start = comma + 1;
                if (entry.empty())
                    continue;
                uint32_t address = 0;
                // An address is tried first. A name must also hold some character other than
                // digits and dots, so a mistyped address such as "192.168.1" is rejected rather
                // than taken as an interface name.
                if (ParseIPv4(entry, address))
                    selection.addresses.push_back(address);
                else if (IsInterfaceName(entry) && entry.find_first_not_of("0123456789.") != std::string::npos)
                    selection.names.push_back(entry);
                else
                    OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                                 (std::string(kGevInterfacesVariable) + "='" + text + "': '" + entry +
                                  "' is neither a network interface name nor an IPv4 address; give a comma-separated list such as "
                                  "\"lo\" or \"eth0,192.168.1.10\" (unset: every interface; empty: none)")
                                     .c_str());
            }
            return selection;
        }

        InterfaceSelection InterfaceSelectionFromEnvironment()
        {
            return ParseInterfaceSelection(std::getenv(kGevInterfacesVariable));
        }

        std::vector<HostInterface> HostInterfaces()
        {
            std::vector<HostInterface> interfaces;
            ifaddrs* list = nullptr;
            // A failing getifaddrs gives an empty list, not an error.
            if (getifaddrs(&list) != 0)
                return interfaces;
            std::map<std::string, uint64_t> macs;
            // First pass: AF_PACKET entries carry each interface's hardware address. It is
            // gathered by name into a 48-bit value, first byte highest, using at most six bytes.
            for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
                if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET)
                {
                    const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
                    uint64_t mac = 0;
                    for (int i = 0; i < 6 && i < link->sll_halen; ++i)
                        mac = (mac << 8) | link->sll_addr[i];
                    macs[entry->ifa_name] = mac;
                }
            // Second pass: one entry for each IPv4 address of an up interface, so an interface
            // with two addresses appears twice. Netmask and broadcast keep their defaults when
            // absent, and a MAC of 0 means none was found.
            for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
            {
                if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
                    continue;
                HostInterface iface;
                iface.name = entry->ifa_name;
                iface.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
                if (entry->ifa_netmask != nullptr)
                    iface.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
                if ((entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr != nullptr)
                    iface.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
                iface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
                iface.mac = macs.count(iface.name) != 0 ? macs[iface.name] : 0;
                iface.mtu = InterfaceMtu(iface.name);
                interfaces.push_back(iface);
            }
            freeifaddrs(list);
            return interfaces;
        }

        std::vector<HostInterface> SelectInterfaces(const std::vector<HostInterface>& interfaces, const InterfaceSelection& selection)
        {
            std::vector<HostInterface> selected;
            for (const HostInterface& iface : interfaces)
            {
                // The three tests are or-ed, so names and addresses add together and the host
                // list's order is kept.
                const bool named = std::find(selection.names.begin(), selection.names.end(), iface.name) != selection.names.end();
                const bool addressed =
                    std::find(selection.addresses.begin(), selection.addresses.end(), iface.address) != selection.addresses.end();
                if (selection.all || named || addressed)
                    selected.push_back(iface);
            }
            return selected;
        }
    } // namespace Transport
} // namespace Ostrel
