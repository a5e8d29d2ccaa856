/*
 * Lists and opens real cameras: GigE Vision cameras on each host interface the selection allows,
 * and USB3 Vision cameras on one USB interface, both through Aravis. Each listing records every
 * camera it finds in a table shared with open devices, keyed by device id. Open, OpenReadOnly and
 * ForceIP only look cameras up in that table, so a camera must have been listed by Devices first.
 * Opened devices get callbacks that hold the table only weakly: on loss they mark the camera lost
 * and tell the listener, and on close they mark it closed. The next listing leaves a lost camera
 * out once.
 */
#include "transport/gev/GevProducer.h"

#include <arv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "OstrelException.h"
#include "OstrelVersion.h"
#include "transport/gev/AravisDevice.h"

namespace Ostrel
{
    namespace Transport
    {
        // Namespace-scope definitions of the in-class constexpr members. Before C++17 they are
        // required wherever the members are odr-used; from C++17 on they are redundant but
        // allowed.
        constexpr const char* GevProducer::kDevicesVariable;
        constexpr const char* GevProducer::kUsbInterfaceId;

        namespace
        {
            // Aravis's USB3 Vision interface is one object for the process; its device list is
            // updated and read under this lock.
            std::mutex g_usbMutex;

            // Prints the low 48 bits as 12 upper-case hex digits, zero-padded: 0x0011223344AB
            // gives "0011223344AB". Any bits above 48 are masked off first, and 24 bytes leave
            // ample room for 12 digits and the terminator.
            std::string Hex12(uint64_t mac)
            {
                char text[24];
                std::snprintf(text, sizeof(text), "%012llX", (unsigned long long)(mac & 0xFFFFFFFFFFFFull));
                return text;
            }

            std::string DeviceIdOf(const Gvcp::DeviceIdentity& identity)
            {
                return "GEV-" + (identity.mac != 0 ? Hex12(identity.mac) : identity.serialNumber + "@" + FormatIPv4(identity.ipAddress));
            }

            bool SameSubnet(uint32_t a, uint32_t b, uint32_t mask)
            {
                return (a & mask) == (b & mask);
            }

            struct GInetAddressDeleter
            {
                void operator()(GInetAddress* address) const { g_object_unref(address); }
            };
            // The host-order address goes through its dotted text into a GLib address object,
            // which the deleter unrefs when the pointer goes out of scope.
            std::unique_ptr<GInetAddress, GInetAddressDeleter> InetAddress(uint32_t address)
            {
                return std::unique_ptr<GInetAddress, GInetAddressDeleter>(g_inet_address_new_from_string(FormatIPv4(address).c_str()));
            }
        } // namespace

        // Producer state that open devices' callbacks also reach. The producer owns it through a
        // shared_ptr and devices hold a weak_ptr, so callbacks that run after the producer is gone
        // find nothing and do nothing.
        struct GevProducer::Shared
        {
            // One found camera: identity is filled only for GigE Vision cameras and usbId only for
            // USB3 Vision ones, and info.type tells which applies.
            struct Known
            {
                DeviceInfo info;
                Gvcp::DeviceIdentity identity; // GigE Vision devices
                std::string usbId;             // USB3 Vision devices: Aravis's identifier
            };

            // Guards known, open and lost; the listener has its own mutex, so a loss callback can
            // update the sets and call the listener under separate locks.
            std::mutex mutex;
            // Inserted or overwritten by every listing. A camera found on a second interface takes
            // that interface's identity, and opening and ForceIP use the last one recorded.
            std::map<std::string, Known> known;   // by device id, as last found
            // Filled by OpenAs once a device is made and emptied by that device's close callback.
            // While an id is here, a second open and ForceIP are refused.
            std::set<std::string> open;           // open in this process
            // Filled by a device's loss callback. Devices removes an id from here the first time a
            // listing contains it, and drops the camera from that listing.
            std::set<std::string> lost;           // lost while open, not yet reported missing
            std::mutex listenerMutex;
            IProducerListener* listener = nullptr;
        };

