#ifndef OSTREL_TRANSPORT_GIGEVISIONOPERATIONS_H
#define OSTREL_TRANSPORT_GIGEVISIONOPERATIONS_H

// What a GigE Vision producer and its open devices offer besides the generic interfaces: the
// operations that only make sense on a network (the system's and interfaces' action commands,
// a camera's ForceIP and packet-size discovery). The SDK asks for them with dynamic_cast; other
// transports do not have them.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel
{
    namespace Transport
    {
        /** One device's acknowledgement of an action command. */
        struct ActionCommandAnswer
        {
            uint32_t deviceAddress; // IPv4, host byte order
            uint16_t status;        // the GigE Vision status code (0: success)
        };

        class IGigEVisionProducer
        {
          public:
            /**
             * Sends an action command on one interface (interfaceId) or on all of them (empty).
             * With ackRequired, returns the acknowledgements that arrived in time.
             */
            virtual std::vector<ActionCommandAnswer> SendActionCommand(const std::string& interfaceId, uint32_t deviceKey,
                                                                       uint32_t groupKey, uint32_t groupMask, uint64_t actionTime,
                                                                       bool ackRequired) = 0;

            /**
             * Gives a device that is not open a new IP configuration, by its MAC address (it need
             * not be reachable at its present one). Addresses in host byte order.
             *
             * @throws Exception when the device is unknown or does not acknowledge.
             */
            virtual void ForceIP(const std::string& deviceId, uint32_t address, uint32_t subnetMask, uint32_t gateway) = 0;

          protected:
            ~IGigEVisionProducer() = default;
        };

        class IGigEVisionDevice
        {
          public:
            /**
             * Finds the largest stream packet size that reaches the host on the device's link,
             * sets it, and returns it.
             */
            virtual unsigned int DiscoverMaxPacketSize() = 0;

          protected:
            ~IGigEVisionDevice() = default;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
