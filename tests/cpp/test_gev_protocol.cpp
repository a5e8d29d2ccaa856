// The GigE Vision pieces the SDK does itself: which interfaces the setting allows and where
// one-to-many messages go on them, the control protocol's messages, where a description is
// read from, and the message channel that receives device events. All on loopback only.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "test_zip_support.h"
#include "transport/gev/DeviceDescriptionUrl.h"
#include "transport/gev/GevEventChannel.h"
#include "transport/gev/GevNetwork.h"
#include "transport/gev/GevProducer.h"
#include "transport/gev/Gvcp.h"

using namespace Ostrel;
using namespace Ostrel::Transport;
using ostrel_test::ExpectOstrelException;

namespace
{
    constexpr uint32_t kLoopback = 0x7F000001;

    // Builds a host interface from dotted text; the results of ParseIPv4 are not checked, so the
    // addresses given here must be well formed, and a null broadcast leaves that field as
    // HostInterface starts it.
    HostInterface Interface(const char* name, const char* address, const char* netmask, const char* broadcast, bool loopback)
    {
        HostInterface iface;
        iface.name = name;
        ParseIPv4(address, iface.address);
        ParseIPv4(netmask, iface.netmask);
        if (broadcast != nullptr)
            ParseIPv4(broadcast, iface.broadcast);
        iface.loopback = loopback;
        return iface;
    }

    // A host with loopback and two networks.
    const std::vector<HostInterface> kHost = {
        Interface("lo", "127.0.0.1", "255.0.0.0", nullptr, true),
        Interface("eth0", "192.168.10.5", "255.255.255.0", "192.168.10.255", false),
        Interface("eth1", "10.1.0.7", "255.255.0.0", "10.1.255.255", false),
    };

    // Keeps the interfaces' order, so the comparisons below also check the order SelectInterfaces
    // returns.
    std::vector<std::string> Names(const std::vector<HostInterface>& interfaces)
    {
        std::vector<std::string> names;
        for (const HostInterface& iface : interfaces)
            names.push_back(iface.name);
        return names;
    }

    struct SelectionCase
    {
        // Text of the setting, or null for a setting that is not present at all.
        const char* value; // null: unset
        // Interface names expected, in kHost's order.
        std::vector<std::string> selected;
    };

    class InterfaceSetting : public testing::TestWithParam<SelectionCase>
    {
    };

    TEST_P(InterfaceSetting, SelectsTheListedInterfacesOnly)
    {
        // Parses the setting, filters kHost with it and compares the names of what is left.
        EXPECT_EQ(Names(SelectInterfaces(kHost, ParseInterfaceSelection(GetParam().value))), GetParam().selected);
    }

    // Unset allows every interface while an empty string allows none; names and addresses may be
    // mixed, padded with spaces or separated by empty items; the result follows kHost's order ("
    // eth1 , lo " gives lo, eth1); an unknown name or an address on no interface matches nothing
    // without an error.
    INSTANTIATE_TEST_SUITE_P(
        Values, InterfaceSetting,
        testing::Values(SelectionCase{nullptr, {"lo", "eth0", "eth1"}}, SelectionCase{"", {}}, SelectionCase{"lo", {"lo"}},
                        SelectionCase{" eth1 , lo ", {"lo", "eth1"}}, SelectionCase{"192.168.10.5", {"eth0"}},
                        SelectionCase{"lo,,10.1.0.7", {"lo", "eth1"}}, SelectionCase{"wlan9", {}},
                        SelectionCase{"192.168.10.99", {}}),
        [](const testing::TestParamInfo<SelectionCase>& info) { return "value" + std::to_string(info.index); });

    TEST(InterfaceSetting, RefusesWhatIsNeitherANameNorAnAddress)
    {
        // An address with three parts, a semicolon, an octet above 255 and a long name are each
        // refused, and the message must name the variable so a user can find the setting.
        for (const char* value : {"1.2.3", "eth0;reboot", "lo,300.1.1.1", "a-very-long-interface-name"})
        {
            const Exception e = ExpectOstrelException([value] { ParseInterfaceSelection(value); }, value);
            EXPECT_EQ(e.GetError(), OSTREL_ERR_INVALID_PARAMETER);
            EXPECT_NE(std::string(e.GetErrorMessage()).find(kGevInterfacesVariable), std::string::npos) << e.GetErrorMessage();
        }
    }