        // Both settings are taken as given and fixed for the producer's life. Only the host's
        // interfaces are enumerated anew on each call.
        GevProducer::GevProducer(InterfaceSelection selection, std::vector<uint32_t> deviceAddresses)
            : m_selection(std::move(selection)), m_deviceAddresses(std::move(deviceAddresses)), m_shared(std::make_shared<Shared>())
        {
        }

        GevProducer::~GevProducer() = default;

        std::vector<uint32_t> GevProducer::ParseDeviceAddresses(const char* value)
        {
            std::vector<uint32_t> addresses;
            if (value == nullptr)
                return addresses;
            const std::string text = value;
            size_t start = 0;
            // Using <= lets the text after the last comma be read as an entry. After "a," the
            // trailing empty entry is skipped, start reaches size()+1 and the loop ends.
            while (start <= text.size())
            {
                // find returns npos when no comma remains; clamping it to size() makes substr take
                // the rest of the text.
                const size_t comma = std::min(text.find(',', start), text.size());
                std::string entry = text.substr(start, comma - start);
                start = comma + 1;
                // An all-blank entry has no non-blank character, so this clears it, and the next
                // erase then erases from 0, leaving it empty for the skip below.
                entry.erase(0, entry.find_first_not_of(" \t"));
                entry.erase(entry.find_last_not_of(" \t") + 1);
                if (entry.empty())
                    continue;
                uint32_t address = 0;
                if (!ParseIPv4(entry, address))
                    OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (std::string(kDevicesVariable) + "='" + text + "': '" + entry +
                                                                "' is no IPv4 address; give the cameras' addresses separated by commas")
                                                                   .c_str());
                addresses.push_back(address);
            }
            return addresses;
        }

        // Parses both settings only so that a malformed value throws here; the results are
        // discarded, and otherwise the producer is always enabled.
        bool GevProducer::Enabled()
        {
            InterfaceSelectionFromEnvironment();
            ParseDeviceAddresses(std::getenv(kDevicesVariable));
            return true;
        }

        // Reads both variables once. Later changes to them reach only producers created
        // afterwards.
        std::unique_ptr<IProducer> GevProducer::CreateFromEnvironment()
        {
            return std::unique_ptr<IProducer>(
                new GevProducer(InterfaceSelectionFromEnvironment(), ParseDeviceAddresses(std::getenv(kDevicesVariable))));
        }

        // "GEV-eth0" for eth0. Devices and SendActionCommand match these ids against interfaces
        // enumerated at the time of the call.
        std::string GevProducer::InterfaceIdOf(const HostInterface& iface)
        {
            return "GEV-" + iface.name;
        }

        ProducerInfo GevProducer::Info() const
        {
            ProducerInfo info;
            info.id = "OstrelGEV";
            info.vendorName = "Ostrel";
            // The model name carries the Aravis version loaded at run time, read through Aravis's
            // version calls.
            info.modelName = "Ostrel GigE Vision and USB3 Vision Transport Layer (Aravis " + std::to_string(arv_get_major_version()) + "." +
                             std::to_string(arv_get_minor_version()) + "." + std::to_string(arv_get_micro_version()) + ")";
            info.version = std::to_string(KORDO_OSTREL_VERSION_MAJOR) + "." + std::to_string(KORDO_OSTREL_VERSION_MINOR) + "." +
                           std::to_string(KORDO_OSTREL_VERSION_TYPE) + "." + std::to_string(KORDO_OSTREL_VERSION_BUILD);
            info.displayName = "Ostrel GigE Vision and USB3 Vision cameras";
            info.type = TLType_Mixed;
            return info;
        }

        std::vector<HostInterface> GevProducer::AllowedInterfaces() const
        {
            return SelectInterfaces(HostInterfaces(), m_selection);
        }

        // Lists one entry per allowed host interface and then the USB interface. The USB interface
        // is listed even when the selection allows no network interface.
        std::vector<InterfaceInfo> GevProducer::Interfaces()
        {
            std::vector<InterfaceInfo> interfaces;
            for (const HostInterface& iface : AllowedInterfaces())
            {
                InterfaceInfo info;
                info.id = InterfaceIdOf(iface);
                info.displayName = "GigE Vision on " + iface.name + " (" + FormatIPv4(iface.address) + ")";
                info.type = InterfaceType_GigEVision;
                info.macAddress = iface.mac;
                info.ipAddress = iface.address;
                info.subnetMask = iface.netmask;
                info.mtu = iface.mtu;
                interfaces.push_back(info);
            }
            InterfaceInfo usb;
            usb.id = kUsbInterfaceId;
            usb.displayName = "USB3 Vision";
            usb.type = InterfaceType_USB3Vision;
            interfaces.push_back(usb);
            return interfaces;
        }

