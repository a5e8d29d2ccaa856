// The SDK string and string list: the operations the GenICam layer and the binding rely on,
// with the edge cases where a byte string differs from a C string.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/GCString.h"
#include "test_support.h"

using Ostrel::GenICam::gcstring;
using Ostrel::GenICam::gcstring_vector;
using ostrel_test::Bytes;
using ostrel_test::ExpectOstrelException;

TEST(GCString, NposIsTheLargestSizeAndIsWhatFailedSearchesReturn)
{
    // npos is the largest size_t, so no real position can ever equal it.
    EXPECT_EQ(gcstring::npos, SIZE_MAX);
    EXPECT_EQ(gcstring::_npos(), gcstring::npos);
    EXPECT_EQ(gcstring("abc").find('z'), gcstring::npos);
}

TEST(GCString, ConstructorsBuildTheExpectedBytes)
{
    EXPECT_EQ(Bytes(gcstring()), "");
    EXPECT_EQ(Bytes(gcstring("camera")), "camera");
    // The counted constructor takes only the first 3 bytes of "camera".
    EXPECT_EQ(Bytes(gcstring("camera", 3)), "cam");
    EXPECT_EQ(Bytes(gcstring(4, 'x')), "xxxx");
    EXPECT_EQ(Bytes(gcstring(std::string("std"))), "std");
    const gcstring original("copy me");
    gcstring copy(original);
    // Appending to the copy and then checking the source shows that the two do not share storage.
    copy += "!";
    EXPECT_EQ(Bytes(original), "copy me") << "a copy must not share storage with its source";
    // A null text is the empty text, never a crash.
    EXPECT_TRUE(gcstring(static_cast<const char*>(nullptr)).empty());
    // A null pointer with length 0 is accepted as empty. The next test shows that a non-zero
    // length with null is refused.
    EXPECT_TRUE(gcstring(nullptr, 0).empty());
}

TEST(GCString, NullTextWithALengthIsRefused)
{
    // The helper hands back the caught exception so that its error code and message can be
    // checked.
    const auto e = ExpectOstrelException([] { gcstring s(nullptr, 5); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_INVALID_ARGUMENT);
    gcstring target("keep");
    ExpectOstrelException([&] { target.assign(nullptr, 2); });
    // A refused assign leaves the previous contents untouched.
    EXPECT_EQ(Bytes(target), "keep");
}

TEST(GCString, EmbeddedNulIsKeptByTheCountedForms)
{
    // raw has no terminator. Only the counted forms can take all 3 bytes, including the NUL in the
    // middle.
    const char raw[] = {'a', '\0', 'b'};
    const gcstring s(raw, 3);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(std::strlen(s.c_str()), 1u) << "c_str() ends at the first NUL for C readers";
    EXPECT_EQ(s.find('\0'), 1u);
    EXPECT_EQ(s.find('b'), 2u);
    // Compared with "a", the first byte is equal and s is longer, so s sorts after it and compare
    // is positive.
    EXPECT_FALSE(s == "a") << "the bytes after the NUL take part in comparisons";
    EXPECT_TRUE(s != "a");
    EXPECT_GT(s.compare(gcstring("a")), 0);

    gcstring assigned;
    assigned.assign(raw, 3);
    EXPECT_EQ(assigned, s);
    gcstring viaC;
    viaC.assign(raw); // the NUL-terminated form stops at the NUL
    EXPECT_EQ(viaC.size(), 1u);
}

TEST(GCString, FindCases)
{
    struct Case
    {
        const char* haystack;
        const char* needle;
        size_t offset;
        size_t expected;
    };
    const size_t npos = gcstring::npos;
    // "ExposureTime" is 12 bytes long and "Time" starts at 8, so a search from 9 fails. An empty
    // needle matches at any offset up to and including the size, so 12 is found and 13 gives npos.
    const Case cases[] = {
        {"ExposureTime", "Time", 0, 8},
        {"ExposureTime", "Time", 8, 8},
        {"ExposureTime", "Time", 9, npos},
        {"ExposureTime", "e", 0, 7},
        {"ExposureTime", "e", 8, 11},
        {"ExposureTime", "", 0, 0},
        {"ExposureTime", "", 12, 12}, // the empty text is found at the end
        {"ExposureTime", "", 13, npos},
        {"ExposureTime", "x", npos, npos},
        {"", "", 0, 0},
        {"", "a", 0, npos},
        {"abab", "abab", 0, 0},
        {"aba", "abab", 0, npos},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle + " @" + std::to_string(c.offset));
        const gcstring haystack(c.haystack);
        // Every row goes through the gcstring, C-string and counted overloads, which must all
        // agree.
        EXPECT_EQ(haystack.find(gcstring(c.needle), c.offset), c.expected);
        EXPECT_EQ(haystack.find(c.needle, c.offset), c.expected);
        EXPECT_EQ(haystack.find(c.needle, c.offset, std::strlen(c.needle)), c.expected);
        if (std::strlen(c.needle) == 1)
        {
            // The single-character overload is tried only where the needle is exactly one byte.
            EXPECT_EQ(haystack.find(c.needle[0], c.offset), c.expected);
        }
    }
}

