// The GenICam string, file, URL and environment utilities and the constants of their header.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/GCUtilities"
#include "test_support.h"

namespace GC = Ostrel::GenICam;
using GC::gcstring;
using GC::gcstring_vector;
using ostrel_test::Bytes;
using ostrel_test::ExpectOstrelException;

namespace
{
    // Copies each element out through at, so that lists compare as std::vector<std::string> and
    // failures print readable values.
    std::vector<std::string> Strings(const gcstring_vector& list)
    {
        std::vector<std::string> result;
        for (size_t i = 0; i < list.size(); ++i)
        {
            result.push_back(Bytes(list.at(i)));
        }
        return result;
    }

    // Sets or unsets an environment variable for one test and restores it afterwards.
    class ScopedEnvironment
    {
      public:
        // Remembers whether the variable existed and its old value before changing it. A null
        // value unsets the variable, and setenv overwrites any current value.
        ScopedEnvironment(const char* name, const char* value) : m_name(name)
        {
            const char* old = std::getenv(name);
            m_hadValue = old != nullptr;
            if (old)
                m_oldValue = old;
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        // Restores the exact earlier state: the old value if there was one, otherwise unset. This
        // differs from setting it to an empty text.
        ~ScopedEnvironment()
        {
            if (m_hadValue)
                setenv(m_name.c_str(), m_oldValue.c_str(), 1);
            else
                unsetenv(m_name.c_str());
        }

      private:
        std::string m_name;
        std::string m_oldValue;
        // This flag is needed because an empty m_oldValue cannot tell "unset" apart from "set to
        // empty".
        bool m_hadValue = false;
    };

    // An empty function whose address lies in the test program rather than in the SDK library. It
    // serves as the program-side address in the module path test.
    void MainProgramFunction()
    {
    }
} // namespace

// ---------------------------------------------------------------------------------------
// Tokenize

TEST(Tokenize, SplitsAtEachDelimiterCharacterAndSkipsEmptyTokens)
{
    struct Case
    {
        const char* input;
        const char* delimiters;
        std::vector<std::string> expected;
    };
    // Each delimiter character separates on its own, runs of delimiters produce no empty tokens,
    // and an empty delimiter set leaves the whole input as one token.
    const Case cases[] = {
        {"a b c", " ", {"a", "b", "c"}},
        {"  leading and trailing  ", " ", {"leading", "and", "trailing"}},
        {"many    blanks", " ", {"many", "blanks"}},
        {"", " ", {}},
        {"   ", " ", {}},
        {"single", " ", {"single"}},
        {"a,b;;c", ",;", {"a", "b", "c"}},         // each character separates on its own
        {"a, b", ",", {"a", " b"}},                // blanks are data unless they are delimiters
        {"x::y", "::", {"x", "y"}},                // not a multi-character separator
        {"no delimiters here", "", {"no delimiters here"}},
        {"Width\tHeight\nOffsetX", "\t\n", {"Width", "Height", "OffsetX"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.input + "' at '" + c.delimiters + "'");
        gcstring_vector tokens;
        const size_t added = GC::Tokenize(gcstring(c.input), tokens, gcstring(c.delimiters));
        EXPECT_EQ(Strings(tokens), c.expected);
        // The return value counts only the tokens added by this call.
        EXPECT_EQ(added, c.expected.size());
    }
}

TEST(Tokenize, DefaultDelimiterIsABlankAndTokensAreAppended)
{
    gcstring_vector tokens;
    tokens.push_back(gcstring("kept"));
    // Only the blank splits, so "a,b c" gives "a,b" and "c". The result is 2 because "kept" was
    // already in the list.
    EXPECT_EQ(GC::Tokenize(gcstring("a,b c"), tokens), 2u);
    EXPECT_EQ(Strings(tokens), (std::vector<std::string>{"kept", "a,b", "c"}));
}

// ---------------------------------------------------------------------------------------
// GetFiles

class GetFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX with a unique name and creates the folder, so parallel runs
        // do not collide.
        char pattern[] = "/tmp/ostrel-getfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The files are created out of order, so a sorted result has to come from GetFiles itself.
        // The dot file checks how hidden names are treated.
        for (const char* name : {"b.txt", "a.txt", "c.xml", ".hidden.txt"})
        {
            // The temporary stream writes "x" and closes at the end of the statement, so each file
            // exists with content before the listing.
            std::ofstream(m_dir + "/" + name) << "x";
        }
        ASSERT_EQ(mkdir((m_dir + "/sub").c_str(), 0755), 0);
        // A folder named like a .txt file lets the name patterns match a folder, and lets the
        // folder filter be told apart from name matching.
        ASSERT_EQ(mkdir((m_dir + "/zdir.txt").c_str(), 0755), 0);
        std::ofstream(m_dir + "/sub/inner.txt") << "x";
    }

