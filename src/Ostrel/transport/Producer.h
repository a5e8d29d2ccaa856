#ifndef OSTREL_TRANSPORT_PRODUCER_H
#define OSTREL_TRANSPORT_PRODUCER_H

// What a transport layer offers the SDK: its interfaces and the devices on them, a device's
// control port and GenICam description, its streams, its events, and arrival and removal.
// The simulated cameras (sim/) implement it; the GigE Vision and USB3 Vision producer (gev/,
// through Aravis) implements it next. The SDK's own transport-layer node maps (tl/) and the
// buffer pool with its handling modes are the SDK's, the same for every producer.
//
// Threads: a producer may call the listeners and the buffer sink from threads of its own.
// Errors are reported by throwing Ostrel::Exception.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CameraDefs.h"
#include "OstrelDefs.h"
#include "OstrelGenApi/IPort.h"
#include "TransportLayerDefs.h"
#include "image/LentImage.h"

namespace Ostrel
{
    namespace Transport
    {
        /** The identity of a transport layer, as the system's node map reports it. */
        struct ProducerInfo
        {
            std::string id;
            std::string vendorName;
            std::string modelName;
            std::string version;
            std::string fileName;
            std::string path;
            std::string displayName;
            TLTypeEnum type = TLType_Custom;
        };

        /** A transport-layer interface: a network adapter, a USB controller, a simulated bus. */
        struct InterfaceInfo
        {
            std::string id;
            std::string displayName;
            InterfaceTypeEnum type = InterfaceType_Custom;
            // A network interface's place (host byte order; 0 for other interfaces).
            uint64_t macAddress = 0;
            uint32_t ipAddress = 0;
            uint32_t subnetMask = 0;
            unsigned mtu = 0;
        };

        /** A device found on an interface, as enumeration reports it without opening it. */
        struct DeviceInfo
        {
            std::string id; // unique within the producer
            std::string interfaceId;
            std::string serialNumber;
            std::string vendorName;
            std::string modelName;
            std::string version;
            std::string userId;
            std::string displayName;
            DeviceTypeEnum type = DeviceType_Custom;
            DeviceAccessStatusEnum accessStatus = DeviceAccessStatus_ReadWrite;
            StreamTypeEnum streamType = StreamType_Custom; // the technology of its data streams
            // A GigE Vision device's place on its network (host byte order; 0 for others).
            uint64_t gevMacAddress = 0;
            uint32_t gevIPAddress = 0;
            uint32_t gevSubnetMask = 0;
            uint32_t gevGateway = 0;
        };

        /**
         * What a packet-based stream (GigE Vision) counts of the packets of its current or last
         * acquisition; zero for streams without packets.
         */
        struct PacketCounters
        {
            uint64_t received = 0;          // packets received
            uint64_t missing = 0;           // packets never received, also after resend requests
            uint64_t resendRequests = 0;    // resend requests sent
            uint64_t resent = 0;            // packets received in answer to a resend request
            uint64_t duplicated = 0;        // packets received more than once
            uint64_t packetSize = 0;        // the packet size in use (bytes)
            bool resendEnabled = false;     // whether missing packets are asked for again
        };

        /**
         * What the producer knows of a frame it wrote into a buffer: the description an image
         * lent the buffer takes over as it is (the producer fills the format and its namespace,
         * the payload type, size, offsets, frame ID, device timestamp, bytes filled,
         * completeness and, where it knows why a frame is bad, its status; the SDK the buffer's
         * identity and the stream index).
         */
        typedef ImageInternal::LentImageInfo FrameInfo;

        /** A buffer a stream fills: memory of the SDK's pool, lent to the producer. */
        struct StreamBuffer
        {
            uint8_t* data = nullptr;
            size_t size = 0;
        };

        /**
         * Where a producer's stream takes empty buffers and puts filled ones: the SDK's buffer
         * pool, which applies the stream's buffer handling mode and counts what happens.
         */
        class IBufferSink
        {
          public:
            virtual ~IBufferSink() = default;

            /**
             * An empty buffer for the next frame.
             *
             * @param waitForConsumer True: wait until a buffer is free whose use drops no frame
             *     not yet delivered (a producer pacing itself by the consumer). False: take
             *     one at once as the handling mode allows, possibly by dropping an undelivered
             *     frame (a producer running at its own rate).
             * @return The buffer, or null when none is free (after FrameLost is due) or when
             *     the stream is stopping.
             */
            virtual StreamBuffer* TakeEmptyBuffer(bool waitForConsumer) = 0;

