/*
 * Wraps one Aravis device as the SDK's IDevice. Register access goes through the nested Port,
 * which refuses everything once the device is lost and refuses writes when it was opened
 * read-only. The constructor hands the device to an AravisStream, listens for Aravis's
 * control-lost signal and, for a controlling GigE Vision connection, points the device's message
 * channel at a local GevEventChannel whose events OnEvent names and forwards to the listener.
 * Description reads the GenICam XML once and caches it; OnEvent builds its event-name map from
 * that cache. The destructor undoes these steps in order and waits until it holds the last device
 * reference before dropping it.
 */
#include "transport/gev/AravisDevice.h"

#include <arv.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <limits>
#include <map>

#include <pugixml.hpp>

#include "OstrelException.h"
#include "transport/gev/DeviceDescriptionUrl.h"
#include "transport/gev/GevEventChannel.h"
#include "transport/gev/GevNetwork.h"
#include "transport/gev/Gvcp.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // How long a device may take to send an event before it sends it again (ms), and how
            // often it tries.
            constexpr guint32 kEventTransmissionTimeoutMs = 200;
            constexpr guint32 kEventRetries = 2;
            // How long closing waits for a loss being reported (the report tells the SDK, which
            // ends the camera's acquisition).
            constexpr int kLossReportWaitMs = 30000;

            // Prints lower-case hexadecimal without a prefix, e.g. 4096 gives "1000"; a negative
            // value prints as its 64-bit two's complement.
            std::string Hex(int64_t value)
            {
                char text[24];
                std::snprintf(text, sizeof(text), "%llx", (unsigned long long)value);
                return text;
            }

            // Takes the error over and frees it, so each GError can be passed here only once; a
            // null error, or one without a message, gives "no answer".
            std::string ErrorText(GError* error)
            {
                std::string text = error != nullptr && error->message != nullptr ? error->message : "no answer";
                g_clear_error(&error);
                return text;
            }

            /**
             * Event names by identifier, from the description: a node with an EventID (the
             * event's port) names the event, without the "Port" or "Data" its name may end in.
             */
            std::map<uint64_t, std::string> EventNames(const std::string& description)
            {
                std::map<uint64_t, std::string> names;
                pugi::xml_document doc;
                // A description that does not parse yields an empty map, and OnEvent then falls
                // back to generated names.
                if (!doc.load_buffer(description.data(), description.size()))
                    return names;
                for (const pugi::xpath_node& found : doc.select_nodes("//*[EventID]"))
                {
                    std::string name = found.node().attribute("Name").value();
                    // "Port" is stripped before "Data", so "ExposureEndDataPort" becomes
                    // "ExposureEnd"; a name that is only the suffix, such as "Port", is kept
                    // because its size must exceed the suffix's.
                    for (const char* suffix : {"Port", "Data"})
                    {
                        const size_t length = std::strlen(suffix);
                        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0)
                            name.resize(name.size() - length);
                    }
                    const std::string id = found.node().child_value("EventID");
                    // The EventID text is parsed as hexadecimal, so text strtoull cannot read maps
                    // to 0; a later node with the same id overwrites the earlier name.
                    names[std::strtoull(id.c_str(), nullptr, 16)] = name;
                }
                return names;
            }
        } // namespace

        GenApi::EAccessMode AravisDevice::Port::GetAccessMode() const
        {
            return m_device.IsLost() ? GenApi::NA : m_device.m_readOnly ? GenApi::RO : GenApi::RW;
        }

        void AravisDevice::Port::Check(const char* what, int64_t address, int64_t length) const
        {
            if (m_device.IsLost())
                OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, ("Camera " + m_device.m_name + " was lost: its registers cannot be " + what).c_str());
            // The length must fit the 32-bit length the Aravis memory calls take, and negative
            // values are rejected before the casts to unsigned types.
            if (address < 0 || length < 0 || uint64_t(length) > std::numeric_limits<guint32>::max())
                OSTREL_THROW(OSTREL_ERR_INVALID_ADDRESS, ("Camera " + m_device.m_name + ": no register at address " + std::to_string(address) +
                                                          " of length " + std::to_string(length))
                                                             .c_str());
        }

        void AravisDevice::Port::Read(void* pBuffer, int64_t Address, int64_t Length)
        {
            Check("read", Address, Length);
            GError* error = nullptr;
            if (!arv_device_read_memory(m_device.m_device, guint64(Address), guint32(Length), pBuffer, &error))
                OSTREL_THROW(OSTREL_ERR_IO, ("Camera " + m_device.m_name + ": reading " + std::to_string(Length) + " bytes at 0x" +
                                             Hex(Address) +
                                             " failed: " + ErrorText(error))
                                                .c_str());
        }

        void AravisDevice::Port::Write(const void* pBuffer, int64_t Address, int64_t Length)
        {
            Check("written", Address, Length);
            // Check runs first, so a lost read-only camera reports the loss rather than the
            // read-only access.
            if (m_device.m_readOnly)
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("Camera " + m_device.m_name +
                                                        " is open read-only (GevCCP OpenAccess): its registers are not written; DeInit(), "
                                                        "set GevCCP to ControlAccess and Init() again to change it")
                                                           .c_str());
            GError* error = nullptr;
            if (!arv_device_write_memory(m_device.m_device, guint64(Address), guint32(Length), const_cast<void*>(pBuffer), &error))
                OSTREL_THROW(OSTREL_ERR_IO, ("Camera " + m_device.m_name + ": writing " + std::to_string(Length) + " bytes at 0x" +
                                             Hex(Address) +
                                             " failed: " + ErrorText(error))
                                                .c_str());
        }

        AravisDevice::AravisDevice(ArvDevice* device, bool gev, bool readOnly, std::string name, uint32_t hostAddress, std::function<void()> onLost,
                                   std::function<void()> onClose)
            : m_device(device), m_gev(gev), m_readOnly(readOnly), m_name(std::move(name)), m_onLost(std::move(onLost)), m_onClose(std::move(onClose)), m_port(*this)
        {
            // The stream takes its own reference to the device, so it can outlive this object's
            // reference during teardown.
            m_stream.reset(new AravisStream(m_device, m_gev, m_name, m_readOnly));
            // The handler gets this as user data; the destructor disconnects it before the object
            // goes away.
            m_lostSignal = g_signal_connect(m_device, "control-lost", G_CALLBACK(+[](ArvDevice*, gpointer self) {
                                                static_cast<AravisDevice*>(self)->Lose();
                                            }),
                                            this);
            // A read-only program leaves the message channel to the one in control.
            if (!m_gev || m_readOnly)
                return;
            // The device's events come to a socket of ours on the interface it talks to; a device
            // without a message channel refuses the registers and sends no events.
            GSocketAddress* deviceSocket = arv_gv_device_get_device_address(ARV_GV_DEVICE(m_device));
            GInetAddress* deviceInet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(deviceSocket));
            uint32_t deviceAddress = 0;
            gchar* deviceText = g_inet_address_to_string(deviceInet);
            ParseIPv4(deviceText, deviceAddress);
            g_free(deviceText);
            try
            {
                // The channel is created before any register is written, because its local port is
                // what the device must be given.
                std::unique_ptr<GevEventChannel> events(new GevEventChannel(
                    hostAddress, deviceAddress, [this](uint64_t id, uint64_t, const uint8_t* data, size_t size) { OnEvent(id, data, size); }));
                // && short-circuits: the destination is written only if the port was accepted. If
                // either write is refused, events stays local and the channel is destroyed at the
                // end of the block.
                const bool accepted = arv_device_write_register(m_device, Gvcp::kRegMessageChannelPort, events->Port(), nullptr) &&
                                      arv_device_write_register(m_device, Gvcp::kRegMessageChannelDestination, hostAddress, nullptr);
                if (accepted)
                {
                    // The timeout and retry writes are not checked; events work with the device's
                    // own values if either is refused.
                    arv_device_write_register(m_device, Gvcp::kRegMessageChannelTransmissionTimeout, kEventTransmissionTimeoutMs, nullptr);
                    arv_device_write_register(m_device, Gvcp::kRegMessageChannelRetryCount, kEventRetries, nullptr);
                    m_events = std::move(events);
                }
            }
            catch (const Exception&)
            {
                // Without a socket for events the camera still works, without events.
            }
        }

        AravisDevice::~AravisDevice()
        {
            // The stream is stopped first, so its receiving thread no longer uses the device while
            // the rest is torn down.
            m_stream->Stop();
            // The message channel port is cleared only when events were set up and the device
            // still answers; a lost device is left alone.
            if (m_events && !m_lost)
                arv_device_write_register(m_device, Gvcp::kRegMessageChannelPort, 0, nullptr);
            m_events.reset();
            m_stream.reset();
            // Disconnected before the wait below, so a report still in progress is the last call
            // into Lose on this object.
            g_signal_handler_disconnect(m_device, m_lostSignal);
            // Aravis reports a loss from its heartbeat thread, holding a reference to the device
            // while it does (our handler runs inside). Were that the last reference, the device
            // would end on that thread and wait for the thread to end: so the report is waited
            // for, and the last reference is ours.
            for (int waited = 0; g_atomic_int_get(&G_OBJECT(m_device)->ref_count) > 1 && waited < kLossReportWaitMs; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The last reference: Aravis closes the control channel (giving up control) and ends
            // its heartbeat, so no loss is reported any more.
            g_object_unref(m_device);
            // onClose runs last, after the device reference is gone.
            if (m_onClose)
                m_onClose();
        }

        std::string AravisDevice::Description()
        {
            std::lock_guard<std::mutex> lock(m_descriptionMutex);
            // An empty cache means not read yet, so a failed read is tried again on the next call.
            if (!m_description.empty())
                return m_description;
            if (m_gev)
            {
                // One byte more than the URL register and zero-filled, so the text stays
                // terminated even when the device fills all kUrlLength bytes.
                char url[Gvcp::kUrlLength + 1] = {};
                // Read through m_port, so a lost camera or an out-of-range register throws here
                // with the camera's name.
                m_port.Read(url, Gvcp::kRegFirstUrl, Gvcp::kUrlLength);
                m_description = ReadDeviceDescription(ParseDeviceDescriptionUrl(url), [this](uint64_t address, void* buffer, size_t length) {
                    m_port.Read(buffer, int64_t(address), int64_t(length));
                });
            }
            else
            {
                // A USB3 Vision device lists its descriptions in a manifest; Aravis reads it and
                // hands the SDK the XML, which our engine loads.
                size_t size = 0;
                const char* xml = arv_device_get_genicam_xml(m_device, &size);
                if (xml == nullptr || size == 0)
                    OSTREL_THROW(OSTREL_ERR_IO, ("Camera " + m_name + " gave no GenICam description").c_str());
                // strnlen stops at the first NUL within size, so a terminator that Aravis counts
                // is not copied into the description.
                m_description.assign(xml, strnlen(xml, size));
            }
            return m_description;
        }

        IDataStream& AravisDevice::Stream(unsigned int index)
        {
            // Only index 0 exists, matching NumStreams.
            if (index != 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("Camera " + m_name + " has one stream; there is no stream " + std::to_string(index)).c_str());
            return *m_stream;
        }

        void AravisDevice::SetListener(IDeviceListener* listener)
        {
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            m_listener = listener;
        }

        unsigned int AravisDevice::DiscoverMaxPacketSize()
        {
            // The checks run in order: transport first, then loss, then read-only access, so a
            // lost read-only GigE camera reports the loss.
            if (!m_gev)
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("DiscoverMaxPacketSize: camera " + m_name + " is no GigE Vision camera").c_str());
            if (m_lost)
                OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, ("DiscoverMaxPacketSize: camera " + m_name + " was lost").c_str());
            if (m_readOnly)
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("DiscoverMaxPacketSize: camera " + m_name +
                                                        " is open read-only (GevCCP OpenAccess); the packet size is set by the program in control")
                                                           .c_str());
            GError* error = nullptr;
            const guint size = arv_gv_device_auto_packet_size(ARV_GV_DEVICE(m_device), &error);
            // Either an error or a zero size fails; with a zero size and no error, ErrorText gives
            // "no answer".
            if (error != nullptr || size == 0)
                OSTREL_THROW(OSTREL_ERR_IO, ("DiscoverMaxPacketSize: camera " + m_name + ": " + ErrorText(error)).c_str());
            return size;
        }

        void AravisDevice::OnEvent(uint64_t eventId, const void* data, size_t size)
        {
            std::string name;
            {
                std::lock_guard<std::mutex> lock(m_descriptionMutex);
                // The names are built on the first event after Description has filled the cache;
                // an event before that finds the map empty and tries again next time.
                if (m_eventNames.empty() && !m_description.empty())
                    m_eventNames = EventNames(m_description);
                auto found = m_eventNames.find(eventId);
                if (found != m_eventNames.end())
                    name = found->second;
            }
            if (name.empty())
            {
                char text[24];
                // An id not in the description is named by its hexadecimal value, padded to four
                // digits, e.g. 0x12 gives "Event0x0012".
                std::snprintf(text, sizeof(text), "Event0x%04llX", (unsigned long long)eventId);
                name = text;
            }
            // The listener is called under m_listenerMutex, so SetListener waits for a callback in
            // progress to return before a listener can be replaced.
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            if (m_listener != nullptr)
                m_listener->OnDeviceEvent(eventId, name, data, size);
        }

        void AravisDevice::Lose()
        {
            // exchange makes the report happen once even if Aravis signals again; the listener
            // hears before onLost runs.
            if (m_lost.exchange(true))
                return;
            {
                std::lock_guard<std::mutex> lock(m_listenerMutex);
                if (m_listener != nullptr)
                    m_listener->OnDeviceLost();
            }
            if (m_onLost)
                m_onLost();
        }
    } // namespace Transport
} // namespace Ostrel
