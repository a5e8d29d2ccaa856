// Broken descriptions and hostile inputs: every failure is an Ostrel::Exception whose message
// names the node at fault; nothing crashes or hangs. Also the other ways of loading a
// description (zip file, zip data, injection, merging, extraction).

#include <pthread.h>

#include <exception>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "genapi/formula/Formula.h"
#include "test_genapi_support.h"
#include "test_zip_support.h"

using namespace genapi_test;

namespace
{
    // Wraps node elements in a RegisterDescription with a Port named Device, which pPort elements
    // can name. The major version comes from the argument and the minor version is always 1, so
    // Describe(x, "2") declares schema 2.1, the text the "newer schema" case expects in its
    // message.
    std::string Describe(const std::string& nodes, const char* schemaMajor = "1")
    {
        return std::string("<?xml version=\"1.0\"?>\n<RegisterDescription ModelName=\"T\" VendorName=\"V\" SchemaMajorVersion=\"") +
               schemaMajor +
               "\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" "
               "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n<Port Name=\"Device\"/>\n" +
               nodes + "\n</RegisterDescription>\n";
    }

    // Loads text that must be refused; returns the message.
    std::string LoadError(NodeMap& nodeMap, const std::string& xml)
    {
        // Only Ostrel::Exception is caught, so any other exception type fails the test. A load
        // that succeeds returns a fixed text that contains none of the fragments listed in the
        // cases, so their mustMention checks then fail.
        try
        {
            nodeMap.LoadXMLFromString(gcstring(xml.c_str()));
        }
        catch (const Ostrel::Exception& e)
        {
            return e.GetErrorMessage();
        }
        return "(loaded without an error)";
    }

    std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps the bytes as they are, which the zip tests depend on when they feed
        // the same bytes back as zip data.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // NestedGroups(3) gives three opening Group tags followed by three closing ones, with nothing
    // between them.
    std::string NestedGroups(int depth)
    {
        std::string g;
        for (int i = 0; i < depth; ++i)
            g += "<Group Comment=\"g\">";
        for (int i = 0; i < depth; ++i)
            g += "</Group>";
        return g;
    }

    // what labels the case in failure output; every fragment in mustMention must appear in the
    // error message.
    struct BadDescription
    {
        const char* what;
        std::string xml;
        std::vector<const char*> mustMention;
    };

