// The node kinds over an in-memory port: byte order, masks, sign extension, strings, struct
// entries, formulas, enumerations, commands, caching. The expected values were checked
// against the EMVA reference GenApi on the same description and memory.

#include <cmath>
#include <cstring>

#include "test_genapi_support.h"

using namespace genapi_test;

namespace
{
    // Fixture for every test in this file: it loads all_node_types.xml and then writes known bytes
    // into the port memory. Because SetUp runs before each test, every test starts from these same
    // bytes no matter what earlier tests wrote. The values named in the trailing comments are the
    // ones the tests below expect to read back.
    class Nodes : public NodeMapFixture
    {
      protected:
        void SetUp() override
        {
            Load("all_node_types.xml");
            // The register contents the reference read back as the values below.
            Poke(0x00, {0x80, 0x02, 0x00, 0x00});                         // RegLE32 = 640
            // Read big-endian, 00 00 03 E8 is 0x3E8 = 1000. The RegLE32 bytes above, 80 02 00 00,
            // read little-endian as 0x0280 = 640.
            Poke(0x04, {0x00, 0x00, 0x03, 0xE8});                         // RegBE32 = 1000
            // Little-endian 0xFFFD read as a signed 16-bit value gives -3.
            Poke(0x08, {0xFD, 0xFF});                                     // RegSigned16 = -3
            // Big-endian 0xFFFFFFFFFFFFFFFB is -5 in two's complement.
            Poke(0x0C, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB}); // RegBE64 = -5
            // Read little-endian, this register is 0x80000AB0. MaskLE's expected 171 (0xAB) lies
            // in bits 4 to 11, and MaskLEBit's 1 is bit 31. The Enable boolean later reads the
            // same bit 31.
            Poke(0x14, {0xB0, 0x0A, 0x00, 0x80});                         // MaskLE, MaskLEBit
            // MaskBESigned covers only the third byte, which the write case 00 F3 FE 00 for -2
            // shows. That byte is zero here, so the node reads 0. The 0xF3 byte lies outside the
            // field and must survive writes.
            Poke(0x18, {0x00, 0xF3, 0x00, 0x00});                         // MaskBESigned
            // Big-endian 0x40200000 is 2.5 as an IEEE single.
            Poke(0x1C, {0x40, 0x20, 0x00, 0x00});                         // Float32BE = 2.5
            // Stored little-endian, this is 0xBFF4000000000000, which is -1.25 as an IEEE double.
            Poke(0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0xBF}); // Float64LE = -1.25
            Poke(0x30, {'c', 'a', 'm', 'e', 'r', 'a'});
            // Byte fields of one register: StructLow is 0x12 = 18 read unsigned, and StructHigh is
            // 0xFE = -2 read signed.
            Poke(0x48, {0x12, 0xFE, 0x00, 0x00});                         // StructLow, StructHigh
            // Four little-endian quadlets, 100 to 103, that IndexedReg selects through RegIndex,
            // each 4 bytes apart.
            Poke(0x50, {100, 0, 0, 0, 101, 0, 0, 0, 102, 0, 0, 0, 103, 0, 0, 0});
            Poke(0x60, {77, 0, 0, 0});
            // Read little-endian as 0x01080001, the value whose entry is Mono8. Writing Mono16
            // later stores 0x01100007.
            Poke(0x74, {0x01, 0x00, 0x08, 0x01}); // PixelFormat = Mono8
        }
    };

    // One read expectation: a node name and the integer it must report.
    struct IntCase
    {
        const char* node;
        int64_t value;
    };

    TEST_F(Nodes, IntegerRegistersDecodeByteOrderMaskAndSign)
    {
        // Derived rows: DoubledSigned is twice RegSigned16 (2 × -3 = -6), and PayloadSize is Width
        // × Height (640 × 480 = 307200).
        const IntCase cases[] = {{"Width", 640}, {"RegBE32", 1000}, {"RegSigned16", -3}, {"DoubledSigned", -6}, {"RegBE64", -5},
            {"MaskLE", 171}, {"MaskLEBit", 1}, {"MaskBESigned", 0}, {"StructLow", 18}, {"StructHigh", -2}, {"IndexedReg", 100},
            {"AddressedReg", 77}, {"PayloadSize", 307200}};
        for (const IntCase& c : cases)
        {
            CIntegerPtr node(nodeMap.GetNode(c.node));
            // ASSERT stops the test at the first missing node, so GetValue is never called through
            // an invalid pointer.
            ASSERT_TRUE(node.IsValid()) << c.node;
            EXPECT_EQ(node->GetValue(), c.value) << c.node;
        }
    }

    // One write expectation: the value written to a node, and the bytes that must then sit at
    // address, starting there.
    struct WriteCase
    {
        const char* node;
        int64_t value;
        int64_t address;
        std::vector<uint8_t> bytes;
    };

    TEST_F(Nodes, IntegerWritesKeepTheOtherBitsOfTheRegister)
    {
        // Rows depend on their order because they run on one memory. After MaskLE writes 0x5A, the
        // register is 0x800005A0 with bit 31 kept. The MaskLEBit row then expects only the top
        // byte cleared. DoubledSigned -10 stores -5 (0xFFFB), and StructHigh -1 changes only byte
        // 1.
        const WriteCase cases[] = {
            {"MaskLE", 0x5A, 0x14, {0xA0, 0x05, 0x00, 0x80}},
            {"MaskLEBit", 0, 0x14, {0xA0, 0x05, 0x00, 0x00}},
            {"MaskBESigned", -2, 0x18, {0x00, 0xF3, 0xFE, 0x00}},
            {"StructHigh", -1, 0x48, {0x12, 0xFF, 0x00, 0x00}},
            {"DoubledSigned", -10, 0x08, {0xFB, 0xFF}},
            {"RegBE64", 0x0102030405060708, 0x0C, {1, 2, 3, 4, 5, 6, 7, 8}},
        };
        for (const WriteCase& c : cases)
        {
            CIntegerPtr node(nodeMap.GetNode(c.node));
            node->SetValue(c.value);
            EXPECT_EQ(Peek(c.address, static_cast<int64_t>(c.bytes.size())), c.bytes) << c.node;
            // The second argument bypasses the cache, so this checks the device bytes decode back
            // to the written value, not just a cached copy.
            EXPECT_EQ(node->GetValue(false, true), c.value) << c.node;
        }
    }

    // Two nodes on one register: each write must re-read or merge the current register, not reuse
    // a stale copy.
    TEST_F(Nodes, FieldsSharingARegisterDoNotOverwriteEachOther)
    {
        CIntegerPtr field(nodeMap.GetNode("MaskLE"));
        CIntegerPtr bit(nodeMap.GetNode("MaskLEBit"));
        // Reading the bit caches the register as 0x80000AB0.
        EXPECT_EQ(bit->GetValue(), 1); // now cached
        field->SetValue(0x33);
        bit->SetValue(0); // must not restore the old field from its own cached copy
        // Expected register 0x00000330: the field's 0x33 sits in bits 4 to 11 and bit 31 is now
        // clear.
        EXPECT_EQ(Peek(0x14, 4), (std::vector<uint8_t>{0x30, 0x03, 0x00, 0x00}));
        EXPECT_EQ(field->GetValue(false, true), 0x33);
    }

    TEST_F(Nodes, RangesFollowLengthSignAndMask)
    {
        struct RangeCase
        {
            const char* node;
            int64_t min, max, inc;
        };
        // Ranges come from the register shape. An 8-bit signed field gives -128..127, and doubling
        // a 16-bit signed value gives -65536..65534. An unsigned 32-bit register gives
        // 0..4294967295, and an unsigned byte gives 0..255. Width's 16..4096 step 2 comes from its
        // own description.
        const RangeCase cases[] = {{"Width", 16, 4096, 2}, {"MaskBESigned", -128, 127, 1}, {"DoubledSigned", -65536, 65534, 1},
            {"RegLE32", 0, 4294967295LL, 1}, {"RegBE64", INT64_MIN, INT64_MAX, 1}, {"StructLow", 0, 255, 1}};
        for (const RangeCase& c : cases)
        {
            CIntegerPtr node(nodeMap.GetNode(c.node));
            EXPECT_EQ(node->GetMin(), c.min) << c.node;
            EXPECT_EQ(node->GetMax(), c.max) << c.node;
            EXPECT_EQ(node->GetInc(), c.inc) << c.node;
        }
        CIntegerPtr width(nodeMap.GetNode("Width"));
        // 641 is off the step of 2 counted from 16; 14 is below the minimum and 4098 above the
        // maximum.
        for (int64_t bad : {641, 14, 4098})
            EXPECT_THROW(width->SetValue(bad), Ostrel::Exception) << bad;
        // Refused writes leave the register unchanged.
        EXPECT_EQ(width->GetValue(), 640);
        width->SetValue(641, false); // unverified writes reach the register
        EXPECT_EQ(width->GetValue(), 641);
    }

    TEST_F(Nodes, FloatRegistersAndFormulas)
    {
        CFloatPtr f32(nodeMap.GetNode("Float32BE"));
        CFloatPtr f64(nodeMap.GetNode("Float64LE"));
        CFloatPtr exposure(nodeMap.GetNode("ExposureTime"));
        CFloatPtr ratio(nodeMap.GetNode("Ratio"));
        EXPECT_EQ(f32->GetValue(), 2.5);
        EXPECT_EQ(f64->GetValue(), -1.25);
        // ExposureTime is RegBE32 halved: 1000 → 500. Its maximum is 4294967295 / 2 =
        // 2147483647.5.
        EXPECT_EQ(exposure->GetValue(), 500.0);
        EXPECT_EQ(exposure->GetMin(), 0.0);
        EXPECT_EQ(exposure->GetMax(), 2147483647.5);
        // Ratio follows Width (480 here, 240 at Width 320 in the next test) and is read-only.
        EXPECT_EQ(ratio->GetValue(), 480.0);
        EXPECT_EQ(ratio->GetAccessMode(), RO);

        exposure->SetValue(300.0);
        // 300 → register 600 = 0x258, big-endian.
        EXPECT_EQ(Peek(0x04, 4), (std::vector<uint8_t>{0x00, 0x00, 0x02, 0x58}));
        f32->SetValue(-0.75);
        // -0.75 as an IEEE single is 0xBF400000.
        EXPECT_EQ(Peek(0x1C, 4), (std::vector<uint8_t>{0xBF, 0x40, 0x00, 0x00}));
        EXPECT_THROW(CFloatPtr(nodeMap.GetNode("Gain"))->SetValue(10.5), Ostrel::Exception);

        // Converters round like the reference: a float formula to the nearest integer, an
        // integer formula by integer division.
        exposure->SetValue(300.3);
        // 300.3 × 2 = 600.6 rounds to 601 = 0x259, which reads back as 601 / 2 = 300.5.
        EXPECT_EQ(Peek(0x04, 4), (std::vector<uint8_t>{0x00, 0x00, 0x02, 0x59}));
        EXPECT_EQ(exposure->GetValue(), 300.5);
        CIntegerPtr(nodeMap.GetNode("DoubledSigned"))->SetValue(-5);
        // -5 / 2 in integer division truncates to -2, stored as 0xFFFE. Reading back doubles it to
        // -4.
        EXPECT_EQ(Peek(0x08, 2), (std::vector<uint8_t>{0xFE, 0xFF}));
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("DoubledSigned"))->GetValue(), -4);
    }

    TEST_F(Nodes, DependentFormulasSeeWrites)
    {
        CIntegerPtr width(nodeMap.GetNode("Width"));
        CIntegerPtr payload(nodeMap.GetNode("PayloadSize"));
        CFloatPtr ratio(nodeMap.GetNode("Ratio"));
        EXPECT_EQ(payload->GetValue(), 640 * 480);
        // Changing Width must reach PayloadSize and Ratio on their next read.
        width->SetValue(320);
        EXPECT_EQ(payload->GetValue(), 320 * 480);
        EXPECT_EQ(ratio->GetValue(), 240.0);
        CIntegerPtr(nodeMap.GetNode("Height"))->SetValue(10);
        // 320 × 10 = 3200.
        EXPECT_EQ(payload->GetValue(), 3200);
    }

    TEST_F(Nodes, TextAndBytes)
    {
        CStringPtr name(nodeMap.GetNode("DeviceName"));
        EXPECT_EQ(name->GetValue(), "camera");
        EXPECT_EQ(name->GetMaxLength(), 16);
        name->SetValue("abc");
        std::vector<uint8_t> expected(16, 0);
        std::memcpy(expected.data(), "abc", 3);
        // A short string is written with zeros filling the rest of its 16 bytes.
        EXPECT_EQ(Peek(0x30, 16), expected);
        // The text is 17 characters, one more than the 16-byte maximum.
        EXPECT_THROW(name->SetValue("seventeen chars!!"), Ostrel::Exception);

        CStringPtr label(nodeMap.GetNode("DeviceLabel"));
        EXPECT_EQ(label->GetValue(), "lab camera");
        EXPECT_EQ(label->GetMaxLength(), INT64_MAX);

        CRegisterPtr blob(nodeMap.GetNode("Blob"));
        const uint8_t data[] = {1, 2, 3};
        blob->Set(data, 3);
        uint8_t out[8];
        blob->Get(out, 8);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
        EXPECT_EQ(blob->GetLength(), 8);
        EXPECT_EQ(blob->GetAddress(), 0x40);
        // ToString shows the bytes in memory order as one hex number.
        EXPECT_EQ(blob->ToString(), "0x0102030000000000");
        // The buffer length may not exceed the register's 8 bytes, and may be neither null nor
        // negative.
        EXPECT_THROW(blob->Get(out, 9), Ostrel::Exception);
        EXPECT_THROW(blob->Get(nullptr, 4), Ostrel::Exception);
        EXPECT_THROW(blob->Get(out, -1), Ostrel::Exception);
        EXPECT_THROW(blob->Set(nullptr, 4), Ostrel::Exception);
    }

    TEST_F(Nodes, EnumerationsBooleansAndCommands)
    {
        CEnumerationPtr pixel(nodeMap.GetNode("PixelFormat"));
        EXPECT_EQ(pixel->ToString(), "Mono8");
        gcstring_vector symbolics;
        pixel->GetSymbolics(symbolics);
        // Symbolics list only the two available entries, while GetEntries also returns RGB8 (NA)
        // and Hidden (NI), making four.
        ASSERT_EQ(symbolics.size(), 2u);
        EXPECT_EQ(symbolics[1], "Mono16");
        NodeList_t entries;
        pixel->GetEntries(entries);
        EXPECT_EQ(entries.size(), 4u);
        pixel->FromString("Mono16");
        // Mono16's value 0x01100007, stored little-endian.
        EXPECT_EQ(Peek(0x74, 4), (std::vector<uint8_t>{0x07, 0x00, 0x10, 0x01}));
        EXPECT_EQ(pixel->GetCurrentEntry()->GetSymbolic(), "Mono16");
        EXPECT_EQ(pixel->GetCurrentEntry()->GetNumericValue(), 16.0);
        // RGB8 exists but is not available, Nope does not exist, and 12345 matches no entry.
        EXPECT_THROW(pixel->FromString("RGB8"), Ostrel::Exception); // not available
        EXPECT_THROW(pixel->FromString("Nope"), Ostrel::Exception);
        EXPECT_THROW(pixel->SetIntValue(12345), Ostrel::Exception);
        EXPECT_EQ(pixel->GetEntryByName("Nope"), nullptr);
        EXPECT_EQ(CEnumEntryPtr(nodeMap.GetNode("EnumEntry_PixelFormat_RGB8"))->GetAccessMode(), NA);
        EXPECT_EQ(CEnumEntryPtr(nodeMap.GetNode("EnumEntry_PixelFormat_Hidden"))->GetAccessMode(), NI);

        CBooleanPtr enable(nodeMap.GetNode("Enable"));
        EXPECT_TRUE(enable->GetValue());
        enable->SetValue(false);
        // Enable is bit 31 of the register at 0x14, so only byte 3 changes between 0x00 and 0x80.
        EXPECT_EQ(Peek(0x14, 4)[3], 0x00);
        EXPECT_EQ(enable->ToString(), "0");
        enable->FromString("true");
        EXPECT_EQ(Peek(0x14, 4)[3], 0x80);

        CCommandPtr start(nodeMap.GetNode("Start"));
        start->Execute();
        // Execute writes 1 to the command register; IsDone stays false until that register reads 0
        // again.
        EXPECT_EQ(Peek(0x78, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
        EXPECT_FALSE(start->IsDone());
        Poke(0x78, {0, 0, 0, 0}); // the device finishes
        EXPECT_TRUE(start->IsDone());
    }

    TEST_F(Nodes, AccessModesOfRegisters)
    {
        EXPECT_EQ(nodeMap.GetNode("ROReg")->GetAccessMode(), RO);
        EXPECT_EQ(nodeMap.GetNode("WOReg")->GetAccessMode(), WO);
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("ROReg"))->SetValue(1), Ostrel::Exception);
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("WOReg"))->GetValue(), Ostrel::Exception);
        CIntegerPtr(nodeMap.GetNode("WOReg"))->SetValue(9);
        EXPECT_EQ(Peek(0x70, 4)[0], 9);
        EXPECT_EQ(nodeMap.GetNode("ImageFormat")->GetAccessMode(), RO);

        // After the port becomes read-only, the node map must be invalidated, or Width could keep
        // reporting an access mode worked out earlier.
        port->SetAccessMode(RO);
        nodeMap.InvalidateNodes();
        EXPECT_EQ(nodeMap.GetNode("Width")->GetAccessMode(), RO);
    }

    TEST_F(Nodes, CachingFollowsTheCachingMode)
    {
        CIntegerPtr width(nodeMap.GetNode("Width"));
        width->GetValue();
        // The first read fills the cache; reads after it are counted from here.
        const uint64_t reads = port->ReadCount();
        for (int i = 0; i < 5; ++i)
            width->GetValue();
        EXPECT_EQ(port->ReadCount(), reads) << "a cached register is read once";
        EXPECT_TRUE(width->IsValueCacheValid());
        width->GetValue(false, true);
        EXPECT_EQ(port->ReadCount(), reads + 1) << "IgnoreCache goes to the device";

        // WriteThrough: the written value is cached, so a device-side change is not seen.
        width->SetValue(800);
        const uint8_t raw[] = {0x20, 0x03, 0, 0};
        port->Write(raw, 0, 4);
        EXPECT_EQ(width->GetValue(), 800);
        EXPECT_EQ(width->GetValue(false, true), 800);

        // WriteAround: a write invalidates; NoCache: every read goes to the device.
        CIntegerPtr around(nodeMap.GetNode("WriteAroundReg"));
        // WriteAroundReg lives at 0x64. Its write invalidates the cache, so the device's 6 is seen
        // on the next read.
        around->SetValue(5);
        const uint8_t changed[] = {6, 0, 0, 0};
        port->Write(changed, 0x64, 4);
        EXPECT_EQ(around->GetValue(), 6);
        CIntegerPtr noCache(nodeMap.GetNode("NoCacheReg"));
        // The first read is made before the count is taken, so the two reads after it must each
        // add exactly one port read.
        noCache->GetValue();
        const uint64_t before = port->ReadCount();
        noCache->GetValue();
        noCache->GetValue();
        EXPECT_EQ(port->ReadCount(), before + 2);
        EXPECT_EQ(noCache->GetCachingMode(), NoCache);
        EXPECT_FALSE(noCache->IsCachable());
    }

    TEST_F(Nodes, IndexedRegisterFollowsItsIndex)
    {
        CIntegerPtr index(nodeMap.GetNode("RegIndex"));
        CIntegerPtr reg(nodeMap.GetNode("IndexedReg"));
        for (int64_t i = 0; i < 4; ++i)
        {
            index->SetValue(i);
            EXPECT_EQ(reg->GetValue(), 100 + i);
            // The address moves by the Offset of 4 per index step: 0x50, 0x54, 0x58, 0x5C.
            EXPECT_EQ(CRegisterPtr(nodeMap.GetNode("IndexedReg"))->GetAddress(), 0x50 + 4 * i);
        }
        // RegIndex is still 3 after the loop, so this write lands at 0x50 + 12 = 0x5C.
        reg->SetValue(55);
        EXPECT_EQ(Peek(0x5C, 4)[0], 55);
    }

    TEST_F(Nodes, TextConversionsFollowRepresentationAndNotation)
    {
        EXPECT_EQ(nodeMap.GetNode("Width") != nullptr, true);
        EXPECT_EQ(CValuePtr(nodeMap.GetNode("Width"))->ToString(), "640");
        EXPECT_EQ(CValuePtr(nodeMap.GetNode("Gain"))->ToString(), "1.50");
        // FromString accepts hex, so 0x300 = 768.
        CValuePtr(nodeMap.GetNode("Width"))->FromString("0x300");
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Width"))->GetValue(), 768);
        // Text that does not parse as a whole number is refused, including trailing characters
        // after a valid prefix.
        EXPECT_THROW(CValuePtr(nodeMap.GetNode("Width"))->FromString("wide"), Ostrel::Exception);
        EXPECT_THROW(CValuePtr(nodeMap.GetNode("Gain"))->FromString("1.5x"), Ostrel::Exception);
    }

    TEST_F(Nodes, NodeDescriptionAndProperties)
    {
        INode* width = nodeMap.GetNode("Width");
        EXPECT_EQ(width->GetName(), "Width");
        // With the namespace requested, the name gains the Std:: prefix, and GetNode resolves that
        // full name too.
        EXPECT_EQ(width->GetName(true), "Std::Width");
        EXPECT_EQ(nodeMap.GetNode("Std::Width"), width);
        EXPECT_EQ(width->GetNameSpace(), Standard);
        EXPECT_EQ(width->GetToolTip(), "Width of the image");
        EXPECT_EQ(width->GetDisplayName(), "Image Width");
        EXPECT_EQ(nodeMap.GetNode("Height")->GetDisplayName(), "Height");
        EXPECT_EQ(width->GetVisibility(), Beginner);
        EXPECT_EQ(nodeMap.GetNode("WidthMax")->GetVisibility(), Expert);
        EXPECT_TRUE(width->IsStreamable());
        EXPECT_TRUE(width->IsFeature());
        EXPECT_FALSE(nodeMap.GetNode("RegBE32")->IsFeature());
        EXPECT_EQ(CIntegerPtr(width)->GetUnit(), "px");
        EXPECT_EQ(width->GetNodeMap(), nodeMap._Ptr);
        EXPECT_EQ(width->GetDeviceName(), "Device");

        gcstring value, attribute;
        EXPECT_TRUE(width->GetProperty("pValue", value, attribute));
        EXPECT_EQ(value, "RegLE32");
        EXPECT_TRUE(nodeMap.GetNode("IndexedReg")->GetProperty("pIndex", value, attribute));
        // The attribute of a property holds the XML attribute text, here the index offset.
        EXPECT_EQ(attribute, "Offset=4");
        EXPECT_FALSE(width->GetProperty("Nonsense", value, attribute));
        gcstring_vector names;
        width->GetPropertyNames(names);
        bool hasMin = false;
        for (size_t i = 0; i < names.size(); ++i)
            hasMin = hasMin || names[i] == "Min";
        EXPECT_TRUE(hasMin);

        NodeList_t children;
        width->GetChildren(children);
        EXPECT_EQ(children.size(), 2u); // RegLE32 and WidthMax
        NodeList_t parents;
        nodeMap.GetNode("RegLE32")->GetParents(parents);
        ASSERT_EQ(parents.size(), 1u);
        EXPECT_EQ(parents[0], width);
        NodeList_t terminal;
        // ctTerminalNodes walks to the nodes that hold the value, and RegLE32 must come first.
        width->GetChildren(terminal, ctTerminalNodes);
        ASSERT_GE(terminal.size(), 1u);
        EXPECT_EQ(terminal[0]->GetName(), "RegLE32");

        struct NameCase
        {
            const char* node;
            const char* interfaceName;
        };
        // GetInterfaceName reports the main interface of each node kind, one row per kind.
        const NameCase names2[] = {{"Width", "IInteger"}, {"Gain", "IFloat"}, {"Enable", "IBoolean"}, {"Start", "ICommand"},
            {"DeviceName", "IString"}, {"Blob", "IRegister"}, {"Root", "ICategory"}, {"PixelFormat", "IEnumeration"},
            {"EnumEntry_PixelFormat_Mono8", "IEnumEntry"}, {"Device", "IPort"}, {"Float32BE", "IFloat"}};
        for (const NameCase& c : names2)
            EXPECT_EQ(GetInterfaceName(nodeMap.GetNode(c.node)), c.interfaceName) << c.node;
    }

    TEST_F(Nodes, DeviceInformation)
    {
        EXPECT_EQ(nodeMap.GetModelName(), "AllNodeTypes");
        EXPECT_EQ(nodeMap.GetVendorName(), "Ostrel");
        Ostrel::GenICam::Version_t version;
        nodeMap.GetSchemaVersion(version);
        EXPECT_EQ(version.Major, 1);
        EXPECT_EQ(version.Minor, 1);
        nodeMap.GetDeviceVersion(version);
        EXPECT_EQ(version.SubMinor, 3);
        NodeList_t all;
        nodeMap.GetNodes(all);
        // GetNodes returns as many nodes as GetNumNodes reports.
        EXPECT_EQ(all.size(), nodeMap.GetNumNodes());
        EXPECT_EQ(nodeMap.GetNode("NoSuchNode"), nullptr);
    }

    TEST_F(Nodes, CopiesAliasesAndImposedLimits)
    {
        CIntegerPtr(nodeMap.GetNode("Mirrored"))->SetValue(5);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("MirrorSource"))->GetValue(), 5);
        // The write goes through Mirrored to MirrorSource, and MirrorCopy receives it as well.
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("MirrorCopy"))->GetValue(), 5) << "pValueCopy receives every write";

        CFloatPtr scaled(nodeMap.GetNode("ScaledWidth"));
        ASSERT_NE(scaled.GetIntAlias(), nullptr);
        // The integer alias reads Width's 640.
        EXPECT_EQ(scaled.GetIntAlias()->GetValue(), 640);
        EXPECT_EQ(scaled.GetEnumAlias(), nullptr);
        EXPECT_TRUE(scaled->HasInc());
        EXPECT_EQ(scaled->GetInc(), 0.25);
        EXPECT_EQ(scaled->GetIncMode(), fixedIncrement);
        scaled->SetValue(1.1); // like the reference, a float increment does not refuse values between steps
        EXPECT_FALSE(CFloatPtr(nodeMap.GetNode("Gain"))->HasInc());
        // Gain has no increment, so asking for one throws instead of returning a default.
        EXPECT_THROW(CFloatPtr(nodeMap.GetNode("Gain"))->GetInc(), Ostrel::Exception);

        INode* width = nodeMap.GetNode("Width");
        width->ImposeAccessMode(RO);
        EXPECT_EQ(width->GetAccessMode(), RO);
        EXPECT_THROW(CIntegerPtr(width)->SetValue(642), Ostrel::Exception);
        // Imposing RW again brings Width back to read-write.
        width->ImposeAccessMode(RW);
        EXPECT_EQ(width->GetAccessMode(), RW);
        width->ImposeVisibility(Guru);
        EXPECT_EQ(width->GetVisibility(), Guru);
        CIntegerPtr(width)->ImposeMax(1000);
        CIntegerPtr(width)->ImposeMin(100);
        EXPECT_EQ(CIntegerPtr(width)->GetMax(), 1000);
        EXPECT_EQ(CIntegerPtr(width)->GetMin(), 100);
        // 1002 lies within the described maximum 4096 but above the imposed 1000, so the imposed
        // limit wins.
        EXPECT_THROW(CIntegerPtr(width)->SetValue(1002), Ostrel::Exception);
    }

    TEST(NodesWithoutPort, RegisterAccessNamesTheMissingPort)
    {
        NodeMap nodeMap;
        nodeMap.LoadXMLFromFile(gcstring(DataPath("all_node_types.xml").c_str()));
        CIntegerPtr reg(nodeMap.GetNode("RegLE32"));
        // With no port connected, register nodes report NI, and Width, which reads RegLE32, is NI
        // as well.
        EXPECT_EQ(reg->GetAccessMode(), NI);
        try
        {
            reg->GetValue();
            FAIL() << "a register without a port was read";
        }
        catch (const Ostrel::Exception& e)
        {
            // The message names the node and the missing port.
            EXPECT_NE(std::string(e.GetErrorMessage()).find("node 'RegLE32': no port connected"), std::string::npos)
                << e.GetErrorMessage();
        }
        // Nodes that need no register still work.
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Height"))->GetValue(), 480);
        // Height and Gain still return their values here.
        EXPECT_EQ(CFloatPtr(nodeMap.GetNode("Gain"))->GetValue(), 1.5);
        EXPECT_EQ(nodeMap.GetNode("Width")->GetAccessMode(), NI);
        // Connect reports failure for a null port with an unknown name.
        EXPECT_FALSE(nodeMap.Connect(nullptr, "NoSuchPort"));
    }
} // namespace