TEST(GCString, FindWithCountUsesOnlyThePrefixOfTheNeedle)
{
    const gcstring s("Gain GainAuto");
    // A count of 4 searches for "Gain". Starting at 1 skips the match at 0, so the next "Gain" at
    // 5 is found. With count 5, "GainX" does not occur at all.
    EXPECT_EQ(s.find(gcstring("GainX"), 1, 4), 5u);
    EXPECT_EQ(s.find("GainX", 1, 4), 5u);
    EXPECT_EQ(s.find("GainX", 0, 5), gcstring::npos);
    // A count beyond the needle's length reads no further than the needle.
    EXPECT_EQ(s.find(gcstring("Auto"), 0, 1000), 9u);
}

TEST(GCString, SubstrCases)
{
    // "PixelFormat" is 11 bytes long. Offset 11 is allowed, offset 12 throws, and the error
    // message must contain the rejected offset.
    const gcstring s("PixelFormat");
    EXPECT_EQ(Bytes(s.substr()), "PixelFormat");
    EXPECT_EQ(Bytes(s.substr(5)), "Format");
    EXPECT_EQ(Bytes(s.substr(0, 5)), "Pixel");
    // A count past the end is cut to what remains: 11 - 5 = 6 bytes.
    EXPECT_EQ(Bytes(s.substr(5, 1000)), "Format");
    EXPECT_EQ(Bytes(s.substr(11)), "") << "the offset may be the length itself";
    EXPECT_EQ(Bytes(s.substr(3, 0)), "");
    const auto e = ExpectOstrelException([&] { s.substr(12); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
    EXPECT_NE(std::string(e.GetErrorMessage()).find("12"), std::string::npos);
}

TEST(GCString, FindFirstOfAndNotOf)
{
    // Positions 0 and 1 are blanks, then a=2, ','=3, b=4, ';'=5, c=6, and blanks at 7 and 8. A
    // search from 7 for a non-blank finds nothing, and an offset past the end gives npos.
    const gcstring s("  a,b;c  ");
    EXPECT_EQ(s.find_first_of(gcstring(",;")), 3u);
    EXPECT_EQ(s.find_first_of(gcstring(",;"), 4), 5u);
    EXPECT_EQ(s.find_first_of(gcstring("xyz")), gcstring::npos);
    EXPECT_EQ(s.find_first_not_of(gcstring(" ")), 2u);
    EXPECT_EQ(s.find_first_not_of(gcstring(" ,;abc")), gcstring::npos);
    EXPECT_EQ(s.find_first_not_of(gcstring(" "), 7), gcstring::npos);
    EXPECT_EQ(s.find_first_of(gcstring(" "), 100), gcstring::npos);
}

TEST(GCString, ComparisonOperatorsAgreeWithByteOrder)
{
    struct Case
    {
        std::string left;
        std::string right;
        // Only the sign counts, because compare promises no particular magnitude.
        int expected; // sign of the comparison
    };
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"", "", 0},
        {"Z", "a", -1},
        {"\xC3\xA9", "z", 1}, // bytes above 0x7F sort after ASCII, as in strcmp
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.left + " vs " + c.right);
        // Both strings are built with the counted form so that the embedded NUL rows keep their
        // third byte.
        const gcstring left(c.left.data(), c.left.size());
        const gcstring right(c.right.data(), c.right.size());
        // `(x > 0) - (x < 0)` maps any compare result to -1, 0 or 1.
        const int sign = (left.compare(right) > 0) - (left.compare(right) < 0);
        EXPECT_EQ(sign, c.expected);
        EXPECT_EQ(left == right, c.expected == 0);
        EXPECT_EQ(left != right, c.expected != 0);
        EXPECT_EQ(left < right, c.expected < 0);
        EXPECT_EQ(left > right, c.expected > 0);
    }
    EXPECT_TRUE(gcstring("RW") == "RW");
    EXPECT_TRUE(gcstring("RW") != "RO");
    EXPECT_TRUE(gcstring("") == static_cast<const char*>(nullptr)) << "a null text compares as the empty text";
    EXPECT_TRUE(gcstring("x") != static_cast<const char*>(nullptr));
}