    void TearDown() override
    {
        // The single quotes keep the path as one shell word. A non-zero exit status marks the test
        // as failed.
        const std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::vector<std::string> List(const std::string& pattern, bool directoriesOnly)
    {
        gcstring_vector names;
        // Patterns are given as full paths. The expected results show that only bare names come
        // back, without the folder part.
        GC::GetFiles(gcstring((m_dir + "/" + pattern).c_str()), names, directoriesOnly);
        return Strings(names);
    }

    std::string m_dir;
};

TEST_F(GetFilesTest, ListsMatchingNamesSorted)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* pattern;
        bool directoriesOnly;
        Names expected;
    };
    const Case cases[] = {
        {"*", false, {"a.txt", "b.txt", "c.xml", "sub", "zdir.txt"}},
        {"*.txt", false, {"a.txt", "b.txt", "zdir.txt"}},
        {"?.xml", false, {"c.xml"}},
        {"[ab].txt", false, {"a.txt", "b.txt"}},
        {".*", false, {".hidden.txt"}}, // "." and ".." are never listed
        {"*/*.txt", false, {"inner.txt"}},
        {"*", true, {"sub", "zdir.txt"}},
        {"*.txt", true, {"zdir.txt"}},
        {".*", true, {}},
        {"*.none", false, {}},
        {"missing-folder/*", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + (c.directoriesOnly ? " (folders)" : ""));
        EXPECT_EQ(List(c.pattern, c.directoriesOnly), c.expected);
    }
}