    TEST(Safety, BrokenDescriptionsAreRefusedNamingTheNode)
    {
        // Most cases go through Describe, so only the node XML is at fault. The last three bypass
        // it, so the root element or the text as a whole is wrong.
        const BadDescription cases[] = {
            {"unknown node kind", Describe("<Frobnicator Name=\"Frob\"><Value>1</Value></Frobnicator>"), {"'Frob'", "<Frobnicator>"}},
            {"missing reference", Describe("<Integer Name=\"A\"><pValue>Nowhere</pValue></Integer>"), {"node 'A'", "'Nowhere'"}},
            {"absurd register length",
                Describe("<Register Name=\"Huge\"><Address>0</Address><Length>0x10000000</Length><AccessMode>RW</AccessMode>"
                         "<pPort>Device</pPort></Register>"),
                {"node 'Huge'", "register length"}},
            {"negative register length",
                Describe("<Register Name=\"Neg\"><Address>0</Address><Length>-4</Length><AccessMode>RW</AccessMode>"
                         "<pPort>Device</pPort></Register>"),
                {"node 'Neg'"}},
            {"integer register too long",
                Describe("<IntReg Name=\"Long\"><Address>0</Address><Length>9</Length><AccessMode>RW</AccessMode>"
                         "<pPort>Device</pPort></IntReg>"),
                {"node 'Long'", "1 to 8 bytes"}},
            {"bits outside the register",
                Describe("<MaskedIntReg Name=\"Bits\"><Address>0</Address><Length>1</Length><AccessMode>RW</AccessMode>"
                         "<pPort>Device</pPort><LSB>4</LSB><MSB>12</MSB></MaskedIntReg>"),
                {"node 'Bits'"}},
            {"not a number", Describe("<Integer Name=\"Num\"><Value>12abc</Value></Integer>"), {"node 'Num'", "12abc"}},
            {"unknown visibility", Describe("<Integer Name=\"Vis\"><Visibility>Wizard</Visibility><Value>1</Value></Integer>"),
                {"node 'Vis'", "Wizard"}},
            {"pPort names no port",
                Describe("<Integer Name=\"I\"><Value>1</Value></Integer><IntReg Name=\"R\"><Address>0</Address><Length>4</Length>"
                         "<AccessMode>RW</AccessMode><pPort>I</pPort></IntReg>"),
                {"node 'R'", "not a Port"}},
            {"element without a name", Describe("<Integer><Value>1</Value></Integer>"), {"no Name"}},
            {"converter without formulas", Describe("<Integer Name=\"P\"><Value>1</Value></Integer><Converter Name=\"C\"><pValue>P</pValue></Converter>"),
                {"node 'C'"}},
            {"newer schema", Describe("<Integer Name=\"I\"><Value>1</Value></Integer>", "2"), {"schema 2.1"}},
            {"groups nested without end", Describe(NestedGroups(100)), {"nested"}},
            {"not GenICam", "<?xml version=\"1.0\"?><html><body/></html>", {"<html>"}},
            {"not XML at all", "this is not xml <<<", {"cannot parse"}},
            {"empty text", "", {"cannot parse"}},
        };
        for (const BadDescription& c : cases)
        {
            // Each case gets a new map, so the node count checked below reflects only this refused
            // load.
            NodeMap nodeMap;
            const std::string message = LoadError(nodeMap, c.xml);
            for (const char* part : c.mustMention)
                EXPECT_NE(message.find(part), std::string::npos) << c.what << ": " << message;
            // A refused load must leave no partly built nodes behind.
            EXPECT_EQ(nodeMap.GetNumNodes(), 0u) << c.what << ": a refused description leaves no nodes";
        }
    }

    // A description with one broken formula still loads: the other features stay usable and
    // the broken node reports its formula's error, naming itself, when it is used.
    TEST(Safety, BrokenFormulasLoadAndFailWhenUsed)
    {
        // Each case adds one broken node next to a working Integer named Good; node is the name
        // the error message must contain.
        const struct
        {
            const char* what;
            const char* node;
        } cases[] = {
            {"<IntSwissKnife Name=\"Bad\"><Formula>1 +</Formula></IntSwissKnife>", "Bad"},
            {"<IntSwissKnife Name=\"Vars\"><Formula>X * 2</Formula></IntSwissKnife>", "Vars"},
            {"<SwissKnife Name=\"Float\"><Formula>(1.5</Formula></SwissKnife>", "Float"},
            {"<IntSwissKnife Name=\"Const\"><Constant Name=\"C\">12abc</Constant><Formula>C</Formula></IntSwissKnife>", "Const"},
            {"<Converter Name=\"Conv\"><pValue>Good</pValue><FormulaTo>FROM</FormulaTo><FormulaFrom>TO +</FormulaFrom></Converter>", "Conv"},
        };
        for (const auto& c : cases)
        {
            NodeMap nodeMap;
            // The load is not guarded, so a broken formula that stopped the description from
            // loading would fail the test here. The Converter case points pValue at Good, so its
            // only flaw is the formula in FormulaFrom.
            nodeMap.LoadXMLFromString(Describe(std::string("<Integer Name=\"Good\"><Value>7</Value></Integer>") + c.what).c_str());
            CIntegerPtr good(nodeMap.GetNode("Good"));
            EXPECT_EQ(good->GetValue(), 7) << c.what;
            // CValuePtr covers both the IntSwissKnife and the Converter cases, since only ToString
            // is needed.
            CValuePtr bad(nodeMap.GetNode(c.node));
            ASSERT_TRUE(bad.IsValid()) << c.what;
            try
            {
                bad->ToString();
                // This line is reached only when ToString returned instead of throwing.
                ADD_FAILURE() << c.what << ": reading the broken node succeeded";
            }
            catch (const Ostrel::Exception& e)
            {
                // The name is searched for in GetErrorMessage; e.what() only supplies the failure
                // text.
                EXPECT_NE(std::string(e.GetErrorMessage()).find(c.node), std::string::npos) << e.what();
            }
        }
    }