TEST(GCString, ModifiersReturnTheStringAndChangeIt)
{
    gcstring s("Gain");
    // Comparing addresses shows that each modifier returns the string itself, which is what allows
    // chaining.
    EXPECT_EQ(&s.append(gcstring("Auto")), &s);
    EXPECT_EQ(Bytes(s), "GainAuto");
    EXPECT_EQ(&s.append(2, '!'), &s);
    EXPECT_EQ(Bytes(s), "GainAuto!!");
    EXPECT_EQ(&s.assign(gcstring("Width")), &s);
    EXPECT_EQ(Bytes(s), "Width");
    s.assign(3, 'z');
    EXPECT_EQ(Bytes(s), "zzz");
    s.assign("Height");
    EXPECT_EQ(Bytes(s), "Height");
    // The counted assign keeps the first 6 bytes of "Heightless".
    s.assign("Heightless", 6);
    EXPECT_EQ(Bytes(s), "Height");

    // Growing "Height" from 6 to 8 bytes appends two NUL bytes, the first at position 6.
    s.resize(8);
    EXPECT_EQ(s.size(), 8u);
    EXPECT_EQ(s.find('\0'), 6u) << "resize extends with NUL bytes";
    s.resize(2);
    EXPECT_EQ(Bytes(s), "He");

    gcstring other("other");
    s.swap(other);
    EXPECT_EQ(Bytes(s), "other");
    EXPECT_EQ(Bytes(other), "He");

    EXPECT_EQ(Bytes(gcstring("a") + gcstring("b") + "c"), "abc");
    EXPECT_GE(s.max_size(), size_t(1) << 30);
}

TEST(GCString, ImpossibleSizesAreReportedAsAllocationFailures)
{
    gcstring s("x");
    // The request for npos bytes cannot be met, so it is reported as an Ostrel allocation error
    // rather than std::bad_alloc, and the string keeps its contents.
    const auto e = ExpectOstrelException([&] { s.resize(gcstring::npos); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION);
    EXPECT_EQ(Bytes(s), "x") << "a failed resize leaves the string as it was";
    // With one byte already present, appending npos - 1 more would reach npos bytes, which is also
    // refused.
    EXPECT_EQ(ExpectOstrelException([&] { s.append(gcstring::npos - 1, 'a'); }).GetError(),
              Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION);
}

TEST(GCStringVector, HoldsCopiesAndChecksIndices)
{
    gcstring_vector list;
    EXPECT_TRUE(list.empty());
    gcstring name("Width");
    list.push_back(name);
    list.push_back(gcstring("Height"));
    // Changing the source after push_back must not reach the element stored in the list.
    name = "changed";
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Bytes(list.at(0)), "Width") << "the list holds its own copy";
    EXPECT_EQ(Bytes(list[1]), "Height");

    // Unlike operator[], at checks the index. The error message must name both the bad index and
    // the size.
    const auto e = ExpectOstrelException([&] { list.at(2); });
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
    const std::string message = e.GetErrorMessage();
    EXPECT_NE(message.find("index 2"), std::string::npos) << message;
    EXPECT_NE(message.find("size 2"), std::string::npos) << message;

    gcstring_vector copy(list);
    // Writing to the copy must leave the original list's first element unchanged.
    copy[0] = gcstring("OffsetX");
    EXPECT_EQ(Bytes(list.at(0)), "Width");

    std::vector<std::string> seen;
    for (const gcstring& s : list)
    {
        seen.push_back(Bytes(s));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Width", "Height"}));

    list.pop_back();
    EXPECT_EQ(list.size(), 1u);
    // Growing from 1 to 3 elements fills the new slots with empty strings.
    list.resize(3);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(list.at(2).empty());
    list.reserve(10);
    EXPECT_GE(list.capacity(), 10u);
    list.clear();
    EXPECT_TRUE(list.empty());
    // pop_back on an empty list throws an out-of-range error.
    EXPECT_EQ(ExpectOstrelException([&] { list.pop_back(); }).GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
    // The count constructor makes 4 empty strings.
    EXPECT_EQ(gcstring_vector(4).size(), 4u);
}