        std::vector<DeviceInfo> GevProducer::Devices(const std::string& interfaceId)
        {
            std::vector<DeviceInfo> devices;
            if (interfaceId == kUsbInterfaceId)
                devices = UsbDevices();
            else
            {
                const std::vector<HostInterface> allowed = AllowedInterfaces();
                // The interface is looked up among those enumerated and allowed now, so an id from
                // an earlier listing can find nothing.
                auto iface = std::find_if(allowed.begin(), allowed.end(), [&](const HostInterface& i) { return InterfaceIdOf(i) == interfaceId; });
                if (iface == allowed.end())
                    return devices; // gone, or not allowed (any more)
                devices = GevDevices(*iface);
            }
            // A device lost while open is reported missing once, so that the system drops its
            // record and finds it anew when it comes back.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            // The predicate erases from lost as it tests, so each lost camera is left out of
            // exactly one listing and returns in the next. A lost id that is absent from this
            // listing stays in lost until a listing contains it.
            devices.erase(std::remove_if(devices.begin(), devices.end(),
                                         [this](const DeviceInfo& d) { return m_shared->lost.erase(d.id) != 0; }),
                          devices.end());
            // A camera this process has open is reported as opened read-write, also when it was
            // opened read-only.
            for (DeviceInfo& device : devices)
                if (m_shared->open.count(device.id) != 0)
                    device.accessStatus = DeviceAccessStatus_OpenReadWrite;
            return devices;
        }

        std::vector<DeviceInfo> GevProducer::GevDevices(const HostInterface& iface)
        {
            std::vector<Gvcp::DeviceIdentity> found;
            // Unset, the one interface is searched by discovery. Set, each listed address is asked
            // directly, but only when Gvcp::InterfaceFor finds this interface for it, so an
            // address belonging to another interface is not asked from here.
            if (m_deviceAddresses.empty())
                found = Gvcp::Discover({iface});
            else
                for (uint32_t address : m_deviceAddresses)
                {
                    Gvcp::DeviceIdentity identity;
                    if (Gvcp::InterfaceFor({iface}, address) != nullptr && Gvcp::DiscoverAt({iface}, address, identity))
                        found.push_back(identity);
                }
            std::vector<DeviceInfo> devices;
            // Held while the table is updated. Discovery above has already finished, so network
            // waits do not hold the lock.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            for (const Gvcp::DeviceIdentity& identity : found)
            {
                DeviceInfo info;
                info.id = DeviceIdOf(identity);
                info.interfaceId = InterfaceIdOf(iface);
                info.serialNumber = identity.serialNumber;
                info.vendorName = identity.vendorName;
                info.modelName = identity.modelName;
                info.version = identity.deviceVersion;
                info.userId = identity.userName;
                info.displayName = identity.vendorName + " " + identity.modelName + " (" + identity.serialNumber + ")";
                info.type = DeviceType_GigEVision;
                info.streamType = StreamType_GigEVision;
                info.gevMacAddress = identity.mac;
                info.gevIPAddress = identity.ipAddress;
                info.gevSubnetMask = identity.subnetMask;
                info.gevGateway = identity.gateway;
                // A device outside the interface's subnet cannot be reached without routing
                // through another network; it is listed, and opening it says what to do.
                if (!SameSubnet(identity.ipAddress, iface.address, iface.netmask))
                    info.accessStatus = DeviceAccessStatus_NoAccess;
                // operator[] creates the entry on first sight and otherwise replaces it, so the
                // table always holds the latest identity and interface.
                Shared::Known& known = m_shared->known[info.id];
                known.info = info;
                known.identity = identity;
                devices.push_back(info);
            }
            return devices;
        }