    // Application threads and the SDK's own may have small stacks. Sanitized builds make every
    // frame several times larger, so there the same work gets a proportionally larger stack.
#if defined(__SANITIZE_ADDRESS__)
    constexpr size_t kSmallStack = 16 * 256 * 1024;
#else
    // 256 KiB normally; under AddressSanitizer 16 * 256 * 1024 = 4 MiB.
    constexpr size_t kSmallStack = 256 * 1024;
#endif

    // Runs work on a thread with a stack of kSmallStack bytes and returns what it threw.
    std::exception_ptr RunOnSmallStack(const std::function<void()>& work)
    {
        // work is held by reference, so the callable must outlive the thread; that holds because
        // pthread_join waits before this function returns. The thread stores any exception in
        // error.
        struct Job
        {
            const std::function<void()>& work;
            std::exception_ptr error;
        } job{work, nullptr};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // The stack size is set on the attributes before the thread is created, because a thread's
        // stack cannot be resized once it is running.
        pthread_attr_setstacksize(&attributes, kSmallStack);
        pthread_t thread;
        const int created = pthread_create(
            &thread,
            &attributes,
            [](void* argument) -> void* {
                // A lambda without captures converts to the plain function pointer that
                // pthread_create needs. Exceptions must not leave a thread function, so every
                // exception is caught and stored, to be inspected on the test thread.
                Job& j = *static_cast<Job*>(argument);
                try
                {
                    j.work();
                }
                catch (...)
                {
                    j.error = std::current_exception();
                }
                return nullptr;
            },
            &job);
        // Destroying the attributes after creation does not affect a thread that is already
        // running.
        pthread_attr_destroy(&attributes);
        // Failing to start the thread throws std::runtime_error on the calling thread, which is
        // not an Ostrel::Exception and fails the test.
        if (created != 0)
            throw std::runtime_error("cannot start a thread with a small stack");
        // The join must come before job.error is read, because the thread writes it.
        pthread_join(thread, nullptr);
        return job.error;
    }