TEST_F(GetFilesTest, AppendsToWhatTheListHolds)
{
    gcstring_vector names;
    names.push_back(gcstring("earlier"));
    GC::GetFiles(gcstring((m_dir + "/*.xml").c_str()), names);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"earlier", "c.xml"}));
    // An empty pattern adds nothing and does not throw.
    GC::GetFiles(gcstring(""), names);
    EXPECT_EQ(names.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// URL encoding

TEST(UrlEncoding, EncodesAndDecodesTheTableOfCases)
{
    struct Case
    {
        std::string decoded;
        std::string encoded;
    };
    // Letters, digits and "-._~" pass through unchanged. Every other byte becomes '%' followed by
    // two upper-case hex digits, for example ':' to %3A, '/' to %2F and ' ' to %20. Bytes above
    // 0x7F are encoded one at a time.
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"file:///C:/x y.xml", "file%3A%2F%2F%2FC%3A%2Fx%20y.xml"},
        {"100%", "100%25"},
        {"a+b", "a%2Bb"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"}, // UTF-8, byte by byte, upper-case hex
        {"\xFF\x01", "%FF%01"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(Bytes(GC::UrlEncode(gcstring(c.decoded.data(), c.decoded.size()))), c.encoded);
        // Decoding the expected encoding must give back the original bytes, so each row checks
        // both directions.
        const gcstring decoded = GC::UrlDecode(gcstring(c.encoded.data(), c.encoded.size()));
        EXPECT_EQ(Bytes(decoded), c.decoded);
    }
}

TEST(UrlEncoding, DecodingKeepsMalformedEscapesAndAcceptsLowerCase)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // An escape counts only when '%' is followed by two hex digits in either case; anything else
    // is copied as it stands. For "%%41", the first '%' is kept because '%' is not hex, and then
    // "%41" becomes "A". For "%2541", "%25" becomes '%' and the "41" after it is not read again.
    const Case cases[] = {
        {"%41%42", "AB"},
        {"%c3%a9", "\xC3\xA9"},
        {"%", "%"},
        {"abc%", "abc%"},
        {"%4", "%4"},
        {"%4G", "%4G"},
        {"%G4", "%G4"},
        {"%%41", "%A"},
        {"%2541", "%41"}, // decoded once, not twice
        {"a+b", "a+b"},   // '+' is no blank
        {"100% sure", "100% sure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Bytes(GC::UrlDecode(gcstring(c.input))), c.expected);
    }
}

TEST(UrlEncoding, RoundTripOfEveryNonNulByte)
{
    std::string all;
    // Builds every byte from 1 to 255 in order.
    for (int byte = 1; byte < 256; ++byte)
    {
        all += static_cast<char>(byte);
    }
    const gcstring encoded = GC::UrlEncode(gcstring(all.data(), all.size()));
    for (const char ch : Bytes(encoded))
    {
        // After encoding, only unreserved characters and the '%' of the escapes may remain.
        const bool unreserved = std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("-._~%", ch);
        EXPECT_TRUE(unreserved) << "byte " << int(static_cast<unsigned char>(ch)) << " left unencoded";
    }
    EXPECT_EQ(Bytes(GC::UrlDecode(encoded)), all);
}

// ---------------------------------------------------------------------------------------
// Environment

TEST(Environment, ReplaceEnvironmentVariablesTable)
{
    // These guards are locals, so all six variables go back to their earlier state in reverse
    // order at the end of the test.
    ScopedEnvironment a("OSTREL_TEST_A", "alpha");
    ScopedEnvironment b("OSTREL_TEST_B", "be ta");
    ScopedEnvironment self("OSTREL_TEST_SELF", "$(OSTREL_TEST_SELF)");
    ScopedEnvironment nested("OSTREL_TEST_NESTED", "$(OSTREL_TEST_A)");
    ScopedEnvironment empty("OSTREL_TEST_EMPTY", "");
    ScopedEnvironment unset("OSTREL_TEST_UNSET", nullptr);
    struct Case
    {
        const char* input;
        bool blanks;
        const char* expected;
    };
    // Unset and empty variables both expand to nothing. Inserted values are never scanned again,
    // so a self-reference or a nested reference stays as literal text. With the blanks flag, every
    // blank in the result becomes %20, including those in the literal text around the reference,
    // not only those in the value.
    const Case cases[] = {
        {"$(OSTREL_TEST_A)", false, "alpha"},
        {"x/$(OSTREL_TEST_A)/$(OSTREL_TEST_A)/y", false, "x/alpha/alpha/y"},
        {"[$(OSTREL_TEST_UNSET)]", false, "[]"},
        {"[$(OSTREL_TEST_EMPTY)]", false, "[]"},
        {"no references", false, "no references"},
        {"$(OSTREL_TEST_A", false, "$(OSTREL_TEST_A"},                   // unterminated
        {"$(OSTREL_TEST_A $(OSTREL_TEST_B)", false, "$(OSTREL_TEST_A be ta"}, // first one never closed
        {"$(OSTREL_TEST_SELF)", false, "$(OSTREL_TEST_SELF)"},           // no loop on itself
        {"$(OSTREL_TEST_NESTED)", false, "$(OSTREL_TEST_A)"},            // inserted text is not expanded
        {"$(OSTREL_TEST_SELF)$(OSTREL_TEST_A)", false, "$(OSTREL_TEST_SELF)alpha"},
        {"$ (OSTREL_TEST_A) $", false, "$ (OSTREL_TEST_A) $"},
        {"a $(OSTREL_TEST_B) c", true, "a%20be%20ta%20c"},
        {"a $(OSTREL_TEST_B) c", false, "a be ta c"},
        {"", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + (c.blanks ? " (blanks)" : ""));
        gcstring buffer(c.input);
        GC::ReplaceEnvironmentVariables(buffer, c.blanks);
        EXPECT_EQ(Bytes(buffer), c.expected);
    }
}

TEST(Environment, ValueQueries)
{
    ScopedEnvironment set("OSTREL_TEST_SET", "/opt/value");
    ScopedEnvironment empty("OSTREL_TEST_EMPTY", "");
    ScopedEnvironment unset("OSTREL_TEST_UNSET", nullptr);

    EXPECT_EQ(Bytes(GC::GetValueOfEnvironmentVariable(gcstring("OSTREL_TEST_SET"))), "/opt/value");
    EXPECT_EQ(Bytes(GC::GetValueOfEnvironmentVariable(gcstring("OSTREL_TEST_EMPTY"))), "");
    // The single-argument form throws for an unset variable, with an exact message naming it.
    const auto e = ExpectOstrelException([] { GC::GetValueOfEnvironmentVariable(gcstring("OSTREL_TEST_UNSET")); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_RUN_TIME);
    EXPECT_STREQ(e.GetErrorMessage(), "Environment variable 'OSTREL_TEST_UNSET' is not set");

    gcstring content("untouched");
    // The two-argument form reports an unset variable through its return value and leaves the
    // output unchanged.
    EXPECT_FALSE(GC::GetValueOfEnvironmentVariable(gcstring("OSTREL_TEST_UNSET"), content));
    EXPECT_EQ(Bytes(content), "untouched");
    EXPECT_TRUE(GC::GetValueOfEnvironmentVariable(gcstring("OSTREL_TEST_SET"), content));
    EXPECT_EQ(Bytes(content), "/opt/value");
    // An empty value still counts as set, which differs from unset.
    EXPECT_TRUE(GC::GetValueOfEnvironmentVariable(gcstring("OSTREL_TEST_EMPTY"), content));
    EXPECT_EQ(Bytes(content), "");

    EXPECT_TRUE(GC::DoesEnvironmentVariableExist(gcstring("OSTREL_TEST_SET")));
    EXPECT_TRUE(GC::DoesEnvironmentVariableExist(gcstring("OSTREL_TEST_EMPTY")));
    EXPECT_FALSE(GC::DoesEnvironmentVariableExist(gcstring("OSTREL_TEST_UNSET")));
}

// ---------------------------------------------------------------------------------------
// Folders of the GenICam layer

TEST(GenICamFolders, SetterWinsOverEnvironmentAndNeitherIsAnError)
{
    // Each row pairs a folder's getter and setter with the two names that the missing-value error
    // must mention.
    struct Folder
    {
        gcstring (*get)();
        void (*set)(const gcstring&);
        const char* setterName;
        const char* environmentVariable;
    };
    const Folder folders[] = {
        {&GC::GetGenICamCacheFolder, &GC::SetGenICamCacheFolder, "SetGenICamCacheFolder", "GENICAM_CACHE"},
        {&GC::GetGenICamLogConfig, &GC::SetGenICamLogConfig, "SetGenICamLogConfig", "GENICAM_LOG_CONFIG"},
        {&GC::GetGenICamCLProtocolFolder, &GC::SetGenICamCLProtocolFolder, "SetGenICamCLProtocolFolder",
         "GENICAM_CLPROTOCOL"},
    };
    for (const Folder& folder : folders)
    {
        SCOPED_TRACE(folder.environmentVariable);
        ScopedEnvironment unset(folder.environmentVariable, nullptr);
        // An empty text removes any earlier setter value. With the variable also unset, the getter
        // has no source and throws.
        folder.set(gcstring(""));

        const auto e = ExpectOstrelException([&] { folder.get(); });
        EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_RUN_TIME);
        const std::string message = e.GetErrorMessage();
        EXPECT_NE(message.find(folder.setterName), std::string::npos) << message;
        EXPECT_NE(message.find(folder.environmentVariable), std::string::npos) << message;

        {
            // The inner scope restores the unset variable before the "/only/setter" check, so that
            // check shows the setter value works on its own.
            ScopedEnvironment set(folder.environmentVariable, "/from/environment");
            EXPECT_EQ(Bytes(folder.get()), "/from/environment");
            folder.set(gcstring("/from/setter"));
            EXPECT_EQ(Bytes(folder.get()), "/from/setter");
            // Setting an empty text removes the setter value, so the getter falls back to the
            // environment.
            folder.set(gcstring("")); // removes the setting: the environment applies again
            EXPECT_EQ(Bytes(folder.get()), "/from/environment");
        }
        folder.set(gcstring("/only/setter"));
        EXPECT_EQ(Bytes(folder.get()), "/only/setter");
        // The setting persists between calls, so it is cleared here to keep it from leaking into
        // the next row or the next test.
        folder.set(gcstring(""));
    }
}

TEST(GenICamFolders, TheThreeSettingsAreIndependent)
{
    // With all three variables unset, the getters can only return setter values. Reading all three
    // back shows that each setter changed only its own folder.
    ScopedEnvironment cache("GENICAM_CACHE", nullptr);
    ScopedEnvironment log("GENICAM_LOG_CONFIG", nullptr);
    ScopedEnvironment cl("GENICAM_CLPROTOCOL", nullptr);
    GC::SetGenICamCacheFolder(gcstring("/cache"));
    GC::SetGenICamLogConfig(gcstring("/log.properties"));
    GC::SetGenICamCLProtocolFolder(gcstring("/clprotocol"));
    EXPECT_EQ(Bytes(GC::GetGenICamCacheFolder()), "/cache");
    EXPECT_EQ(Bytes(GC::GetGenICamLogConfig()), "/log.properties");
    EXPECT_EQ(Bytes(GC::GetGenICamCLProtocolFolder()), "/clprotocol");
    // The settings are cleared again because they persist beyond this test.
    GC::SetGenICamCacheFolder(gcstring(""));
    GC::SetGenICamLogConfig(gcstring(""));
    GC::SetGenICamCLProtocolFolder(gcstring(""));
}

// ---------------------------------------------------------------------------------------
// Errors and modules

TEST(ThrowBadAlloc, ThrowsTheAllocationError)
{
    const auto e = ExpectOstrelException([] { GC::ThrowBadAlloc(); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION);
    // The message is compared in full, not just by its error code.
    EXPECT_STREQ(e.GetErrorMessage(), "BadAllocException Out of memory");
}

TEST(GetModulePathFromFunction, NamesTheModuleOfAnAddress)
{
    // Only the end of the path is compared, because the install folder varies.
    const std::string ending = "/libOstrel.so.4";
    // UrlEncode is defined in the SDK library, so its address must resolve to that library's file.
    const std::string library = Bytes(GC::GetModulePathFromFunction(reinterpret_cast<void*>(&GC::UrlEncode)));
    ASSERT_GE(library.size(), ending.size());
    EXPECT_EQ(library.substr(library.size() - ending.size()), ending) << library;
    EXPECT_EQ(library[0], '/') << "the path is absolute";
    // A null address resolves to the same library as an SDK function does.
    EXPECT_EQ(Bytes(GC::GetModulePathFromFunction(nullptr)), library) << "null stands for the SDK library";

    char program[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    ASSERT_GT(length, 0);
    EXPECT_EQ(Bytes(GC::GetModulePathFromFunction(reinterpret_cast<void*>(&MainProgramFunction))),
              std::string(program, static_cast<size_t>(length)));
}

TEST(GetModulePathFromFunction, AnAddressOutsideEveryModuleIsAnError)
{
    // A heap block lies outside every loaded module's image, so the lookup must fail with a
    // run-time error.
    std::vector<char> heap(64);
    const auto e = ExpectOstrelException([&] { GC::GetModulePathFromFunction(heap.data()); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_RUN_TIME);
}

// ---------------------------------------------------------------------------------------
// Constants of the header

TEST(GCUtilitiesHeader, ConstantsAndLocationMacros)
{
    EXPECT_EQ(USE_TEMP_CACHE_FILE, 1);
    EXPECT_STREQ(PLATFORM_NAME, "Linux32_i86");

    // Used in code, the location macros name the place where they are used.
    const int line = __LINE__ + 1;
    const std::string location = __LOCATION__;
    // __LOCATION__ gives the file name, then the line in parentheses, with no space between.
    EXPECT_EQ(location, std::string(__FILE__) + "(" + std::to_string(line) + ")");
    // Both uses of __LINE__ are on the same line, so the text and the number must match.
    EXPECT_EQ(std::string(__LINE_STR__), std::to_string(__LINE__));
    struct Prefix
    {
        std::string text;
        int line; // where the macro was used
        const char* kind;
    };
    // Each row uses the macro and __LINE__ on the same line, so the recorded line is where the
    // macro was used.
    const Prefix prefixes[] = {
        {__WARN__, __LINE__, " : WARNING : "},
        {__ERR__, __LINE__, " : ERROR : "},
        {__TODO__, __LINE__, " : TBD : "},
    };
    for (const Prefix& prefix : prefixes)
    {
        // Each prefix is the location text followed by its kind marker.
        EXPECT_EQ(prefix.text, std::string(__FILE__) + "(" + std::to_string(prefix.line) + ")" + prefix.kind);
    }
}

TEST(GCUtilitiesHeader, LocationMacrosStayOnTheLinesTheBindingExports)
{
    // The binding exports the macros' texts as expanded where they are defined, so their
    // line numbers are part of the interface.
    const std::string path = std::string(OSTREL_SOURCE_DIR) + "/include/OstrelGenApi/GCUtilities";
    // If the file cannot be opened, ASSERT_TRUE stops the test before any line is checked.
    std::ifstream header(path);
    ASSERT_TRUE(header.good()) << path;
    const std::pair<int, const char*> expected[] = {
        {242, "#define __LINE_STR__ "},
        {243, "#define __LOCATION__ __FILE__ \"(\" __LINE_STR__ \")\""},
        {247, "#define __WARN__ __LOCATION__ \" : WARNING : \""},
        {248, "#define __ERR__ __LOCATION__ \" : ERROR : \""},
        {249, "#define __TODO__ __LOCATION__ \" : TBD : \""},
    };
    std::vector<std::string> lines;
    // The lines are collected in order, so the line number n is at index n - 1.
    for (std::string line; std::getline(header, line);)
    {
        lines.push_back(line);
    }
    for (const auto& entry : expected)
    {
        // A header shorter than the expected line stops the test instead of reading past the
        // vector.
        ASSERT_GE(lines.size(), static_cast<size_t>(entry.first));
        const std::string& line = lines[entry.first - 1];
        // Only the start of each line is compared, so anything after the given text on that line
        // is not checked.
        EXPECT_EQ(line.compare(0, std::strlen(entry.second), entry.second), 0)
            << "line " << entry.first << " is: " << line;
    }
}