    TEST(InterfaceSetting, TheEnvironmentOfTheTestsAllowsOnlyLoopback)
    {
        // ctest and make set it; anything else here could send packets off this host.
        const std::vector<HostInterface> allowed = SelectInterfaces(HostInterfaces(), InterfaceSelectionFromEnvironment());
        ASSERT_EQ(Names(allowed), std::vector<std::string>{"lo"});
        // Loopback has no broadcast address, so its subnet destination is its own address.
        EXPECT_EQ(Gvcp::SubnetDestination(allowed[0]), kLoopback);
    }

    TEST(DeviceAddresses, NameCamerasAndRefuseAnythingElse)
    {
        // Unset gives no device addresses; items are comma-separated and may carry spaces; one
        // item that is not an address refuses the whole setting.
        EXPECT_TRUE(GevProducer::ParseDeviceAddresses(nullptr).empty());
        EXPECT_EQ(GevProducer::ParseDeviceAddresses("127.0.0.1, 192.168.10.20"), (std::vector<uint32_t>{kLoopback, 0xC0A80A14}));
        EXPECT_EQ(ExpectOstrelException([] { GevProducer::ParseDeviceAddresses("127.0.0.1,camera"); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
    }

    TEST(Destinations, OneToManyMessagesStayOnTheInterfacesSubnet)
    {
        EXPECT_EQ(Gvcp::SubnetDestination(kHost[0]), kLoopback) << "loopback has no broadcast address: its own";
        EXPECT_EQ(FormatIPv4(Gvcp::SubnetDestination(kHost[1])), "192.168.10.255");
        uint32_t address = 0;
        ParseIPv4("10.1.200.3", address);
        ASSERT_NE(Gvcp::InterfaceFor(kHost, address), nullptr);
        EXPECT_EQ(Gvcp::InterfaceFor(kHost, address)->name, "eth1");
        ParseIPv4("172.16.0.1", address);
        EXPECT_EQ(Gvcp::InterfaceFor(kHost, address), nullptr) << "no allowed interface reaches it: it is not asked";
    }

    // ---------------------------------------------------------------------------------------
    // Messages.

    std::vector<uint8_t> DiscoveryAckPayload()
    {
        // A 0xF8-byte discovery acknowledgement payload, zero-filled, with fields at the offsets
        // the parser reads: the MAC at 0x0A to 0x0F, three addresses at 0x24, 0x34 and 0x44, and
        // texts at 0x48, 0x68, 0xD8 and 0xE8.
        std::vector<uint8_t> p(0xF8, 0);
        p[0x01] = 2;                                         // version 2.0
        p[0x0A] = 0x00, p[0x0B] = 0x30;                     // MAC 00:30:53:12:34:56
        p[0x0C] = 0x53, p[0x0D] = 0x12, p[0x0E] = 0x34, p[0x0F] = 0x56;
        p[0x24] = 192, p[0x25] = 168, p[0x26] = 10, p[0x27] = 20;
        p[0x34] = 255, p[0x35] = 255, p[0x36] = 255, p[0x37] = 0;
        p[0x44] = 192, p[0x45] = 168, p[0x46] = 10, p[0x47] = 1;
        // The model name is exactly 32 characters, so it fills its field up to 0x88 with no zero
        // inside the field.
        const std::pair<size_t, std::string> texts[] = {{0x48, "Vendor"}, {0x68, "Model 32 characters long exactly"},
                                                        {0xD8, "SN0001"}, {0xE8, "left"}};
        for (const auto& text : texts)
            std::copy(text.second.begin(), text.second.end(), p.begin() + text.first);
        return p;
    }

    TEST(Messages, DiscoveryAcknowledgementGivesTheIdentity)
    {
        Gvcp::DeviceIdentity identity;
        ASSERT_TRUE(Gvcp::ParseDiscoveryAck(DiscoveryAckPayload(), identity));
        EXPECT_EQ(identity.versionMajor, 2);
        EXPECT_EQ(FormatMac(identity.mac), "00:30:53:12:34:56");
        EXPECT_EQ(FormatIPv4(identity.ipAddress), "192.168.10.20");
        EXPECT_EQ(FormatIPv4(identity.subnetMask), "255.255.255.0");
        EXPECT_EQ(FormatIPv4(identity.gateway), "192.168.10.1");
        EXPECT_EQ(identity.vendorName, "Vendor");
        EXPECT_EQ(identity.modelName, "Model 32 characters long exactly") << "a full field has no terminating zero";
        EXPECT_EQ(identity.serialNumber, "SN0001");
        EXPECT_EQ(identity.userName, "left");
        // Dropping the last byte makes the payload 0xF7 bytes, one short, and the parser must
        // refuse it rather than read past the end.
        std::vector<uint8_t> shortPayload = DiscoveryAckPayload();
        shortPayload.pop_back();
        EXPECT_FALSE(Gvcp::ParseDiscoveryAck(shortPayload, identity));
    }

    TEST(Messages, AcknowledgementsAreCheckedAgainstTheirLength)
    {
        // The expected bytes show the eight-byte header, each multi-byte field most significant
        // byte first: 0x42, the flag, the two-byte command, the payload length 4, the request id
        // 0x1234, then the payload.
        const std::vector<uint8_t> command = Gvcp::Command(Gvcp::kDiscoveryCmd, Gvcp::kFlagAckRequired, 0x1234, {1, 2, 3, 4});
        EXPECT_EQ(command, (std::vector<uint8_t>{0x42, 0x01, 0x00, 0x02, 0x00, 0x04, 0x12, 0x34, 1, 2, 3, 4}));
        Gvcp::Ack ack;
        // An acknowledgement with status 0, acknowledge code 0x0101, length 2 and id 0x1234,
        // followed by exactly two payload bytes.
        const uint8_t good[] = {0x00, 0x00, 0x01, 0x01, 0x00, 0x02, 0x12, 0x34, 0xAA, 0xBB};
        ASSERT_TRUE(Gvcp::ParseAck(good, sizeof(good), ack));
        EXPECT_EQ(ack.acknowledge, Gvcp::kActionAck);
        EXPECT_EQ(ack.ackId, 0x1234);
        EXPECT_EQ(ack.payload, (std::vector<uint8_t>{0xAA, 0xBB}));
        EXPECT_FALSE(Gvcp::ParseAck(good, 7, ack)) << "shorter than a header";
        // The header announces nine payload bytes but only one follows.
        const uint8_t overlong[] = {0x00, 0x00, 0x01, 0x01, 0x00, 0x09, 0x12, 0x34, 0xAA};
        EXPECT_FALSE(Gvcp::ParseAck(overlong, sizeof(overlong), ack)) << "announces more than it holds";
    }

    TEST(Messages, ForceIpAndActionPayloads)
    {
        // The 0x38-byte payload carries the MAC's six bytes at offset 2 and the address, mask and
        // gateway at 0x14, 0x24 and 0x34, each most significant byte first: 0xC0A80A15 becomes
        // 192, 168, 10, 21.
        const std::vector<uint8_t> force = Gvcp::ForceIpPayload(0x003053123456ull, 0xC0A80A15, 0xFFFFFF00, 0xC0A80A01);
        ASSERT_EQ(force.size(), 0x38u);
        EXPECT_EQ(std::vector<uint8_t>(force.begin() + 2, force.begin() + 8), (std::vector<uint8_t>{0x00, 0x30, 0x53, 0x12, 0x34, 0x56}));
        EXPECT_EQ(std::vector<uint8_t>(force.begin() + 0x14, force.begin() + 0x18), (std::vector<uint8_t>{192, 168, 10, 21}));
        EXPECT_EQ(std::vector<uint8_t>(force.begin() + 0x24, force.begin() + 0x28), (std::vector<uint8_t>{255, 255, 255, 0}));
        EXPECT_EQ(std::vector<uint8_t>(force.begin() + 0x34, force.begin() + 0x38), (std::vector<uint8_t>{192, 168, 10, 1}));
        // Three 32-bit fields 1, 2 and 3 make 12 bytes; unscheduled, the time argument 99 is
        // dropped, while a scheduled action appends the 64-bit time most significant byte first at
        // byte 12.
        EXPECT_EQ(Gvcp::ActionPayload(1, 2, 3, false, 99), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}))
            << "an immediate action carries no time";
        const std::vector<uint8_t> scheduled = Gvcp::ActionPayload(1, 2, 3, true, 0x0102030405060708ull);
        EXPECT_EQ(std::vector<uint8_t>(scheduled.begin() + 12, scheduled.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    // ---------------------------------------------------------------------------------------
    // Description URLs.

    struct UrlCase
    {
        std::string url;
        // Expected kind of source; address and length matter only for device memory and are 0
        // otherwise.
        DeviceDescriptionUrl::Kind kind;
        const char* fileName;
        uint64_t address;
        uint64_t length;
    };

    class DescriptionUrl : public testing::TestWithParam<UrlCase>
    {
    };

    TEST_P(DescriptionUrl, IsReadAsTheDeviceWritesIt)
    {
        const DeviceDescriptionUrl url = ParseDeviceDescriptionUrl(GetParam().url);
        EXPECT_EQ(url.kind, GetParam().kind);
        EXPECT_EQ(url.fileName, GetParam().fileName);
        EXPECT_EQ(url.address, GetParam().address);
        EXPECT_EQ(url.length, GetParam().length);
    }

    using Kind = DeviceDescriptionUrl::Kind;
    // The scheme is matched without regard to case; address and length are hexadecimal with or
    // without 0x ("10000" is 0x10000); a leading "///" and a "?SchemaVersion" query are dropped;
    // the third string is given an explicit length of 31 so the zero and the bytes after it reach
    // the parser, which must stop at the zero; file paths stay absolute and web URLs are kept
    // whole.
    INSTANTIATE_TEST_SUITE_P(
        Forms, DescriptionUrl,
        testing::Values(UrlCase{"Local:camera.xml;10000;3c2a", Kind::DeviceMemory, "camera.xml", 0x10000, 0x3c2a},
                        UrlCase{"local:///Cam_v1.zip;0x8000;0x1200?SchemaVersion=1.1.0", Kind::DeviceMemory, "Cam_v1.zip", 0x8000, 0x1200},
                        UrlCase{std::string("LOCAL:a.xml;0;10\0garbage after the zero", 31), Kind::DeviceMemory, "a.xml", 0, 0x10},
                        UrlCase{"File:///opt/vendor/cam.xml", Kind::HostFile, "/opt/vendor/cam.xml", 0, 0},
                        UrlCase{"file:/tmp/c.zip?SchemaVersion=1.0.0", Kind::HostFile, "/tmp/c.zip", 0, 0},
                        UrlCase{"http://vendor.example/cam.xml", Kind::Web, "http://vendor.example/cam.xml", 0, 0}),
        [](const testing::TestParamInfo<UrlCase>& info) { return "url" + std::to_string(info.index); });

    TEST(DescriptionUrl, MalformedOnesAreRefusedWithTheUrl)
    {
        // Refused: empty text, an unknown scheme, a missing length, a non-hex address, a length of
        // 0, a length of ten hex digits and a file URL without a path.
        for (const char* url : {"", "ftp://host/x.xml", "Local:cam.xml;10000", "Local:cam.xml;zz;10", "Local:cam.xml;10;0",
                                "Local:cam.xml;10;ffffffffff", "File:"})
        {
            const Exception e = ExpectOstrelException([url] { ParseDeviceDescriptionUrl(url); }, url);
            EXPECT_EQ(e.GetError(), OSTREL_ERR_INVALID_PARAMETER) << url;
        }
    }

    /** Device memory holding a description at 0x100. */
    struct DeviceMemory
    {
        // 0x100 filler bytes precede the description, so a read at a wrong address returns filler
        // and the comparison fails.
        std::string bytes = std::string(0x100, '\xEE');
        std::function<void(uint64_t, void*, size_t)> Reader()
        {
            // The reader copies straight out of bytes; ASSERT_LE only returns from this lambda, so
            // the copy is skipped on an overlong read while the test is marked failed.
            return [this](uint64_t address, void* buffer, size_t length) {
                ASSERT_LE(address + length, bytes.size()) << "read past the device's memory";
                std::copy(bytes.begin() + long(address), bytes.begin() + long(address + length), static_cast<char*>(buffer));
            };
        }
    };

    TEST(DescriptionUrl, PlainAndZippedDescriptionsComeOutAsText)
    {
        const std::string xml = "<RegisterDescription/>";
        // The archive's first entry is a decoy, so the reader must pick the description by name
        // and not take the first entry.
        const std::string zipped = ostrel_test::MakeZip({{"readme.txt", "not this"}, {"camera.xml", xml}});
        const struct
        {
            const char* what;
            std::string stored;
            std::string fileName;
        } cases[] = {
            {"plain, padded with zeros to its length", xml + std::string(10, '\0'), "camera.xml"},
            {"zipped, named .zip", zipped, "camera.zip"},
            {"zipped, misnamed .xml", zipped, "camera.xml"},
        };
        for (const auto& c : cases)
        {
            DeviceMemory memory;
            memory.bytes += c.stored;
            DeviceDescriptionUrl url;
            url.fileName = c.fileName;
            url.address = 0x100;
            // The length covers the padding too, as a device's length field may.
            url.length = c.stored.size();
            EXPECT_EQ(ReadDeviceDescription(url, memory.Reader()), xml) << c.what;
        }
    }

    TEST(DescriptionUrl, AWebDescriptionIsNotDownloaded)
    {
        const Exception e = ExpectOstrelException([] {
            // A web URL must be refused with NOT_AVAILABLE before any device read, and the message
            // must point to LoadXMLFromFile.
            ReadDeviceDescription(ParseDeviceDescriptionUrl("http://vendor.example/cam.xml"),
                                  [](uint64_t, void*, size_t) { FAIL() << "nothing is read"; });
        });
        EXPECT_EQ(e.GetError(), OSTREL_ERR_NOT_AVAILABLE);
        EXPECT_NE(std::string(e.GetErrorMessage()).find("LoadXMLFromFile"), std::string::npos) << e.GetErrorMessage();
    }

    // ---------------------------------------------------------------------------------------
    // The message channel.

    /** A channel on loopback and the events it handed on. */
    struct EventChannelFixture : testing::Test
    {
        struct Event
        {
            uint64_t id;
            uint64_t timestamp;
            std::vector<uint8_t> data;
        };
        // The callback appends under mutex and wakes arrived, and WaitFor reads events under the
        // same mutex.
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<Event> events;
        // The test's side of the link: a socket on loopback that plays the device.
        Gvcp::Socket device{kLoopback};
        // Declared after mutex, arrived and events because members are initialised in declaration
        // order and the callback uses all three.
        GevEventChannel channel{kLoopback, kLoopback, [this](uint64_t id, uint64_t timestamp, const uint8_t* data, size_t size) {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    events.push_back(Event{id, timestamp, std::vector<uint8_t>(data, data + size)});
                                    arrived.notify_all();
                                }};

        bool WaitFor(size_t count)
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits at most five seconds for count events; false on timeout lets ASSERT_TRUE stop
            // the test before reading events that never came.
            return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() >= count; });
        }
    };

    std::vector<uint8_t> EventItem(uint16_t id, uint32_t timestampLow)
    {
        // A 16-byte event item: bytes 2 and 3 hold the event id, bytes 8 to 15 a 64-bit timestamp
        // whose high half is 1 and low half timestampLow, so (0x9001, 5) gives (1 << 32) | 5.
        return {0, 0, uint8_t(id >> 8), uint8_t(id), 0, 0, 0, 7, 0, 0, 0, 1, uint8_t(timestampLow >> 24), uint8_t(timestampLow >> 16),
                uint8_t(timestampLow >> 8), uint8_t(timestampLow)};
    }

    TEST_F(EventChannelFixture, EventsAreAcknowledgedAndHandedOnWithTheirData)
    {
        std::vector<uint8_t> two = EventItem(0x9001, 5);
        const std::vector<uint8_t> second = EventItem(0x9002, 6);
        two.insert(two.end(), second.begin(), second.end());
        // Two items in one event command that asks for an acknowledgement with request id 77, so
        // one message must yield two events.
        device.SendTo(kLoopback, channel.Port(), Gvcp::Command(Gvcp::kEventCmd, Gvcp::kFlagAckRequired, 77, two));
        std::vector<uint8_t> withData = EventItem(0x9003, 8);
        withData.insert(withData.end(), {0xDE, 0xAD});
        // An event-data command with no acknowledgement flag and id 78; the two bytes after the
        // item must arrive as the event's data.
        device.SendTo(kLoopback, channel.Port(), Gvcp::Command(Gvcp::kEventDataCmd, 0, 78, withData));
        ASSERT_TRUE(WaitFor(3));
        EXPECT_EQ(events[0].id, 0x9001u);
        EXPECT_EQ(events[0].timestamp, (uint64_t(1) << 32) | 5);
        EXPECT_EQ(events[1].id, 0x9002u);
        EXPECT_EQ(events[2].id, 0x9003u);
        EXPECT_EQ(events[2].data, (std::vector<uint8_t>{0xDE, 0xAD}));
        // Only the message that asked for it is acknowledged, with its request id.
        std::vector<uint8_t> reply;
        uint32_t from = 0;
        uint16_t port = 0;
        // The first reply must acknowledge request 77 with the event acknowledge code.
        ASSERT_TRUE(device.Receive(reply, from, port, 2000));
        Gvcp::Ack ack;
        ASSERT_TRUE(Gvcp::ParseAck(reply.data(), reply.size(), ack));
        EXPECT_EQ(ack.acknowledge, Gvcp::kEventAck);
        EXPECT_EQ(ack.ackId, 77);
        // No second reply within 100 ms, because message 78 did not ask for one.
        EXPECT_FALSE(device.Receive(reply, from, port, 100));
    }

    TEST_F(EventChannelFixture, WhatIsNoEventOfItsDeviceIsIgnored)
    {
        const std::vector<uint8_t> event = Gvcp::Command(Gvcp::kEventCmd, 0, 1, EventItem(0x9001, 0));
        // Handle is called directly with the sender's address and port and returns false for
        // anything it drops.
        EXPECT_FALSE(channel.Handle(event, kLoopback + 1, 3956)) << "another sender";
        EXPECT_FALSE(channel.Handle(std::vector<uint8_t>(event.begin(), event.begin() + 7), kLoopback, 3956)) << "shorter than a header";
        std::vector<uint8_t> overlong = event;
        // Byte 5 is the low byte of the payload length; 0x40 announces 64 bytes while the item
        // holds 16.
        overlong[5] = 0x40;
        EXPECT_FALSE(channel.Handle(overlong, kLoopback, 3956)) << "announces more than it holds";
        EXPECT_FALSE(channel.Handle(Gvcp::Command(Gvcp::kDiscoveryCmd, 0, 1, {}), kLoopback, 3956)) << "another command";
        // Only the well-formed event from the device's address is taken, and exactly one event
        // reaches the callback.
        EXPECT_TRUE(channel.Handle(event, kLoopback, 3956));
        ASSERT_TRUE(WaitFor(1));
        EXPECT_EQ(events.size(), 1u);
    }
} // namespace