    TEST(Safety, DeepFormulasFitASmallThreadStack)
    {
        using Ostrel::GenApi::detail::Formula;
        // Brackets that fit inside the formula's own level of nesting.
        const size_t levels = Formula::kMaxNesting - 1;
        // wrapped(2, "(", "A", ")") gives "((A))"; with "SGN(" as the opening text it nests
        // function calls instead.
        auto wrapped = [](size_t depth, const std::string& open, const std::string& core, const std::string& close) {
            std::string text;
            for (size_t k = 0; k < depth; ++k)
                text += open;
            text += core;
            for (size_t k = 0; k < depth; ++k)
                text += close;
            return text;
        };
        // A-(A-(...(A+1)...)): for an even depth it is A+1, with a value stack as deep as the text.
        auto rightNested = [](size_t depth) {
            // With A = 7, rightNested(2) is A-(A-(A+1)), which gives 7-(7-8) = 8.
            std::string text = "A+1";
            for (size_t k = 0; k < depth; ++k)
                text = "A-(" + text + ")";
            return text;
        };
        // Builds an IntSwissKnife whose variable A refers to the named node, with optional
        // Expression elements placed before the Formula.
        auto knife = [](const std::string& name, const std::string& variable, const std::string& formula,
                         const std::string& expressions = std::string()) {
            return "<IntSwissKnife Name=\"" + name + "\"><pVariable Name=\"A\">" + variable + "</pVariable>" +
                   expressions + "<Formula>" + formula + "</Formula></IntSwissKnife>";
        };
        auto chainOfExpressions = [](size_t count) {
            // chainOfExpressions(3) gives E0 = A, E1 = E0 and E2 = E1, so the formula "E2" reaches
            // A through three expressions.
            std::string xml = "<Expression Name=\"E0\">A</Expression>";
            for (size_t k = 1; k < count; ++k)
                xml += "<Expression Name=\"E" + std::to_string(k) + "\">E" + std::to_string(k - 1) + "</Expression>";
            return xml;
        };
        // Nodes evaluating one another nest on the stack as well: a chain of deep formulas.
        std::string nodeChain;
        // Node k reads node k-1 through an even-depth rightNested formula, so each node adds 1: S0
        // = 7, S1 = 8 and so on, so Deep at k = 190 gives 7 + 190 = 197.
        const size_t chainLength = 190;
        for (size_t k = 1; k <= chainLength; ++k)
            nodeChain += knife(k == chainLength ? "Deep" : "S" + std::to_string(k), "S" + std::to_string(k - 1),
                               rightNested(200));
        // The expected values follow from S0 = 7: brackets and expression chains give 7, the even
        // right nesting gives 8, and SGN(7) gives 1.
        const struct
        {
            const char* what;
            std::string nodes;
            const char* value; // nullptr: the node must fail, naming itself and its nesting
        } cases[] = {
            {"brackets at the limit", knife("Deep", "S0", wrapped(levels, "(", "A", ")")), "7"},
            {"right-nested operations at the limit", knife("Deep", "S0", rightNested(levels - 1)), "8"},
            {"function calls at the limit", knife("Deep", "S0", wrapped(levels, "SGN(", "A", ")")), "1"},
            {"expressions used in one another at the limit",
                knife("Deep", "S0", "E" + std::to_string(levels - 1), chainOfExpressions(levels)), "7"},
            {"a chain of nodes with deep formulas", nodeChain, "197"},
            {"brackets beyond the limit", knife("Deep", "S0", wrapped(levels + 1, "(", "A", ")")), nullptr},
            {"a hostile run of brackets", knife("Deep", "S0", wrapped(100000, "(", "A", ")")), nullptr},
            {"a hostile chain of expressions", knife("Deep", "S0", "E2999", chainOfExpressions(3000)), nullptr},
            {"a converter's hostile formula",
                "<Converter Name=\"Deep\"><pValue>S0</pValue><FormulaTo>FROM</FormulaTo><FormulaFrom>" +
                    wrapped(100000, "-(", "TO", ")") + "</FormulaFrom></Converter>",
                nullptr},
        };
        for (const auto& c : cases)
        {
            std::string value;
            // Both loading and reading happen on the small-stack thread, so parsing and evaluation
            // share that stack. value is written there and read here only after the join.
            const std::exception_ptr error = RunOnSmallStack([&] {
                NodeMap nodeMap;
                nodeMap.LoadXMLFromString(
                    Describe("<Integer Name=\"S0\"><Value>7</Value></Integer>" + c.nodes).c_str());
                // .c_str() turns the gcstring into the std::string that value holds.
                value = CValuePtr(nodeMap.GetNode("Deep"))->ToString().c_str();
            });
            if (c.value != nullptr)
            {
                EXPECT_EQ(value, c.value) << c.what;
                EXPECT_FALSE(error) << c.what << ": the node failed";
                continue;
            }
            // The failure message includes whatever the node produced instead of failing.
            ASSERT_TRUE(error) << c.what << ": the node gave " << value;
            try
            {
                // The stored exception is rethrown so it can be caught and inspected by type. An
                // exception that is not an Ostrel::Exception escapes and fails the test.
                std::rethrow_exception(error);
            }
            catch (const Ostrel::Exception& e)
            {
                const std::string message = e.GetErrorMessage();
                // The node's name must appear in single quotes, and the text must say that nesting
                // went past the limit.
                EXPECT_NE(message.find("'Deep'"), std::string::npos) << c.what << ": " << message;
                EXPECT_NE(message.find("nests more than"), std::string::npos) << c.what << ": " << message;
            }
        }
    }

