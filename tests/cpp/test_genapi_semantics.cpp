// Rules settled by asking the EMVA reference GenApi on the same description and memory:
// each expectation below is what the reference answered.

#include <cfloat>

#include "test_genapi_support.h"

using namespace genapi_test;

namespace
{
    class Semantics : public NodeMapFixture
    {
      protected:
        void SetUp() override { Load("semantics.xml"); }
    };

    TEST_F(Semantics, BooleanRepresentedIntegerReadsAsTrueOrFalse)
    {
        CIntegerPtr flag(nodeMap.GetNode("Flag"));
        Poke(0, {7, 0, 0, 0});
        EXPECT_EQ(flag->ToString(), "true");
        Poke(0, {0, 0, 0, 0});
        EXPECT_EQ(flag->ToString(), "false");
        flag->FromString("true");
        EXPECT_EQ(Peek(0, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    }

    TEST_F(Semantics, FourByteFloatRegisterHasTheFloatRange)
    {
        CFloatPtr single(nodeMap.GetNode("Single"));
        EXPECT_EQ(single->GetMin(), -double(FLT_MAX));
        EXPECT_EQ(single->GetMax(), double(FLT_MAX));
    }

    TEST_F(Semantics, IntegerConvertersComputeInIntegers)
    {
        Poke(8, {0x07, 0x00, 0x00, 0x80}); // 0x80000007
        CIntegerPtr halved(nodeMap.GetNode("Halved"));
        EXPECT_EQ(halved->GetValue(), 1073741827);
        EXPECT_EQ(halved->GetMin(), INT64_MIN) << "a varying slope maps no bounds";
        EXPECT_EQ(halved->GetMax(), INT64_MAX);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("HighBit"))->GetValue(), 1) << "bit operations on 32-bit values";
        // A fractional constant is no integer formula: the description loads, the read fails.
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("Fractional"))->GetValue(), Ostrel::Exception);
    }

    TEST_F(Semantics, AvailabilityRules)
    {
        EXPECT_EQ(nodeMap.GetNode("NoneAvailable")->GetAccessMode(), NA) << "no entry available";
        EXPECT_EQ(nodeMap.GetNode("Unknowable")->GetAccessMode(), NA) << "pIsImplemented cannot be read";
    }

    TEST_F(Semantics, CommandAsText)
    {
        CCommandPtr run(nodeMap.GetNode("Run"));
        EXPECT_EQ(run->ToString(), "0");
        run->FromString("1");
        EXPECT_EQ(Peek(8, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
        EXPECT_EQ(run->ToString(), "1") << "running until the device clears it";
        EXPECT_THROW(run->FromString("0"), Ostrel::Exception);
    }

    TEST_F(Semantics, AddressFormulaInsideARegisterIsANode)
    {
        EXPECT_NE(nodeMap.GetNode("_Offsetted_Offset"), nullptr);
        Poke(0x10, {99, 0, 0, 0});
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Offsetted"))->GetValue(), 99);
        EXPECT_EQ(CRegisterPtr(nodeMap.GetNode("Offsetted"))->GetAddress(), 0x10);
    }

    // Writes through a number whose value lives in a node of another kind. Reads and bounds of
    // the same nodes are compared with the reference by the oracle test (oracle_conversions.xml).
    class Conversions : public NodeMapFixture
    {
      protected:
        // Constant nodes only: no port to connect.
        void SetUp() override { nodeMap.LoadXMLFromFile(gcstring(DataPath("oracle_conversions.xml").c_str())); }
    };

    TEST_F(Conversions, WritesReachTheSourceNodeInItsOwnType)
    {
        CIntegerPtr(nodeMap.GetNode("IntOverHalfUp"))->SetValue(7);
        EXPECT_EQ(CFloatPtr(nodeMap.GetNode("HalfUp"))->GetValue(), 7.0);

        CFloatPtr(nodeMap.GetNode("FloatOverInteger"))->SetValue(2.5);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Steps"))->GetValue(), 3) << "rounded half away from zero";

        CIntegerPtr(nodeMap.GetNode("IntOverEnumeration"))->SetValue(1);
        EXPECT_EQ(std::string(CEnumerationPtr(nodeMap.GetNode("Mode"))->ToString().c_str()), "Off");
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("IntOverEnumeration"))->SetValue(2), Ostrel::Exception) << "no entry 2";
    }

    TEST_F(Conversions, AnIntegerOverABooleanTakesOnlyZeroAndOne)
    {
        CIntegerPtr number(nodeMap.GetNode("IntOverBoolean"));
        CBooleanPtr flag(nodeMap.GetNode("Flag"));
        number->SetValue(0);
        EXPECT_FALSE(flag->GetValue());
        number->SetValue(1);
        EXPECT_TRUE(flag->GetValue());
        // 3 would read back as 1: refused rather than changed on the way.
        const Ostrel::Exception e = ExpectOstrelException([&] { number->SetValue(3); });
        EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
        EXPECT_NE(std::string(e.GetErrorMessage()).find("use 0 or 1"), std::string::npos) << e.GetErrorMessage();
        EXPECT_TRUE(flag->GetValue());
    }

    class References : public NodeMapFixture
    {
      protected:
        void SetUp() override { Load("oracle_references.xml"); }

        // The value of an integer or a float node, as a double.
        double Read(const char* name)
        {
            INode* node = nodeMap.GetNode(name);
            if (node->GetPrincipalInterfaceType() == intfIFloat)
                return CFloatPtr(node)->GetValue();
            return static_cast<double>(CIntegerPtr(node)->GetValue());
        }

        void Write(const char* name, double value)
        {
            INode* node = nodeMap.GetNode(name);
            if (node->GetPrincipalInterfaceType() == intfIFloat)
                CFloatPtr(node)->SetValue(value);
            else
                CIntegerPtr(node)->SetValue(static_cast<int64_t>(value));
        }
    };

    // A constant ValueIndexed or ValueDefault behind pIndex is writable like a plain Value: a
    // write replaces the constant the index selects now, and only that one.
    TEST_F(References, ConstantIndexedValuesTakeWritesPerIndex)
    {
        constexpr double kNoWrite = -1;
        const struct
        {
            int64_t index; // the value of Selector first
            const char* node;
            double write; // kNoWrite: only read
            double expect;
        } steps[] = {
            {0, "Indexed", kNoWrite, 7},
            {0, "Indexed", 5, 5},
            {3, "Indexed", kNoWrite, 1},      // index 3 has no value of its own: the default
            {3, "Indexed", 9, 9},             // so a write there replaces the default,
            {4, "Indexed", kNoWrite, 9},      // which every index without a value shares
            {0, "Indexed", kNoWrite, 5},      // index 0 kept its own write
            {0, "FloatIndexed", 2.5, 2.5},
            {1, "FloatIndexed", kNoWrite, 1.5},
            {0, "FloatIndexed", kNoWrite, 2.5},
        };
        for (const auto& step : steps)
        {
            CIntegerPtr(nodeMap.GetNode("Selector"))->SetValue(step.index);
            EXPECT_EQ(nodeMap.GetNode(step.node)->GetAccessMode(), RW) << step.node;
            if (step.write != kNoWrite)
                Write(step.node, step.write);
            EXPECT_EQ(Read(step.node), step.expect) << step.node << " at index " << step.index;
        }
    }

    // Over a port, a register is usable only while its address, index and length can be read:
    // one of them not implemented makes it not implemented, unavailable makes it unavailable.
    TEST_F(References, RegistersNeedTheirAddressIndexAndLength)
    {
        const struct
        {
            const char* node;
            EAccessMode access;
        } cases[] = {
            {"LengthFromNode", RW},
            {"LengthNotImplemented", NI},
            {"LengthUnavailable", NA},
            {"AddressNotImplemented", NI},
            {"AddressUnavailable", NA},
            {"RegisterIndexNotImplemented", NI},
            {"RegisterIndexUnavailable", NA},
        };
        for (const auto& c : cases)
            EXPECT_EQ(nodeMap.GetNode(c.node)->GetAccessMode(), c.access) << c.node;
    }

    // An integer register may take its length from a node; it is read when the register is used.
    TEST_F(References, IntegerRegisterTakesItsLengthFromANode)
    {
        Poke(0, {0x34, 0x12, 0x56, 0x78});
        CIntegerPtr reg(nodeMap.GetNode("LengthFromNode"));
        CIntegerPtr length(nodeMap.GetNode("Length"));
        EXPECT_EQ(reg->GetValue(), 0x1234);
        EXPECT_EQ(reg->GetMax(), 0xFFFF);
        length->SetValue(3);
        EXPECT_EQ(reg->GetValue(), 0x561234);
        EXPECT_EQ(reg->GetMax(), 0xFFFFFF);
        reg->SetValue(0xABCDEF);
        EXPECT_EQ(Peek(0, 4), (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x78})) << "the fourth byte is not the register's";
        length->SetValue(9);
        const Ostrel::Exception e = ExpectOstrelException([&] { reg->GetValue(); });
        EXPECT_NE(std::string(e.GetErrorMessage()).find("1 to 8 bytes"), std::string::npos) << e.GetErrorMessage();
    }
} // namespace
