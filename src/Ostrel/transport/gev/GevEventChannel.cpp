/*
 * Runs the host side of a GigE Vision message channel. The constructor starts a thread that polls
 * the socket in kPollMs steps and passes each datagram to Handle; the destructor raises m_stopping
 * and joins that thread. Handle accepts only GVCP event and event-data commands from the
 * configured device address, sends the acknowledgement when the flags ask for one, and then calls
 * the handler once for each event.
 */
#include "transport/gev/GevEventChannel.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // How often the thread looks whether to stop.
            constexpr int kPollMs = 50;
            // The GVCP header is the key byte, the flags, then a 16-bit command, a 16-bit payload
            // length and a 16-bit request id, all big-endian as Get16 and Get32 read them.
            constexpr size_t kHeaderSize = 8;
            // Each event of an event message: reserved, event id, stream channel, block id,
            // timestamp high and low.
            constexpr size_t kEventItemSize = 16;

            uint16_t Get16(const uint8_t* data)
            {
                return uint16_t((data[0] << 8) | data[1]);
            }

            uint32_t Get32(const uint8_t* data)
            {
                return (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | uint32_t(data[3]);
            }
        } // namespace

        GevEventChannel::GevEventChannel(uint32_t hostAddress, uint32_t deviceAddress, Handler handler)
            : m_socket(hostAddress), m_deviceAddress(deviceAddress), m_handler(std::move(handler))
        {
            // The thread starts in the body, after every member including m_stopping and m_handler
            // is initialised, so Run never sees them half-built.
            m_thread = std::thread([this] { Run(); });
        }

        GevEventChannel::~GevEventChannel()
        {
            // Receive returns within kPollMs, so the join waits about that long plus any handler
            // call already running.
            m_stopping = true;
            if (m_thread.joinable())
                m_thread.join();
        }

        void GevEventChannel::Run()
        {
            std::vector<uint8_t> datagram;
            uint32_t from = 0;
            uint16_t port = 0;
            while (!m_stopping)
                if (m_socket.Receive(datagram, from, port, kPollMs))
                    Handle(datagram, from, port);
        }

        bool GevEventChannel::Handle(const std::vector<uint8_t>& datagram, uint32_t from, uint16_t fromPort)
        {
            if (from != m_deviceAddress || datagram.size() < kHeaderSize || datagram[0] != Gvcp::kKeyCode)
                return false;
            const uint8_t flags = datagram[1];
            const uint16_t command = Get16(&datagram[2]);
            const uint16_t length = Get16(&datagram[4]);
            const uint16_t requestId = Get16(&datagram[6]);
            // The declared length must fit in the datagram; bytes past it are ignored.
            if ((command != Gvcp::kEventCmd && command != Gvcp::kEventDataCmd) || kHeaderSize + length > datagram.size())
                return false;
            const uint8_t* payload = datagram.data() + kHeaderSize;
            // Acknowledged first: a device waits for it before it sends the next message.
            if ((flags & Gvcp::kFlagAckRequired) != 0)
            {
                // The acknowledgement is a bare header: zero key and flags, the matching ack
                // command, zero length and the same request id.
                std::vector<uint8_t> ack(kHeaderSize, 0);
                const uint16_t acknowledge = command == Gvcp::kEventCmd ? Gvcp::kEventAck : Gvcp::kEventDataAck;
                ack[2] = uint8_t(acknowledge >> 8);
                ack[3] = uint8_t(acknowledge);
                ack[6] = uint8_t(requestId >> 8);
                ack[7] = uint8_t(requestId);
                try
                {
                    m_socket.SendTo(from, fromPort, ack);
                }
                catch (...)
                {
                    // The device repeats the message; nothing else to do.
                }
            }
            // A message too short for one event item is still acknowledged above but gets no
            // handler call.
            if (length < kEventItemSize)
                return false;
            // An event-data message has one item. Only its event id and timestamp are read, and
            // everything after its first 16 bytes goes to the handler as data.
            if (command == Gvcp::kEventDataCmd)
            {
                const uint64_t timestamp = (uint64_t(Get32(payload + 8)) << 32) | Get32(payload + 12);
                m_handler(Get16(payload + 2), timestamp, payload + kEventItemSize, length - kEventItemSize);
                return true;
            }
            // A plain event message may pack several items. A length of 48 gives three handler
            // calls, at offsets 0, 16 and 32, each without data; trailing bytes short of a full
            // item are skipped.
            for (size_t at = 0; at + kEventItemSize <= length; at += kEventItemSize)
            {
                const uint64_t timestamp = (uint64_t(Get32(payload + at + 8)) << 32) | Get32(payload + at + 12);
                m_handler(Get16(payload + at + 2), timestamp, nullptr, 0);
            }
            return true;
        }
    } // namespace Transport
} // namespace Ostrel