    TEST(Safety, MalformedFileAndMissingFile)
    {
        NodeMap nodeMap;
        EXPECT_THROW(nodeMap.LoadXMLFromFile(gcstring(DataPath("malformed.xml").c_str())), Ostrel::Exception);
        EXPECT_THROW(nodeMap.LoadXMLFromFile("/no/such/file.xml"), Ostrel::Exception);
        // The node map stays usable after a failed load.
        nodeMap.LoadXMLFromFile(gcstring(DataPath("all_node_types.xml").c_str()));
        EXPECT_NE(nodeMap.GetNode("Width"), nullptr);
    }

    // The full message names the place that detected the failure (the node kind's own file and
    // function), never a helper that only throws on its behalf.
    TEST(Safety, FullMessageNamesThePlaceThatFailed)
    {
        // Each node carries one condition for the cases to trigger: Bounded has a maximum of 9,
        // Unported points at Device, which is never connected, and Stepless declares no increment.
        const std::string xml = Describe(
            "<Integer Name=\"Bounded\"><Value>1</Value><Min>0</Min><Max>9</Max></Integer>"
            "<IntReg Name=\"Unported\"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>"
            "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>"
            "<Float Name=\"Stepless\"><Value>1</Value></Float>");
        const struct
        {
            const char* what;
            std::function<void(NodeMap&)> fail;
            const char* file;
            const char* function;
        } cases[] = {
            {"a write out of range", [](NodeMap& m) { CIntegerPtr(m.GetNode("Bounded"))->SetValue(10); }, "IntegerNodes.cpp", "SetInt"},
            {"a register read without a port", [](NodeMap& m) { CIntegerPtr(m.GetNode("Unported"))->GetValue(); }, "IntegerNodes.cpp",
                "GetInt"},
            {"a float without increment", [](NodeMap& m) { CFloatPtr(m.GetNode("Stepless"))->GetInc(); }, "FloatNodes.cpp", "GetFloatInc"},
            {"a file that is not there", [](NodeMap& m) { m.LoadXMLFromFile("/no/such/file.xml"); }, "DescriptionSources.cpp", "ReadDescriptionFile"},
            {"a reference to a missing node",
                [](NodeMap& m) { m.LoadXMLFromString(Describe("<Integer Name=\"X\"><pValue>Missing</pValue></Integer>").c_str()); },
                "NodeLoader.cpp", "Ref"},
        };
        // Each case gets its own map loaded from the same description. The last two cases trigger
        // their failure by loading again onto that map.
        for (const auto& c : cases)
        {
            NodeMap nodeMap;
            nodeMap.LoadXMLFromString(xml.c_str());
            const Ostrel::Exception e = ExpectOstrelException([&] { c.fail(nodeMap); }, c.what);
            const std::string full = e.GetFullErrorMessage();
            // For the first case the full message must contain "IntegerNodes.cpp, line " and "in
            // SetInt)".
            EXPECT_NE(full.find(std::string(c.file) + ", line "), std::string::npos) << c.what << ": " << full;
            EXPECT_NE(full.find(std::string("in ") + c.function + ")"), std::string::npos) << c.what << ": " << full;
        }
    }

