/*
 * Builds and reads GigE Vision control datagrams and sends the one-to-many ones. Commands are an
 * 8-byte big-endian header plus payload, and acknowledgements are parsed back into Ack and
 * DeviceIdentity. Discover, ForceIp and SendAction use the Broadcast helper: it opens one Socket
 * per interface and sends the command. It then polls all those sockets together until the latest
 * interface deadline, passing each matching acknowledgement to a callback. DiscoverAt skips
 * Broadcast and uses a single unicast Socket. A process-wide atomic counter hands out request ids
 * to every command.
 */
#include "transport/gev/Gvcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace Gvcp
        {
            namespace
            {
                // Devices answer within their discovery delay; on loopback the answer is there at
                // once, so a loopback-only search costs the program next to nothing.
                constexpr int kLoopbackTimeoutMs = 20;
                // Listening time on a non-loopback interface, in milliseconds.
                constexpr int kNetworkTimeoutMs = 500;
                // Header layout: byte 0 key code, byte 1 flags, command at 2, payload length at 4,
                // request id at 6, all big-endian.
                constexpr size_t kHeaderSize = 8;
                // The last field read from a discovery payload, the 16-byte user name at 0xE8,
                // ends exactly here (0xE8 + 16 = 0xF8).
                constexpr size_t kDiscoveryAckSize = 0xF8;
                // Receive buffer size; each datagram is read into at most this many bytes.
                constexpr size_t kMaxDatagram = 1500;

                // Shared by all threads, so concurrent callers never get the same id from one
                // fetch_add.
                std::atomic<uint16_t> g_requestId{1};

                uint16_t NextRequestId()
                {
                    // When the 16-bit counter wraps, 65535 is handed out and the next fetch_add
                    // returns 0, so a second fetch_add is taken, giving 1.
                    uint16_t id = g_requestId.fetch_add(1);
                    // Zero is not a valid request id.
                    return id != 0 ? id : g_requestId.fetch_add(1);
                }

                // Writes the most significant byte first (network order), as Get16 and Get32 read
                // back.
                void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
                {
                    out[at] = uint8_t(value >> 8);
                    out[at + 1] = uint8_t(value);
                }

                void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
                {
                    for (int i = 0; i < 4; ++i)
                        out[at + i] = uint8_t(value >> (24 - 8 * i));
                }

                uint16_t Get16(const uint8_t* data)
                {
                    return uint16_t((data[0] << 8) | data[1]);
                }

                uint32_t Get32(const uint8_t* data)
                {
                    return (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | uint32_t(data[3]);
                }

                // strnlen stops at the first zero byte or at length, so a field filled to its end
                // with no terminator yields all length characters, never reading past it.
                std::string GetText(const std::vector<uint8_t>& payload, size_t at, size_t length)
                {
                    const char* begin = reinterpret_cast<const char*>(payload.data() + at);
                    return std::string(begin, strnlen(begin, length));
                }

                using Clock = std::chrono::steady_clock;

                // Clamped at zero so poll never gets a negative timeout, which would make it wait
                // without limit.
                int RemainingMs(Clock::time_point deadline)
                {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                    return left > 0 ? int(left) : 0;
                }

                /** One socket per interface with the command sent on each; answers read together. */
                struct Broadcast
                {
                    // Kept index for index with interfaces: entry i of each belongs to the same
                    // successful send, which Collect relies on when it maps a ready pollfd back to
                    // its interface.
                    std::vector<std::unique_ptr<Socket> > sockets;
                    std::vector<HostInterface> interfaces;
                    // Starts at the construction time and is only pushed later, so with no
                    // successful send Collect has nothing to wait for.
                    Clock::time_point deadline = Clock::now();

                    /** Sends to each interface's subnet, or to destination (non-zero) on each. */
                    void Send(const std::vector<HostInterface>& targets, uint16_t command, uint8_t flags, const std::vector<uint8_t>& payload,
                              uint32_t destination = 0)
                    {
                        for (const HostInterface& iface : targets)
                        {
                            try
                            {
                                // Each socket is bound to the interface address, so the command
                                // leaves from that interface and its answers arrive on that same
                                // socket.
                                std::unique_ptr<Socket> socket(new Socket(iface.address));
                                socket->SendTo(destination != 0 ? destination : SubnetDestination(iface), kPort,
                                               Command(command, flags, NextRequestId(), payload));
                                // Pushed only after SendTo succeeds; an interface whose socket or
                                // send throws leaves no entry in either vector.
                                sockets.push_back(std::move(socket));
                                interfaces.push_back(iface);
                                // The deadline is the latest of all interfaces: with a loopback
                                // (20 ms) and a network interface (500 ms), every socket is
                                // listened to for 500 ms.
                                deadline = std::max(deadline, Clock::now() + std::chrono::milliseconds(DiscoveryTimeoutMs(iface)));
                            }
                            catch (const Exception&)
                            {
                                // An interface that cannot send (down since it was listed) finds nothing.
                            }
                        }
                    }

                    /** Calls answer(ack, from, interface) for each acknowledgement until the deadline. */
                    template <class Answer>
                    void Collect(uint16_t acknowledge, Answer answer)
                    {
                        // With no sockets fds stays empty and the loop below returns at once.
                        std::vector<pollfd> fds;
                        for (const auto& socket : sockets)
                            fds.push_back(pollfd{socket->Fd(), POLLIN, 0});
                        while (!fds.empty())
                        {
                            // Recomputed each pass so the total wait never exceeds the deadline
                            // however many answers arrive.
                            const int left = RemainingMs(deadline);
                            if (left == 0)
                                return;
                            const int ready = poll(fds.data(), fds.size(), left);
                            // A signal interrupting poll is retried with the remaining time. A
                            // timeout (0) or another error ends collecting.
                            if (ready < 0 && errno == EINTR)
                                continue;
                            if (ready <= 0)
                                return;
                            for (size_t i = 0; i < fds.size(); ++i)
                            {
                                if ((fds[i].revents & POLLIN) == 0)
                                    continue;
                                std::vector<uint8_t> data;
                                uint32_t from = 0;
                                uint16_t port = 0;
                                // Timeout 0: poll already reported data, so Receive only reads it.
                                if (!sockets[i]->Receive(data, from, port, 0))
                                    continue;
                                Ack ack;
                                // Matching is by acknowledgement code only; the ack id is not
                                // compared with the request id sent, so any answer of the right
                                // kind counts.
                                if (ParseAck(data.data(), data.size(), ack) && ack.acknowledge == acknowledge)
                                    answer(ack, from, interfaces[i]);
                            }
                        }
                    }
                };
            } // namespace

            std::vector<uint8_t> Command(uint16_t command, uint8_t flags, uint16_t requestId, const std::vector<uint8_t>& payload)
            {
                // Payload length goes into a 16-bit field, so a payload over 65535 bytes would
                // have its length truncated by the cast below.
                std::vector<uint8_t> out(kHeaderSize + payload.size());
                out[0] = kKeyCode;
                out[1] = flags;
                Put16(out, 2, command);
                Put16(out, 4, uint16_t(payload.size()));
                Put16(out, 6, requestId);
                std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
                return out;
            }

            bool ParseAck(const uint8_t* data, size_t size, Ack& ack)
            {
                if (size < kHeaderSize)
                    return false;
                // In an acknowledgement the first two bytes hold the status, where a command has
                // its key code and flags.
                const uint16_t length = Get16(data + 4);
                // Rejects a datagram shorter than its header claims: with size 20 a length of 12
                // fits, 13 does not. Bytes after header plus length are ignored.
                if (kHeaderSize + length > size)
                    return false;
                ack.status = Get16(data);
                ack.acknowledge = Get16(data + 2);
                ack.ackId = Get16(data + 6);
                ack.payload.assign(data + kHeaderSize, data + kHeaderSize + length);
                return true;
            }

            bool ParseDiscoveryAck(const std::vector<uint8_t>& payload, DeviceIdentity& identity)
            {
                // Shorter payloads are refused before any field is read, so every fixed offset
                // below stays inside the buffer.
                if (payload.size() < kDiscoveryAckSize)
                    return false;
                const uint8_t* p = payload.data();
                identity.versionMajor = Get16(p + 0x00);
                identity.versionMinor = Get16(p + 0x02);
                identity.deviceMode = Get32(p + 0x04);
                // The 48-bit MAC is split into a 16-bit high part at 0x0A and a 32-bit low part at
                // 0x0C.
                identity.mac = (uint64_t(Get16(p + 0x0A)) << 32) | Get32(p + 0x0C);
                identity.ipConfigOptions = Get32(p + 0x10);
                identity.ipConfigCurrent = Get32(p + 0x14);
                identity.ipAddress = Get32(p + 0x24);
                identity.subnetMask = Get32(p + 0x34);
                identity.gateway = Get32(p + 0x44);
                identity.vendorName = GetText(payload, 0x48, 32);
                identity.modelName = GetText(payload, 0x68, 32);
                identity.deviceVersion = GetText(payload, 0x88, 32);
                identity.vendorInfo = GetText(payload, 0xA8, 48);
                identity.serialNumber = GetText(payload, 0xD8, 16);
                identity.userName = GetText(payload, 0xE8, 16);
                return true;
            }

            std::vector<uint8_t> ForceIpPayload(uint64_t mac, uint32_t address, uint32_t netmask, uint32_t gateway)
            {
                // 56 zeroed bytes; fields not written stay zero, and the gateway at 0x34 fills the
                // last four bytes.
                std::vector<uint8_t> out(0x38, 0);
                Put16(out, 0x02, uint16_t(mac >> 32));
                Put32(out, 0x04, uint32_t(mac));
                Put32(out, 0x14, address);
                Put32(out, 0x24, netmask);
                Put32(out, 0x34, gateway);
                return out;
            }

            std::vector<uint8_t> ActionPayload(uint32_t deviceKey, uint32_t groupKey, uint32_t groupMask, bool scheduled, uint64_t actionTime)
            {
                // 12 bytes of keys and mask, or 20 when scheduled, the 64-bit time appended as
                // high then low 32-bit words.
                std::vector<uint8_t> out(scheduled ? 20 : 12, 0);
                Put32(out, 0, deviceKey);
                Put32(out, 4, groupKey);
                Put32(out, 8, groupMask);
                if (scheduled)
                {
                    Put32(out, 12, uint32_t(actionTime >> 32));
                    Put32(out, 16, uint32_t(actionTime));
                }
                return out;
            }

            uint32_t SubnetDestination(const HostInterface& iface)
            {
                // A zero broadcast address means the interface has none, as on loopback, so the
                // interface's own address is used.
                return iface.broadcast != 0 ? iface.broadcast : iface.address;
            }

            int DiscoveryTimeoutMs(const HostInterface& iface)
            {
                return iface.loopback ? kLoopbackTimeoutMs : kNetworkTimeoutMs;
            }

            const HostInterface* InterfaceFor(const std::vector<HostInterface>& interfaces, uint32_t address)
            {
                for (const HostInterface& iface : interfaces)
                    if (iface.netmask != 0 && (iface.address & iface.netmask) == (address & iface.netmask))
                        return &iface;
                return nullptr;
            }

            // ---------------------------------------------------------------------------------

            Socket::Socket(uint32_t address, uint16_t port) : m_address(address)
            {
                // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
                m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                if (m_fd < 0)
                    OSTREL_THROW(OSTREL_ERR_IO, (std::string("Cannot open a UDP socket: ") + std::strerror(errno)).c_str());
                const int on = 1;
                // Needed to send to a broadcast address; a failure here is ignored and would show
                // up only when sending.
                setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
                sockaddr_in local;
                std::memset(&local, 0, sizeof(local));
                local.sin_family = AF_INET;
                local.sin_addr.s_addr = htonl(address);
                local.sin_port = htons(port);
                // Port 0 lets the system pick a free port, which LocalPort can report afterwards.
                if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
                {
                    // errno is saved before close, which may overwrite it, so the message shows
                    // the bind error.
                    const int error = errno;
                    close(m_fd);
                    OSTREL_THROW(OSTREL_ERR_IO, ("Cannot bind a UDP socket to " + FormatIPv4(address) + ":" + std::to_string(port) + ": " +
                                                 std::strerror(error))
                                                    .c_str());
                }
            }

            Socket::~Socket()
            {
                if (m_fd >= 0)
                    close(m_fd);
            }

            uint16_t Socket::LocalPort() const
            {
                sockaddr_in local;
                socklen_t length = sizeof(local);
                // Returns 0 when the socket's name cannot be read.
                if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
                    return 0;
                return ntohs(local.sin_port);
            }

            void Socket::SendTo(uint32_t address, uint16_t port, const std::vector<uint8_t>& data)
            {
                sockaddr_in remote;
                std::memset(&remote, 0, sizeof(remote));
                remote.sin_family = AF_INET;
                remote.sin_addr.s_addr = htonl(address);
                remote.sin_port = htons(port);
                if (sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) < 0)
                    OSTREL_THROW(OSTREL_ERR_IO,
                                 ("Cannot send to " + FormatIPv4(address) + ":" + std::to_string(port) + ": " + std::strerror(errno)).c_str());
            }

            bool Socket::Receive(std::vector<uint8_t>& data, uint32_t& fromAddress, uint16_t& fromPort, int timeoutMs)
            {
                pollfd fd{m_fd, POLLIN, 0};
                // A timeout of 0 only checks for a waiting datagram; a poll error is reported as
                // no datagram.
                if (poll(&fd, 1, timeoutMs) <= 0 || (fd.revents & POLLIN) == 0)
                    return false;
                // Sized to the maximum first, then shrunk to what was actually received.
                data.resize(kMaxDatagram);
                sockaddr_in remote;
                socklen_t length = sizeof(remote);
                const ssize_t got = recvfrom(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&remote), &length);
                if (got < 0)
                    return false;
                data.resize(size_t(got));
                // Sender address and port are converted to host order, as DeviceIdentity addresses
                // are.
                fromAddress = ntohl(remote.sin_addr.s_addr);
                fromPort = ntohs(remote.sin_port);
                return true;
            }

            // ---------------------------------------------------------------------------------

            std::vector<DeviceIdentity> Discover(const std::vector<HostInterface>& interfaces)
            {
                Broadcast broadcast;
                // Discovery carries no payload and asks for an acknowledgement.
                broadcast.Send(interfaces, kDiscoveryCmd, kFlagAckRequired, {});
                std::vector<DeviceIdentity> found;
                // Answers whose payload is too short for a discovery acknowledgement are dropped.
                broadcast.Collect(kDiscoveryAck, [&found](const Ack& ack, uint32_t, const HostInterface& iface) {
                    DeviceIdentity identity;
                    if (!ParseDiscoveryAck(ack.payload, identity))
                        return;
                    identity.hostInterface = iface;
                    // A device is counted once per MAC and IP pair. If it answers on two
                    // interfaces, the first answer's hostInterface is kept.
                    const bool known = std::any_of(found.begin(), found.end(), [&identity](const DeviceIdentity& d) {
                        return d.mac == identity.mac && d.ipAddress == identity.ipAddress;
                    });
                    if (!known)
                        found.push_back(identity);
                });
                return found;
            }

            bool DiscoverAt(const std::vector<HostInterface>& interfaces, uint32_t deviceAddress, DeviceIdentity& identity)
            {
                const HostInterface* iface = InterfaceFor(interfaces, deviceAddress);
                // An address outside every given subnet is not tried at all.
                if (iface == nullptr)
                    return false;
                // Unlike Broadcast::Send, a socket or send failure here is not caught and reaches
                // the caller as an exception.
                Socket socket(iface->address);
                const uint16_t requestId = NextRequestId();
                socket.SendTo(deviceAddress, kPort, Command(kDiscoveryCmd, kFlagAckRequired, requestId, {}));
                const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(DiscoveryTimeoutMs(*iface));
                std::vector<uint8_t> data;
                uint32_t from = 0;
                uint16_t port = 0;
                // Each pass waits only the time left. Answers from other addresses or of other
                // kinds are skipped and listening continues until the deadline.
                while (socket.Receive(data, from, port, RemainingMs(deadline)))
                {
                    Ack ack;
                    // The sender must be the asked address itself, so an answer relayed from
                    // another address does not count.
                    if (from == deviceAddress && ParseAck(data.data(), data.size(), ack) && ack.acknowledge == kDiscoveryAck &&
                        ParseDiscoveryAck(ack.payload, identity))
                    {
                        identity.hostInterface = *iface;
                        return true;
                    }
                }
                return false;
            }

            void ForceIp(const HostInterface& iface, uint64_t mac, uint32_t address, uint32_t netmask, uint32_t gateway)
            {
                Broadcast broadcast;
                // Sent to the interface's subnet destination rather than to the device, since the
                // device is chosen by the MAC inside the payload.
                broadcast.Send({iface}, kForceIpCmd, kFlagAckRequired, ForceIpPayload(mac, address, netmask, gateway));
                bool acknowledged = false;
                // The device answers from its new address, which may lie outside the interface's
                // subnet: any acknowledgement on the socket counts.
                broadcast.Collect(kForceIpAck, [&acknowledged](const Ack& ack, uint32_t, const HostInterface&) {
                    // Only a zero status counts, and once seen it stays true; Collect still
                    // listens until the deadline.
                    acknowledged = acknowledged || ack.status == 0;
                });
                // Also reached when the interface could not send at all, since Broadcast then has
                // no socket and collects nothing.
                if (!acknowledged)
                    OSTREL_THROW(OSTREL_ERR_TIMEOUT, ("ForceIP: the device with MAC address " + FormatMac(mac) + " did not acknowledge " +
                                                      FormatIPv4(address) + " on interface " + iface.name)
                                                         .c_str());
            }

            std::vector<ActionAnswer> SendAction(const std::vector<HostInterface>& interfaces, uint32_t deviceKey, uint32_t groupKey,
                                                 uint32_t groupMask, uint64_t actionTime, bool ackRequired)
            {
                // An action time of 0 means the action is immediate, so no time is sent.
                const bool scheduled = actionTime != 0;
                // Example: acknowledgement asked and scheduled gives 0x01 | 0x80 = 0x81.
                const uint8_t flags = uint8_t((ackRequired ? kFlagAckRequired : 0) | (scheduled ? kFlagScheduledAction : 0));
                Broadcast broadcast;
                broadcast.Send(interfaces, kActionCmd, flags, ActionPayload(deviceKey, groupKey, groupMask, scheduled, actionTime));
                std::vector<ActionAnswer> answers;
                // Without acknowledgement the empty list returns right after sending. A device
                // answering on two interfaces appears twice, since answers are not merged.
                if (ackRequired)
                    broadcast.Collect(kActionAck, [&answers](const Ack& ack, uint32_t from, const HostInterface&) {
                        answers.push_back(ActionAnswer{from, ack.status});
                    });
                return answers;
            }
            std::vector<ActionAnswer> SendActionTo(const HostInterface& iface, uint32_t deviceAddress, uint32_t deviceKey, uint32_t groupKey,
                                                   uint32_t groupMask, uint64_t actionTime, bool ackRequired)
            {
                const bool scheduled = actionTime != 0;
                const uint8_t flags = uint8_t((ackRequired ? kFlagAckRequired : 0) | (scheduled ? kFlagScheduledAction : 0));
                Broadcast unicast;
                // The explicit destination replaces the subnet destination. A deviceAddress of 0
                // would make Send fall back to the interface's subnet destination.
                unicast.Send({iface}, kActionCmd, flags, ActionPayload(deviceKey, groupKey, groupMask, scheduled, actionTime), deviceAddress);
                std::vector<ActionAnswer> answers;
                if (ackRequired)
                    unicast.Collect(kActionAck, [&answers, deviceAddress](const Ack& ack, uint32_t from, const HostInterface&) {
                        // Answers from any other sender on the socket are dropped.
                        if (from == deviceAddress)
                            answers.push_back(ActionAnswer{from, ack.status});
                    });
                return answers;
            }
        } // namespace Gvcp
    } // namespace Transport
} // namespace Ostrel