            /** Hands over a filled buffer. */
            virtual void Deliver(StreamBuffer* buffer, const FrameInfo& info) = 0;

            /** Gives back a buffer taken but not filled. */
            virtual void GiveBack(StreamBuffer* buffer) = 0;

            /** Counts a frame the device produced that no buffer could receive. */
            virtual void FrameLost() = 0;

            /** Whether the stream is stopping; a producer waiting for a trigger polls it. */
            virtual bool IsStopping() const = 0;

            /**
             * A free buffer if there is one, never one holding an undelivered frame: for a
             * producer that queues several buffers ahead of its device and only wants more.
             * Null when none is free or the stream is stopping.
             */
            virtual StreamBuffer* TakeFreeBuffer() { return nullptr; }
        };

        /** The producer side of one data stream of an open device. */
        class IDataStream
        {
          public:
            virtual ~IDataStream() = default;

            /** The stream's identifier, for example "Stream0". */
            virtual std::string Id() const = 0;

            /** The bytes one buffer needs for the device's present settings. */
            virtual uint64_t PayloadSize() = 0;

            /** Starts filling buffers of the sink. */
            virtual void Start(IBufferSink& sink) = 0;

            /**
             * Stops: returns once the producer holds no buffer of the sink and calls it no more.
             * The sink is told to stop first, so a producer waiting in it returns.
             */
            virtual void Stop() = 0;

            /** The packets of the current or last acquisition. */
            virtual PacketCounters Packets() const { return PacketCounters(); }

            /** Asks (or stops asking) for missing packets again; for packet-based streams. */
            virtual void SetPacketResend(bool enable) {}
        };

        /** Told about an open device's events and its loss. */
        class IDeviceListener
        {
          public:
            virtual ~IDeviceListener() = default;

            /** A device event with its payload. */
            virtual void OnDeviceEvent(uint64_t eventId, const std::string& eventName, const void* payload, size_t payloadSize) = 0;

            /** The device is gone: its port and streams fail from now on. Called once. */
            virtual void OnDeviceLost() = 0;
        };

        /** An open device. Closing it (destroying the object) stops its streams. */
        class IDevice
        {
          public:
            virtual ~IDevice() = default;

            /** The port through which the device's registers are read and written. */
            virtual GenApi::IPort& ControlPort() = 0;

            /** The device's GenICam description, as XML text. */
            virtual std::string Description() = 0;

            /** The number of data streams. */
            virtual unsigned int NumStreams() = 0;

            /** A data stream, from 0. */
            virtual IDataStream& Stream(unsigned int index) = 0;

            /**
             * Sets who is told about events and loss; null stops telling. Returns once no call
             * to the previous listener is running.
             */
            virtual void SetListener(IDeviceListener* listener) = 0;
        };

        /** Told when a producer learns that a device came or went. */
        class IProducerListener
        {
          public:
            virtual ~IProducerListener() = default;
            virtual void OnDeviceArrival(const std::string& interfaceId, const std::string& deviceId) = 0;
            virtual void OnDeviceRemoval(const std::string& interfaceId, const std::string& deviceId) = 0;
        };

        /** A transport layer. */
        class IProducer
        {
          public:
            virtual ~IProducer() = default;

            virtual ProducerInfo Info() const = 0;

            /** The interfaces, enumerated now. */
            virtual std::vector<InterfaceInfo> Interfaces() = 0;

            /** The devices on an interface, enumerated now. */
            virtual std::vector<DeviceInfo> Devices(const std::string& interfaceId) = 0;

            /**
             * Opens a device.
             *
             * @throws Exception when it is gone or cannot be opened.
             */
            virtual std::unique_ptr<IDevice> Open(const std::string& deviceId) = 0;

            /**
             * Opens a device read-only, beside a program that may control it: its port reads and
             * never writes, and it does not stream. A producer that cannot do so refuses.
             *
             * @throws Exception when it is gone, cannot be opened or not read-only.
             */
            virtual std::unique_ptr<IDevice> OpenReadOnly(const std::string& deviceId);

            /** Sets who is told about arrival and removal; null stops telling. */
            virtual void SetListener(IProducerListener* listener) = 0;

            /**
             * What the producer knows of a device now, for its transport-layer node map: by
             * default it enumerates the device's interface again; a producer whose enumeration
             * takes long (a network search) answers from what it last found and the open device.
             */
            virtual DeviceInfo CurrentInfo(const DeviceInfo& known)
            {
                for (const DeviceInfo& found : Devices(known.interfaceId))
                    if (found.id == known.id)
                        return found;
                return known;
            }
        };
    } // namespace Transport
} // namespace Ostrel

#endif