    // Real devices ship descriptions with an empty Yes/No or enumerated element; it stands for
    // the schema's default instead of making the whole description unusable.
    TEST(Safety, EmptyYesNoAndEnumeratedElementsTakeTheDefault)
    {
        NodeMap nodeMap;
        // Every element here is empty, except IsDeprecated, which holds only a space and is
        // expected to be treated the same way.
        nodeMap.LoadXMLFromString(Describe(
            "<Integer Name=\"Plain\"><Visibility/><IsDeprecated> </IsDeprecated><ImposedAccessMode/><Streamable/>"
            "<Value>1</Value><Representation/></Integer>"
            "<Float Name=\"Real\"><Value>1</Value><DisplayNotation/></Float>"
            "<IntReg Name=\"Reg\"><Address>0</Address><Length>2</Length><AccessMode/><pPort>Device</pPort><Cachable/>"
            "<Sign/><Endianess/></IntReg>"
            "<Enumeration Name=\"Mode\"><EnumEntry Name=\"A\"><Value>0</Value><IsSelfClearing/></EnumEntry><Value>0</Value></Enumeration>")
                                      .c_str());
        INode* plain = nodeMap.GetNode("Plain");
        EXPECT_FALSE(plain->IsStreamable());
        EXPECT_FALSE(plain->IsDeprecated());
        EXPECT_EQ(plain->GetVisibility(), Beginner);
        EXPECT_EQ(plain->GetAccessMode(), RW);
        EXPECT_EQ(CIntegerPtr(plain)->GetRepresentation(), PureNumber);
        EXPECT_EQ(CFloatPtr(nodeMap.GetNode("Real"))->GetDisplayNotation(), fnAutomatic);
        // The entry declared as A inside Mode is looked up under the name EnumEntry_Mode_A.
        EXPECT_FALSE(CEnumEntryPtr(nodeMap.GetNode("EnumEntry_Mode_A"))->IsSelfClearing());

        // A 4-byte memory port connected as Device gives the register something to read.
        MemoryPort port(4);
        ASSERT_TRUE(nodeMap.Connect(&port, "Device"));
        INode* reg = nodeMap.GetNode("Reg");
        EXPECT_EQ(reg->GetAccessMode(), RW);
        EXPECT_EQ(reg->GetCachingMode(), WriteThrough);
        const uint8_t bytes[] = {0xFE, 0xFF};
        // The bytes are written to the port directly, bypassing the node map. Invalidating the
        // nodes makes the next read go to the port instead of using a cached value.
        port.Write(bytes, 0, 2);
        nodeMap.InvalidateNodes();
        // Read unsigned and little-endian, FE FF gives 0xFFFE = 65534; big-endian would give
        // 0xFEFF, and a signed read would give -2.
        EXPECT_EQ(CIntegerPtr(reg)->GetValue(), 0xFFFE) << "unsigned and little-endian";
    }

