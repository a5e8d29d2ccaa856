#ifndef OSTREL_TRANSPORT_GEV_GVCP_H
#define OSTREL_TRANSPORT_GEV_GVCP_H

// The GigE Vision control protocol messages the SDK sends itself, beside what Aravis does for
// an open device: discovery, ForceIP and action commands, all of which go to every device of a
// network at once and so are sent only on the interfaces OSTREL_GEV_INTERFACES allows, to that
// interface's own subnet (its broadcast address, or its own address where it has none, as
// loopback). Also the bootstrap registers the SDK reads and writes through a device's port.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/gev/GevNetwork.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace Gvcp
        {
            constexpr uint16_t kPort = 3956;

            // Commands and their acknowledgements.
            constexpr uint16_t kDiscoveryCmd = 0x0002, kDiscoveryAck = 0x0003;
            constexpr uint16_t kForceIpCmd = 0x0004, kForceIpAck = 0x0005;
            constexpr uint16_t kEventCmd = 0x00C0, kEventAck = 0x00C1;
            constexpr uint16_t kEventDataCmd = 0x00C2, kEventDataAck = 0x00C3;
            constexpr uint16_t kActionCmd = 0x0100, kActionAck = 0x0101;

            constexpr uint8_t kKeyCode = 0x42;
            constexpr uint8_t kFlagAckRequired = 0x01;
            constexpr uint8_t kFlagScheduledAction = 0x80;

            // Bootstrap registers.
            constexpr uint64_t kRegFirstUrl = 0x0200, kUrlLength = 512;
            constexpr uint64_t kRegSecondUrl = 0x0400;
            constexpr uint64_t kRegNumStreamChannels = 0x0904;
            constexpr uint64_t kRegControlChannelPrivilege = 0x0A00;
            constexpr uint64_t kRegMessageChannelPort = 0x0B00;
            constexpr uint64_t kRegMessageChannelDestination = 0x0B10;
            constexpr uint64_t kRegMessageChannelTransmissionTimeout = 0x0B14;
            constexpr uint64_t kRegMessageChannelRetryCount = 0x0B18;
            constexpr uint64_t kRegStreamChannelPort0 = 0x0D00;
            constexpr uint64_t kRegStreamChannelPacketSize0 = 0x0D04;
            constexpr uint64_t kRegStreamChannelDestination0 = 0x0D18;

            /** A command header followed by its payload, ready to send. */
            std::vector<uint8_t> Command(uint16_t command, uint8_t flags, uint16_t requestId, const std::vector<uint8_t>& payload);

            /** An acknowledgement received: status, what it acknowledges, its id and payload. */
            struct Ack
            {
                uint16_t status = 0;
                uint16_t acknowledge = 0;
                uint16_t ackId = 0;
                std::vector<uint8_t> payload;
            };

            /** Reads an acknowledgement; false when the bytes are none (too short, length wrong). */
            bool ParseAck(const uint8_t* data, size_t size, Ack& ack);

            /** A device as its discovery acknowledgement describes it. Addresses in host order. */
            struct DeviceIdentity
            {
                uint16_t versionMajor = 0;
                uint16_t versionMinor = 0;
                uint32_t deviceMode = 0;
                uint64_t mac = 0;
                uint32_t ipConfigOptions = 0;
                uint32_t ipConfigCurrent = 0;
                uint32_t ipAddress = 0;
                uint32_t subnetMask = 0;
                uint32_t gateway = 0;
                std::string vendorName;
                std::string modelName;
                std::string deviceVersion;
                std::string vendorInfo;
                std::string serialNumber;
                std::string userName;
                HostInterface hostInterface; // where it answered
            };

            /** Reads the payload of a discovery acknowledgement; false when it is too short. */
            bool ParseDiscoveryAck(const std::vector<uint8_t>& payload, DeviceIdentity& identity);

            /** The payload of a ForceIP command (MAC, address, mask, gateway). */
            std::vector<uint8_t> ForceIpPayload(uint64_t mac, uint32_t address, uint32_t netmask, uint32_t gateway);

            /** The payload of an action command; the time is sent only when scheduled. */
            std::vector<uint8_t> ActionPayload(uint32_t deviceKey, uint32_t groupKey, uint32_t groupMask, bool scheduled, uint64_t actionTime);

            /** Where one-to-many messages go on an interface: its broadcast address, or its own. */
            uint32_t SubnetDestination(const HostInterface& iface);

            /** A UDP socket bound to an interface's address; closed when it goes. */
            class Socket
            {
              public:
                /** @throws Exception OSTREL_ERR_IO when the socket cannot be made or bound. */
                Socket(uint32_t address, uint16_t port = 0);
                ~Socket();
                Socket(const Socket&) = delete;
                Socket& operator=(const Socket&) = delete;

                int Fd() const { return m_fd; }
                uint16_t LocalPort() const;
                uint32_t LocalAddress() const { return m_address; }

                /** Sends one datagram. @throws Exception OSTREL_ERR_IO when it cannot. */
                void SendTo(uint32_t address, uint16_t port, const std::vector<uint8_t>& data);

                /**
                 * Waits up to timeoutMs for one datagram; false when none came.
                 */
                bool Receive(std::vector<uint8_t>& data, uint32_t& fromAddress, uint16_t& fromPort, int timeoutMs);

              private:
                int m_fd = -1;
                uint32_t m_address = 0;
            };

            /** How long discovery listens for answers on an interface. */
            int DiscoveryTimeoutMs(const HostInterface& iface);

            /**
             * Asks every device on the interfaces who it is: one discovery command per interface,
             * to its subnet, and the answers that come within the interfaces' timeouts, one per
             * device (by MAC address).
             */
            std::vector<DeviceIdentity> Discover(const std::vector<HostInterface>& interfaces);

            /**
             * Asks one device by its address, from the interface whose subnet holds it (or the
             * loopback interface for a loopback address); no broadcast.
             *
             * @return False when it does not answer or no allowed interface reaches it.
             */
            bool DiscoverAt(const std::vector<HostInterface>& interfaces, uint32_t deviceAddress, DeviceIdentity& identity);

            /** The interface, among those given, whose subnet holds address; null when none. */
            const HostInterface* InterfaceFor(const std::vector<HostInterface>& interfaces, uint32_t address);

            /**
             * Sends ForceIP for the device with that MAC on the interface, waits for its
             * acknowledgement.
             *
             * @throws Exception OSTREL_ERR_TIMEOUT when the device does not acknowledge.
             */
            void ForceIp(const HostInterface& iface, uint64_t mac, uint32_t address, uint32_t netmask, uint32_t gateway);

            /** One device's answer to an action command. */
            struct ActionAnswer
            {
                uint32_t deviceAddress;
                uint16_t status;
            };

            /**
             * Sends an action command on each interface; with ackRequired collects the answers
             * that come within the interfaces' timeouts.
             */
            std::vector<ActionAnswer> SendAction(const std::vector<HostInterface>& interfaces, uint32_t deviceKey, uint32_t groupKey,
                                                 uint32_t groupMask, uint64_t actionTime, bool ackRequired);
            /** Sends an action command to one device at its address (no broadcast). */
            std::vector<ActionAnswer> SendActionTo(const HostInterface& iface, uint32_t deviceAddress, uint32_t deviceKey, uint32_t groupKey,
                                                   uint32_t groupMask, uint64_t actionTime, bool ackRequired);
        } // namespace Gvcp
    } // namespace Transport
} // namespace Ostrel

#endif