        // Reads Aravis's device list under the USB lock, then records it under the table lock. The
        // two locks are never held together.
        std::vector<DeviceInfo> GevProducer::UsbDevices()
        {
            std::vector<DeviceInfo> devices;
            std::vector<std::pair<DeviceInfo, std::string> > found;
            {
                std::lock_guard<std::mutex> usb(g_usbMutex);
                ArvInterface* iface = arv_uv_interface_get_instance();
                arv_interface_update_device_list(iface);
                const unsigned count = arv_interface_get_n_devices(iface);
                for (unsigned i = 0; i < count; ++i)
                {
                    // Aravis can return null for a field it lacks; that becomes an empty string.
                    auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
                    DeviceInfo info;
                    const std::string usbId = text(arv_interface_get_device_id(iface, i));
                    // Prefixed so that a USB id cannot equal a GigE Vision id or an interface id.
                    info.id = "U3V-" + usbId;
                    info.interfaceId = kUsbInterfaceId;
                    info.serialNumber = text(arv_interface_get_device_serial_nbr(iface, i));
                    info.vendorName = text(arv_interface_get_device_vendor(iface, i));
                    info.modelName = text(arv_interface_get_device_model(iface, i));
                    info.displayName = info.vendorName + " " + info.modelName + " (" + info.serialNumber + ")";
                    info.type = DeviceType_USB3Vision;
                    info.streamType = StreamType_USB3Vision;
                    found.emplace_back(info, usbId);
                }
            }
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            for (const auto& entry : found)
            {
                Shared::Known& known = m_shared->known[entry.first.id];
                known.info = entry.first;
                known.usbId = entry.second;
                devices.push_back(entry.first);
            }
            return devices;
        }

        // Answers from the last listing instead of searching again. A camera never recorded keeps
        // the caller's info.
        DeviceInfo GevProducer::CurrentInfo(const DeviceInfo& known)
        {
            // A search of the network takes long; the last one tells.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            auto found = m_shared->known.find(known.id);
            return found != m_shared->known.end() ? found->second.info : known;
        }

        std::unique_ptr<IDevice> GevProducer::Open(const std::string& deviceId)
        {
            return OpenAs(deviceId, false);
        }

        std::unique_ptr<IDevice> GevProducer::OpenReadOnly(const std::string& deviceId)
        {
            return OpenAs(deviceId, true);
        }

