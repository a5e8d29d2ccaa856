// The IIDC leaf kinds (ConfRom, TextDesc, IntKey, AdvFeatureLock, SmartFeature) are served as
// plain registers: integer kinds read a quadlet through the port, TextDesc reads text. Their
// IIDC-only children (Key, FeatureID, p1212Parser ...) must not make a description unloadable.

#include "test_genapi_support.h"

using namespace genapi_test;

namespace
{
    const char* const kDescription = R"(<?xml version="1.0"?>
<RegisterDescription ModelName="T" VendorName="V" SchemaMajorVersion="1" SchemaMinorVersion="1"
    SchemaSubMinorVersion="0" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Port Name="Device"/>
  <ConfRom Name="Rom"><Address>0x10</Address><Key>0x81</Key><pPort>Device</pPort></ConfRom>
  <IntKey Name="Key"><Address>0x14</Address><Key>0x0C</Key><p1212Parser>Rom</p1212Parser><pPort>Device</pPort></IntKey>
  <AdvFeatureLock Name="Lock"><Address>0x18</Address><FeatureID>0x0030533B73C3</FeatureID><pPort>Device</pPort></AdvFeatureLock>
  <SmartFeature Name="Smart"><Address>0x1C</Address><FeatureID>0x1234</FeatureID><pPort>Device</pPort></SmartFeature>
  <TextDesc Name="Vendor"><Address>0x20</Address><Length>8</Length><pPort>Device</pPort></TextDesc>
</RegisterDescription>
)";

    class IidcRegisters : public NodeMapFixture
    {
      protected:
        void SetUp() override
        {
            port.reset(new MemoryPort(0x40));
            nodeMap.LoadXMLFromString(gcstring(kDescription));
            ASSERT_TRUE(nodeMap.Connect(port.get(), "Device"));
        }
    };
} // namespace

TEST_F(IidcRegisters, IntegerKindsReadAQuadletThroughThePort)
{
    const std::pair<const char*, int64_t> cases[] = {{"Rom", 0x10}, {"Key", 0x14}, {"Lock", 0x18}, {"Smart", 0x1C}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        Poke(c.second, {0x78, 0x56, 0x34, 0x12});
        IInteger* node = Get<IInteger>(c.first);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetValue(), 0x12345678);
        EXPECT_NE(dynamic_cast<IRegister*>(node), nullptr);
    }
}

TEST_F(IidcRegisters, WritableKindsWriteExactlyOneQuadlet)
{
    const std::pair<const char*, int64_t> cases[] = {{"Key", 0x14}, {"Lock", 0x18}, {"Smart", 0x1C}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        // The next quadlet keeps its marker: the default length is four bytes.
        Poke(c.second + 4, {0xEE});
        Get<IInteger>(c.first)->SetValue(0x0A0B0C0D);
        EXPECT_EQ(Peek(c.second, 5), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A, 0xEE}));
    }
}

TEST_F(IidcRegisters, TextDescReadsTextUpToTheFirstZero)
{
    Poke(0x20, {'A', 'c', 'm', 'e', 0, 'x', 'x', 'x'});
    IString* vendor = Get<IString>("Vendor");
    ASSERT_NE(vendor, nullptr);
    EXPECT_EQ(std::string(vendor->GetValue().c_str()), "Acme");
    EXPECT_EQ(vendor->GetMaxLength(), 8);
}
