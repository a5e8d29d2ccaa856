// Smart pointers (checked casts, null checks with their exact origin), reference holders
// bound and unbound, typed enumeration references and node handles.

#include <string>

#include "CameraDefs.h"
#include "test_genapi_support.h"

using namespace genapi_test;

namespace
{
    // Expected origin of one smart-pointer null check. It holds a label for failure output, the
    // line and function reported inside the Pointer header, and the expected error message.
    struct NullCheck
    {
        const char* what;
        int line;
        const char* function;
        const char* message;
    };

    // Runs f, which must throw the smart-pointer null check, and compares its origin.
    template <class F>
    void ExpectNullCheck(F f, const NullCheck& expected)
    {
        // If f returns without throwing, ADD_FAILURE records the failure without aborting, so the
        // remaining cases still run.
        try
        {
            f();
            ADD_FAILURE() << expected.what << " did not throw";
        }
        catch (const Ostrel::Exception& e)
        {
            EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_LOGICAL) << expected.what;
            EXPECT_STREQ(e.GetErrorMessage(), expected.message) << expected.what;
            const std::string full = e.GetFullErrorMessage();
            // The full message must contain this origin text, built from the header path, the
            // expected line and the function.
            const std::string origin = std::string("../../include/OstrelGenApi/Pointer, line ") + std::to_string(expected.line) +
                                       ", in " + expected.function;
            EXPECT_NE(full.find(origin), std::string::npos) << expected.what << ": " << full;
        }
    }

    const char* const kDeref = "LogicalErrorException NULL pointer dereferenced";
    const char* const kMustBeNull = "LogicalErrorException argument must be NULL";

    TEST(SmartPointer, NullChecksReportOperatorLineAndMessage)
    {
        CIntegerPtr empty;
        // Each dereference operator reports its own line: 126, 143 and 160.
        ExpectNullCheck([&] { (void)*empty; }, {"operator*", 126, "operator*", kDeref});
        ExpectNullCheck([&] { (void)empty(); }, {"operator()", 143, "operator()", kDeref});
        ExpectNullCheck([&] { empty->GetValue(); }, {"operator->", 160, "operator->", kDeref});
        // Comparing an empty pointer with a nonzero integer throws, because only comparison with 0
        // is accepted. Each operator overload reports its own line.
        ExpectNullCheck([&] { (void)(empty == 5); }, {"operator==(int)", 209, "operator==", kMustBeNull});
        ExpectNullCheck([&] { (void)(empty != 5L); }, {"operator!=(long)", 242, "operator!=", kMustBeNull});
        ExpectNullCheck([&] { (void)(empty != 5); }, {"operator!=(int)", 259, "operator!=", kMustBeNull});
        CFloatPtr emptyFloat;
        ExpectNullCheck([&] { emptyFloat.GetIntAlias(); }, {"GetIntAlias", 160, "operator->", kDeref});
        ExpectNullCheck([&] { emptyFloat.GetEnumAlias(); }, {"GetEnumAlias", 160, "operator->", kDeref});
        ExpectNullCheck([&] { GetInterfaceName(nullptr); }, {"GetInterfaceName", 160, "operator->", kDeref});
    }

    class Pointers : public NodeMapFixture
    {
      protected:
        void SetUp() override { Load("all_node_types.xml"); }
    };

    TEST_F(Pointers, ConstructionCastsAndComparisons)
    {
        INode* width = nodeMap.GetNode("Width");
        CIntegerPtr a(width), b(width);
        EXPECT_TRUE(a.IsValid());
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a == dynamic_cast<IInteger*>(width));
        EXPECT_FALSE(a == 0);
        EXPECT_TRUE(a != 0);
        EXPECT_TRUE(a != nullptr);
        // Construction is a checked cast: a node of the wrong kind gives an invalid pointer
        // instead of a bad cast.
        EXPECT_FALSE(CFloatPtr(width).IsValid()) << "an integer is not a float";
        EXPECT_FALSE(CIntegerPtr(nullptr).IsValid());
        EXPECT_TRUE(CIntegerPtr() == 0);
        EXPECT_FALSE(bool(CIntegerPtr()));
        // One IntReg node casts both to a register and to an integer.
        EXPECT_TRUE(CRegisterPtr(nodeMap.GetNode("RegLE32")).IsValid()) << "an IntReg is also a register";
        EXPECT_TRUE(CIntegerPtr(nodeMap.GetNode("RegLE32")).IsValid());
        EXPECT_TRUE(CSelectorPtr(width).IsValid());
        EXPECT_TRUE(CPortPtr(nodeMap.GetNode("Device")).IsValid());
        // The node map pointer casts to its dynamic and device-info interfaces.
        EXPECT_TRUE(CNodeMapDynPtr(nodeMap._Ptr).IsValid());
        EXPECT_TRUE(CDeviceInfoPtr(nodeMap._Ptr).IsValid());
        EXPECT_EQ(a->GetNode(), width);
    }

    TEST_F(Pointers, ReferenceHoldersForwardWhenBoundAndRefuseWhenNot)
    {
        CIntegerRef width("Width");
        // An unbound holder reports NI and knows only its name.
        EXPECT_EQ(width.GetAccessMode(), NI);
        EXPECT_EQ(width.GetName(), "Width");
        EXPECT_FALSE(IsReadable(width.GetAccessMode()));
        try
        {
            width.GetValue();
            FAIL() << "an unbound holder was read";
        }
        catch (const Ostrel::Exception& e)
        {
            EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_ACCESS);
            // The access error names the feature the holder was created for.
            EXPECT_NE(std::string(e.GetErrorMessage()).find("Feature 'Width' not present"), std::string::npos) << e.GetErrorMessage();
        }
        EXPECT_THROW(width.SetValue(1), Ostrel::Exception);
        EXPECT_THROW(width.GetMin(), Ostrel::Exception);
        EXPECT_THROW(width.ToString(), Ostrel::Exception);

        // Once bound, the holder forwards each call to the node, so writes show up through a plain
        // pointer too.
        width.SetReference(nodeMap.GetNode("Width"));
        EXPECT_TRUE(width.IsBound());
        width.SetValue(1024);
        EXPECT_EQ(width.GetValue(), 1024);
        EXPECT_EQ(width(), 1024);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Width"))->GetValue(), 1024);
        EXPECT_EQ(width.GetAccessMode(), RW);

        CFloatRef wrongKind("Width");
        wrongKind.SetReference(nodeMap.GetNode("Width"));
        // Binding checks the node's kind: an integer node leaves a float holder unbound.
        EXPECT_FALSE(wrongKind.IsBound()) << "an integer node does not bind a float holder";

        CStringRef label("DeviceLabel");
        label.SetReference(nodeMap.GetNode("DeviceLabel"));
        EXPECT_EQ(label.GetValue(), "lab camera");
        CBooleanRef enable("Enable");
        enable.SetReference(nodeMap.GetNode("Enable"));
        enable.SetValue(true);
        EXPECT_TRUE(enable.GetValue());
        CCommandRef start("Start");
        start.SetReference(nodeMap.GetNode("Start"));
        start.Execute();
        CRegisterRef blob("Blob");
        blob.SetReference(nodeMap.GetNode("Blob"));
        EXPECT_EQ(blob.GetLength(), 8);
        // Binding null unbinds the holder and brings back NI.
        width.SetReference(nullptr);
        EXPECT_EQ(width.GetAccessMode(), NI);
    }

    TEST_F(Pointers, TypedEnumerationMapsValuesToEntries)
    {
        enum Format
        {
            Format_Mono8,
            Format_Mono16,
            Format_RGB8,
            Format_Bayer,
            NUM_FORMAT
        };
        CEnumerationTRef<Format> format("PixelFormat");
        // The number of enums is set before any value is mapped to a symbolic name.
        format.SetNumEnums(NUM_FORMAT);
        format.SetEnumReference(Format_Mono8, "Mono8");
        format.SetEnumReference(Format_Mono16, "Mono16");
        format.SetEnumReference(Format_RGB8, "RGB8");
        format.SetEnumReference(Format_Bayer, "BayerRG8"); // the device lacks it
        // An unbound typed reference throws instead of returning a value.
        EXPECT_THROW(format.GetValue(), Ostrel::Exception);
        format.SetReference(nodeMap.GetNode("PixelFormat"));
        // This fixture only loads the description, so the Mono8 bytes are written here.
        Poke(0x74, {0x01, 0x00, 0x08, 0x01});
        EXPECT_EQ(format.GetValue(), Format_Mono8);
        format.SetValue(Format_Mono16);
        EXPECT_EQ(format(), Format_Mono16);
        EXPECT_EQ(format.ToString(), "Mono16");
        // The integer value is Mono16's 0x01100007 = 17825799.
        EXPECT_EQ(format.GetIntValue(), 17825799);
        EXPECT_EQ(format.GetEntry(Format_Mono8)->GetSymbolic(), "Mono8");
        // An enum value mapped to a name the device lacks has no entry.
        EXPECT_EQ(format.GetEntry(Format_Bayer), nullptr);
        EXPECT_EQ(format.GetEntry(int64_t(17825799))->GetSymbolic(), "Mono16");
        EXPECT_THROW(format.SetValue(Format_Bayer), Ostrel::Exception);
        // RGB8 has an entry but is not available, so setting it throws like the unmapped Bayer
        // does.
        EXPECT_THROW(format.SetValue(Format_RGB8), Ostrel::Exception) << "RGB8 is not available";
        IEnumerationT<Format>& typed = format;
        EXPECT_EQ(typed.GetValue(), Format_Mono16);

        // The SDK's generated enumeration types work the same way.
        CEnumerationTRef<Ostrel::PixelFormatEnums> sdkTyped("PixelFormat");
        // A typed reference to a generated enumeration type also reports NI while unbound.
        EXPECT_EQ(sdkTyped.GetAccessMode(), NI);
    }

    TEST_F(Pointers, NodeHandlesShareTheEngineNode)
    {
        IntegerNode handle;
        EXPECT_EQ(handle.GetAccessMode(), NI);
        EXPECT_THROW(handle.GetValue(), Ostrel::Exception);
        handle.SetReference(nodeMap.GetNode("Width"));
        handle.SetValue(512);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Width"))->GetValue(), 512);
        IntegerNode copy;
        // The copy takes the handle itself, so it reaches the same node as the original.
        copy.SetNodeHandle(handle.GetNodeHandle());
        EXPECT_EQ(copy.GetValue(), 512);
        EXPECT_EQ(copy.GetName(), "Width");

        // A handle that outlives its node map refuses to work instead of crashing.
        {
            NodeMap temporary;
            temporary.LoadXMLFromFile(gcstring(DataPath("all_node_types.xml").c_str()));
            copy.SetReference(temporary.GetNode("Height"));
            EXPECT_EQ(copy.GetValue(), 480);
        }
        // Once the temporary node map is gone, the handle reports NI and throws on reads.
        EXPECT_EQ(copy.GetAccessMode(), NI);
        EXPECT_THROW(copy.GetValue(), Ostrel::Exception);
    }
} // namespace