        std::unique_ptr<IDevice> GevProducer::OpenAs(const std::string& deviceId, bool readOnly)
        {
            // The entry is copied under the lock and the lock is released before opening, because
            // opening talks to the camera and can take long.
            Shared::Known known;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                auto found = m_shared->known.find(deviceId);
                if (found == m_shared->known.end())
                    OSTREL_THROW(OSTREL_ERR_INVALID_CAMERA, ("There is no camera " + deviceId + " (any more); update the camera list").c_str());
                if (m_shared->open.count(deviceId) != 0)
                    OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("Camera " + deviceId + " is open already in this process").c_str());
                known = found->second;
            }
            // A USB device has one host: there is nobody to share it with.
            if (readOnly && known.info.type == DeviceType_USB3Vision)
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("USB3 Vision camera " + known.info.serialNumber +
                                                        " opens with control only; set GevCCP back to ControlAccess")
                                                           .c_str());
            std::unique_ptr<IDevice> device =
                known.info.type == DeviceType_USB3Vision ? OpenUsb(known.info) : OpenGev(known.identity, known.info, readOnly);
            // Reached only when opening succeeded; a throw above leaves the camera unmarked.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->open.insert(deviceId);
            return device;
        }

        std::unique_ptr<IDevice> GevProducer::OpenGev(const Gvcp::DeviceIdentity& identity, const DeviceInfo& info, bool readOnly)
        {
            // The interface recorded when the camera was found, with the address and mask it had
            // then.
            const HostInterface& iface = identity.hostInterface;
            const std::string name = info.modelName + " " + info.serialNumber;
            // Only a device on the interface's own subnet is talked to: anything else would be
            // routed out through another network.
            const std::vector<HostInterface> allowed = AllowedInterfaces();
            // Checked by name against interfaces enumerated now, so a camera found earlier is
            // refused once its interface is down or no longer allowed.
            const bool stillAllowed = std::any_of(allowed.begin(), allowed.end(), [&](const HostInterface& i) { return i.name == iface.name; });
            if (!stillAllowed)
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("Camera " + name + " was found on interface " + iface.name + ", which " +
                                                        kGevInterfacesVariable + " does not allow (any more)")
                                                           .c_str());
            if (!SameSubnet(identity.ipAddress, iface.address, iface.netmask))
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED,
                             ("Camera " + name + " has the address " + FormatIPv4(identity.ipAddress) + ", outside the subnet of interface " +
                              iface.name + " (" + FormatIPv4(iface.address) + "/" + FormatIPv4(iface.netmask) +
                              "); give it an address in that subnet with ForceIP() or the camera's own tool")
                                 .c_str());
            GError* error = nullptr;
            // The two temporaries live until the end of this statement, so both address objects
            // stay valid for the whole call.
            ArvDevice* device = arv_gv_device_new(InetAddress(iface.address).get(), InetAddress(identity.ipAddress).get(), &error);
            if (device == nullptr)
            {
                // The message is copied before g_clear_error frees the error and sets it back to
                // null.
                const std::string why = error != nullptr ? error->message : "no answer";
                g_clear_error(&error);
                OSTREL_THROW(OSTREL_ERR_IO, ("Cannot open camera " + name + " at " + FormatIPv4(identity.ipAddress) + ": " + why).c_str());
            }
            // Aravis takes control when it can. Read-only, a program gives back the control it
            // got, so that another may take it; with control, it needs to have got it.
            if (readOnly)
            {
                // Passing nullptr for the error argument discards any failure to give up control.
                if (arv_gv_device_is_controller(ARV_GV_DEVICE(device)))
                    arv_gv_device_leave_control(ARV_GV_DEVICE(device), nullptr);
            }
            else if (!arv_gv_device_is_controller(ARV_GV_DEVICE(device)))
            {
                // The device is released before throwing, since nothing else holds it.
                g_object_unref(device);
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED,
                             ("Camera " + name + " at " + FormatIPv4(identity.ipAddress) +
                              " is controlled by another application (another program, or another computer, has it open); close it there "
                              "first, or open it read-only (TLDevice GevCCP OpenAccess before Init())")
                                 .c_str());
            }
            // The interface address is passed as the host address of the new device.
            return MakeDevice(device, true, readOnly, name, iface.address, info);
        }

        std::unique_ptr<IDevice> GevProducer::OpenUsb(const DeviceInfo& info)
        {
            std::string usbId;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                // The Aravis identifier stored by UsbDevices, looked up under the table lock.
                usbId = m_shared->known[info.id].usbId;
            }
            GError* error = nullptr;
            ArvDevice* device;
            {
                std::lock_guard<std::mutex> usb(g_usbMutex);
                // Opened under the USB lock, like every other use of the process-wide USB
                // interface.
                device = arv_interface_open_device(arv_uv_interface_get_instance(), usbId.c_str(), &error);
            }
            const std::string name = info.modelName + " " + info.serialNumber;
            if (device == nullptr)
            {
                const std::string why = error != nullptr ? error->message : "no answer";
                g_clear_error(&error);
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("Cannot open USB3 Vision camera " + name + ": " + why +
                                                        " (is it open in another program, and may this user open USB devices?)")
                                                           .c_str());
            }
            // A USB device is not a GigE Vision device, cannot be read-only and has no host IPv4
            // address, hence false, false and 0.
            return MakeDevice(device, false, false, name, 0, info);
        }

        std::unique_ptr<IDevice> GevProducer::MakeDevice(ArvDevice* device, bool gev, bool readOnly, const std::string& name, uint32_t hostAddress,
                                                         const DeviceInfo& info)
        {
            // The callbacks capture a weak pointer and copies of the ids, so they keep no producer
            // state alive and hold no reference to the DeviceInfo argument.
            std::weak_ptr<Shared> shared = m_shared;
            const std::string deviceId = info.id, interfaceId = info.interfaceId;
            auto onLost = [shared, deviceId, interfaceId] {
                std::shared_ptr<Shared> s = shared.lock();
                if (!s)
                    return;
                {
                    // The table lock is released before the listener is called, so a listener that
                    // lists devices again does not wait on it.
                    std::lock_guard<std::mutex> lock(s->mutex);
                    s->lost.insert(deviceId);
                }
                std::lock_guard<std::mutex> lock(s->listenerMutex);
                if (s->listener != nullptr)
                    s->listener->OnDeviceRemoval(interfaceId, deviceId);
            };
            auto onClose = [shared, deviceId] {
                if (std::shared_ptr<Shared> s = shared.lock())
                {
                    std::lock_guard<std::mutex> lock(s->mutex);
                    s->open.erase(deviceId);
                }
            };
            return std::unique_ptr<IDevice>(new AravisDevice(device, gev, readOnly, name, hostAddress, onLost, onClose));
        }

        // Null clears the listener. The lock keeps a loss callback from using a listener that is
        // being replaced.
        void GevProducer::SetListener(IProducerListener* listener)
        {
            std::lock_guard<std::mutex> lock(m_shared->listenerMutex);
            m_shared->listener = listener;
        }

        std::vector<ActionCommandAnswer> GevProducer::SendActionCommand(const std::string& interfaceId, uint32_t deviceKey, uint32_t groupKey,
                                                                        uint32_t groupMask, uint64_t actionTime, bool ackRequired)
        {
            // An empty interface id sends on every allowed interface; otherwise only the matching
            // one is used, and an unknown id leaves no targets.
            std::vector<HostInterface> targets;
            for (const HostInterface& iface : AllowedInterfaces())
                if (interfaceId.empty() || InterfaceIdOf(iface) == interfaceId)
                    targets.push_back(iface);
            std::vector<Gvcp::ActionAnswer> answers;
            if (m_deviceAddresses.empty())
                answers = Gvcp::SendAction(targets, deviceKey, groupKey, groupMask, actionTime, ackRequired);
            else
                // Cameras named by address get the command each at their own address, never a broadcast.
                for (uint32_t address : m_deviceAddresses)
                    if (const HostInterface* iface = Gvcp::InterfaceFor(targets, address))
                        for (const Gvcp::ActionAnswer& answer :
                             Gvcp::SendActionTo(*iface, address, deviceKey, groupKey, groupMask, actionTime, ackRequired))
                            answers.push_back(answer);
            std::vector<ActionCommandAnswer> result;
            // Answers are returned in the order they came back, first by address and then by
            // arrival.
            for (const Gvcp::ActionAnswer& answer : answers)
                result.push_back(ActionCommandAnswer{answer.deviceAddress, answer.status});
            return result;
        }

        void GevProducer::ForceIP(const std::string& deviceId, uint32_t address, uint32_t subnetMask, uint32_t gateway)
        {
            Shared::Known known;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                auto found = m_shared->known.find(deviceId);
                // Only a GigE Vision camera that is recorded and not open may be given an address.
                // The camera must have been listed before, since its MAC and interface come from
                // the table.
                if (found == m_shared->known.end() || found->second.info.type != DeviceType_GigEVision)
                    OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("ForceIP: " + deviceId + " is no GigE Vision camera found on this host").c_str());
                if (m_shared->open.count(deviceId) != 0)
                    OSTREL_THROW(OSTREL_ERR_BUSY, ("ForceIP: camera " + deviceId + " is open; call DeInit() first").c_str());
                known = found->second;
            }
            // Zero is refused for the address and the mask. The gateway may be zero.
            if (address == 0 || subnetMask == 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "ForceIP: give an address and a subnet mask (GevDeviceForceIPAddress, GevDeviceForceSubnetMask)");
            const HostInterface& iface = known.identity.hostInterface;
            // The new address must lie on the interface's subnet, or the camera stays out of reach.
            if (!SameSubnet(address, iface.address, iface.netmask))
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, ("ForceIP: " + FormatIPv4(address) + " lies outside the subnet of interface " +
                                                            iface.name + " (" + FormatIPv4(iface.address) + "/" + FormatIPv4(iface.netmask) + ")")
                                                               .c_str());
            // Sent on the interface where the camera was last found, addressed by its MAC, since
            // its current IP address may be unreachable.
            Gvcp::ForceIp(iface, known.identity.mac, address, subnetMask, gateway);
        }
    } // namespace Transport
} // namespace Ostrel
