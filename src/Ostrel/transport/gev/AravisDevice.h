#ifndef OSTREL_TRANSPORT_GEV_ARAVISDEVICE_H
#define OSTREL_TRANSPORT_GEV_ARAVISDEVICE_H

// One open GigE Vision or USB3 Vision camera, reached through Aravis: its control port (device
// memory read and written by Aravis's control channel), its GenICam description (read by the
// SDK from where the device says it is, for our engine to load), its stream, its device events
// (GigE Vision message channel) and its loss (Aravis's heartbeat finds the control channel
// dead). Aravis is the transport only: its own GenICam engine is never asked about features.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "transport/GigEVisionOperations.h"
#include "transport/Producer.h"
#include "transport/gev/AravisStream.h"

namespace Ostrel
{
    namespace Transport
    {
        class GevEventChannel;

        class AravisDevice : public IDevice, public IGigEVisionDevice
        {
          public:
            /**
             * @param device   An open Aravis device; the object takes over its reference.
             * @param gev      Whether it is a GigE Vision device.
             * @param readOnly Whether it was opened read-only: its registers are read, never written.
             * @param name     The camera's name, for messages.
             * @param hostAddress The host interface's address the device talks to (GigE Vision).
             * @param onLost   Called once, after the listener, when the device is lost.
             * @param onClose  Called when the device is closed.
             */
            AravisDevice(ArvDevice* device, bool gev, bool readOnly, std::string name, uint32_t hostAddress, std::function<void()> onLost,
                         std::function<void()> onClose);
            ~AravisDevice() override;

            GenApi::IPort& ControlPort() override { return m_port; }
            std::string Description() override;
            unsigned int NumStreams() override { return 1; }
            IDataStream& Stream(unsigned int index) override;
            void SetListener(IDeviceListener* listener) override;

            unsigned int DiscoverMaxPacketSize() override;

            /** The control channel is dead: the port fails, the stream ends, the listener hears. */
            void Lose();
            bool IsLost() const { return m_lost.load(); }

          private:
            class Port : public GenApi::IPort
            {
              public:
                explicit Port(AravisDevice& device) : m_device(device) {}
                GenApi::EAccessMode GetAccessMode() const override;
                void Read(void* pBuffer, int64_t Address, int64_t Length) override;
                void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

              private:
                void Check(const char* what, int64_t address, int64_t length) const;
                AravisDevice& m_device;
            };

            void OnEvent(uint64_t eventId, const void* data, size_t size);

            ArvDevice* m_device;
            const bool m_gev;
            const bool m_readOnly;
            const std::string m_name;
            std::function<void()> m_onLost;
            std::function<void()> m_onClose;
            Port m_port;
            std::unique_ptr<AravisStream> m_stream;
            std::unique_ptr<GevEventChannel> m_events;
            unsigned long m_lostSignal = 0;
            std::atomic<bool> m_lost{false};

            std::mutex m_descriptionMutex;
            std::string m_description;
            std::map<uint64_t, std::string> m_eventNames; // from the description, once read
            std::mutex m_listenerMutex;
            IDeviceListener* m_listener = nullptr;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