    TEST(Safety, CyclesAndArithmeticErrorsFailCleanly)
    {
        NodeMap nodeMap;
        nodeMap.LoadXMLFromFile(gcstring(DataPath("formula_cycle.xml").c_str()));
        for (const char* name : {"CycleA", "CycleB", "LoopX", "LoopY"})
        {
            // Each named node must report the cycle-detection access mode, and reading it as text
            // must throw.
            INode* node = nodeMap.GetNode(name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->GetAccessMode(), _CycleDetectAccesMode) << name;
            EXPECT_THROW(CValuePtr(node)->ToString(), Ostrel::Exception) << name;
        }
        // Reading the value, the minimum or the representation, or writing a value, must all throw
        // rather than recurse.
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("LoopX"))->GetValue(), Ostrel::Exception);
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("LoopX"))->GetMin(), Ostrel::Exception);
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("LoopY"))->GetRepresentation(), Ostrel::Exception);
        EXPECT_THROW(CIntegerPtr(nodeMap.GetNode("LoopX"))->SetValue(1), Ostrel::Exception);
        EXPECT_FALSE(IsReadable(nodeMap.GetNode("GuardedByItself")->GetAccessMode()));
        // Fine, in the same file as the cycles, still reads 5.
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Fine"))->GetValue(), 5);
        try
        {
            // The error for a division by zero must name Divide.
            CIntegerPtr(nodeMap.GetNode("Divide"))->GetValue();
            FAIL() << "a division by zero gave a value";
        }
        catch (const Ostrel::Exception& e)
        {
            EXPECT_NE(std::string(e.GetErrorMessage()).find("Divide"), std::string::npos) << e.GetErrorMessage();
        }
    }

    TEST(Safety, RuntimeLengthsAndBuffersAreChecked)
    {
        NodeMap nodeMap;
        // Var takes its length from Len at run time, so the length can be changed after loading.
        nodeMap.LoadXMLFromString(gcstring(Describe(
            "<Integer Name=\"Len\"><Value>4</Value></Integer>"
            "<Register Name=\"Var\"><Address>0</Address><pLength>Len</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort></Register>")
                                               .c_str()));
        MemoryPort port(16);
        nodeMap.Connect(&port);
        CRegisterPtr reg(nodeMap.GetNode("Var"));
        uint8_t buffer[4];
        // With Len at 4, reading 4 bytes from the 16-byte port succeeds.
        reg->Get(buffer, 4);
        // 1 << 40 bytes is one TiB, so the next read must be refused with a message that names
        // node 'Var'.
        CIntegerPtr(nodeMap.GetNode("Len"))->SetValue(1LL << 40);
        try
        {
            reg->Get(buffer, 4);
            FAIL() << "a register of a terabyte was read";
        }
        catch (const Ostrel::Exception& e)
        {
            EXPECT_NE(std::string(e.GetErrorMessage()).find("node 'Var'"), std::string::npos) << e.GetErrorMessage();
        }
        CIntegerPtr(nodeMap.GetNode("Len"))->SetValue(64);
        EXPECT_THROW(reg->Get(buffer, 4, false, true), Ostrel::Exception) << "the port refuses memory it does not have";
        CPortPtr device(nodeMap.GetNode("Device"));
        // A null buffer and a negative length must both be refused.
        EXPECT_THROW(device->Read(nullptr, 0, 4), Ostrel::Exception);
        EXPECT_THROW(device->Read(buffer, 0, -1), Ostrel::Exception);
    }

    void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream(path, std::ios::binary) << MakeZip(files);
    }

    TEST(Loading, ZipFileAndZipData)
    {
        const std::string xml = ReadFile(DataPath("all_node_types.xml"));
        const std::string path = ::testing::TempDir() + "ostrel_genapi_test.zip";
        // The zip lists a text file before the description, so the loader must pick out
        // Camera.xml; reading Height as 480 shows it did.
        WriteZip(path, {{"readme.txt", "not the description"}, {"Camera.xml", xml}});

        NodeMap fromFile;
        fromFile.LoadXMLFromZIPFile(gcstring(path.c_str()));
        EXPECT_EQ(CIntegerPtr(fromFile.GetNode("Height"))->GetValue(), 480);

        const std::string data = ReadFile(path);
        NodeMap fromData;
        // The same zip bytes loaded from memory must produce the same number of nodes as loading
        // the file.
        fromData.LoadXMLFromZIPData(data.data(), data.size());
        EXPECT_EQ(fromData.GetNumNodes(), fromFile.GetNumNodes());

        EXPECT_THROW(fromData.LoadXMLFromZIPData(xml.data(), xml.size()), Ostrel::Exception) << "plain XML is no zip";
        EXPECT_THROW(fromData.LoadXMLFromZIPData(nullptr, 10), Ostrel::Exception);
        const std::string noXml = ::testing::TempDir() + "ostrel_genapi_noxml.zip";
        WriteZip(noXml, {{"readme.txt", "nothing"}});
        EXPECT_THROW(fromData.LoadXMLFromZIPFile(gcstring(noXml.c_str())), Ostrel::Exception);
        EXPECT_THROW(fromData.LoadXMLFromZIPFile("/no/such.zip"), Ostrel::Exception);
        std::remove(path.c_str());
        std::remove(noXml.c_str());
    }

    TEST(Loading, InjectMergeExtractAndPreprocess)
    {
        const std::string target = ReadFile(DataPath("all_node_types.xml"));
        // The injected description redefines Height in the Standard namespace with the value 999,
        // and adds Injected, which reads Height.
        const std::string inject = Describe(
            "<Integer Name=\"Height\" NameSpace=\"Standard\"><Value>999</Value></Integer>"
            "<Integer Name=\"Injected\"><pValue>Height</pValue></Integer>");
        NodeMap nodeMap;
        nodeMap.LoadXMLFromStringInject(gcstring(target.c_str()), gcstring(inject.c_str()));
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Height"))->GetValue(), 999) << "an injected node replaces the target's";
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("Injected"))->GetValue(), 999);
        EXPECT_EQ(CIntegerPtr(nodeMap.GetNode("PayloadSize"))->GetAccessMode(), NI) << "Width has no port here";

        const std::string dir = ::testing::TempDir();
        const std::string injectPath = dir + "ostrel_inject.xml", merged = dir + "ostrel_merged.xml";
        std::ofstream(injectPath) << inject;
        // Merging, extraction and preprocessing go through the node map's Dyn() interface.
        INodeMapDyn& dyn = nodeMap.Dyn();
        // The merge writes its result to the third path, which is then loaded like any other
        // description file.
        dyn.MergeXMLFiles(gcstring(DataPath("all_node_types.xml").c_str()), gcstring(injectPath.c_str()), gcstring(merged.c_str()));
        NodeMap mergedMap;
        mergedMap.LoadXMLFromFile(gcstring(merged.c_str()));
        EXPECT_EQ(CIntegerPtr(mergedMap.GetNode("Injected"))->GetValue(), 999);
        NodeMap injectedFromFiles;
        injectedFromFiles.LoadXMLFromFileInject(gcstring(DataPath("all_node_types.xml").c_str()), gcstring(injectPath.c_str()));
        // Injecting from files must give the same number of nodes as injecting from strings.
        EXPECT_EQ(injectedFromFiles.GetNumNodes(), nodeMap.GetNumNodes());

        gcstring subtree;
        // The extracted text must load on its own: it brings Width and RegLE32 along with
        // PayloadSize but leaves Gain out.
        dyn.ExtractIndependentSubtree(gcstring(target.c_str()), "", "PayloadSize", subtree);
        NodeMap extracted;
        extracted.LoadXMLFromString(subtree);
        EXPECT_NE(extracted.GetNode("Width"), nullptr) << "the nodes PayloadSize depends on come along";
        EXPECT_NE(extracted.GetNode("RegLE32"), nullptr);
        EXPECT_EQ(extracted.GetNode("Gain"), nullptr);
        // Asking for a node the description lacks must throw.
        EXPECT_THROW(dyn.ExtractIndependentSubtree(gcstring(target.c_str()), "", "NoSuchNode", subtree), Ostrel::Exception);

        const std::string copy = dir + "ostrel_preprocessed.xml";
        dyn.PreprocessXMLFromFile(gcstring(DataPath("all_node_types.xml").c_str()), "", gcstring(copy.c_str()), xvLoad);
        NodeMap preprocessed;
        preprocessed.LoadXMLFromFile(gcstring(copy.c_str()));
        // The expected count is the merged map's count minus one, matching a copy without the
        // Injected node that the merge added.
        EXPECT_EQ(preprocessed.GetNumNodes(), mergedMap.GetNumNodes() - 1);
        // Naming a stylesheet must be refused.
        EXPECT_THROW(dyn.PreprocessXMLFromFile(gcstring(DataPath("all_node_types.xml").c_str()), "style.xsl", gcstring(copy.c_str())),
            Ostrel::Exception);
        gcstring_vector versions;
        dyn.GetSupportedSchemaVersions(versions);
        EXPECT_EQ(versions.size(), 2u);
        // The temporary files are removed only here, after all checks have run.
        for (const std::string& p : {injectPath, merged, copy})
            std::remove(p.c_str());
    }
} // namespace
