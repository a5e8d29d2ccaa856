#ifndef OSTREL_TRANSPORT_GEV_GEVEVENTCHANNEL_H
#define OSTREL_TRANSPORT_GEV_GEVEVENTCHANNEL_H

// The receiving end of a GigE Vision device's message channel: a UDP socket on the host
// interface the device talks to, whose port and address the device is given (its MCP and MCDA
// registers), and a thread that reads the device's event messages, acknowledges those that ask
// for it, and hands each event (its identifier and, for event-data messages, its payload) on.
// Aravis receives streams but not events, so the SDK does this part itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "transport/gev/Gvcp.h"

namespace Ostrel
{
    namespace Transport
    {
        class GevEventChannel
        {
          public:
            /** An event: its identifier, the device's timestamp, and the data that came with it. */
            typedef std::function<void(uint64_t eventId, uint64_t timestamp, const uint8_t* data, size_t size)> Handler;

            /**
             * Opens the socket on the host address and starts listening to the device at
             * deviceAddress; datagrams from anyone else are ignored.
             *
             * @throws Exception OSTREL_ERR_IO when the socket cannot be made.
             */
            GevEventChannel(uint32_t hostAddress, uint32_t deviceAddress, Handler handler);
            /** Stops listening; returns once no handler call runs. */
            ~GevEventChannel();

            uint32_t Address() const { return m_socket.LocalAddress(); }
            uint16_t Port() const { return m_socket.LocalPort(); }

            /** Handles one datagram as the thread does (also for tests): false when it is none. */
            bool Handle(const std::vector<uint8_t>& datagram, uint32_t from, uint16_t fromPort);

          private:
            void Run();

            Gvcp::Socket m_socket;
            const uint32_t m_deviceAddress;
            Handler m_handler;
            std::atomic<bool> m_stopping{false};
            std::thread m_thread;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
