// GenApi value types: access-mode combination, the enumeration text helpers the XML loader
// parses with, and the node, value and number lists.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/Autovector.h"
#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/EnumClasses.h"
#include "OstrelGenApi/Types.h"
#include "test_support.h"

using namespace Ostrel::GenApi;
using Ostrel::GenICam::gcstring;
using ostrel_test::Bytes;
using ostrel_test::ExpectOstrelException;

// ---------------------------------------------------------------------------------------
// Combine of access modes

namespace
{
    // The combination described as capabilities: a node that needs two parts can do only
    // what both parts allow. Modes that are not yet known restrict nothing.
    EAccessMode ExpectedCombination(EAccessMode a, EAccessMode b)
    {
        // NI wins over NA: a pair with one part not implemented counts as not implemented even
        // when the other part is unavailable, as Combine(NI, NA) shows at 675.
        if (a == NI || b == NI)
            return NI;
        if (a == NA || b == NA)
            return NA;
        // Every mode except WO counts as readable and every mode except RO as writable, so the
        // undefined and cycle-detect modes restrict nothing. For example, RW with RO gives canRead
        // true and canWrite false, so RO.
        const auto reads = [](EAccessMode m) { return m != WO; };
        const auto writes = [](EAccessMode m) { return m != RO; };
        const bool canRead = reads(a) && reads(b);
        const bool canWrite = writes(a) && writes(b);
        if (canRead && canWrite)
            return RW;
        if (canRead)
            return RO;
        if (canWrite)
            return WO;
        // Reached only when neither capability survives, e.g. RO with WO: WO forbids reading and
        // RO forbids writing, so NA.
        return NA;
    }
} // namespace

// Checks Combine against the rule above for all 49 ordered pairs of the seven modes.
TEST(Combine, AllPairsOfAccessModes)
{
    const EAccessMode modes[] = {NI, NA, WO, RO, RW, _UndefinedAccesMode, _CycleDetectAccesMode};
    for (const EAccessMode a : modes)
    {
        for (const EAccessMode b : modes)
        {
            // Labels a failure with the numeric values of both modes.
            SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
            EXPECT_EQ(Combine(a, b), ExpectedCombination(a, b));
        }
    }
    // A few landmarks spelled out, so that the rule above cannot drift with the header.
    EXPECT_EQ(Combine(RO, WO), NA);
    EXPECT_EQ(Combine(RW, RO), RO);
    EXPECT_EQ(Combine(RW, RW), RW);
    EXPECT_EQ(Combine(NI, NA), NI);
    EXPECT_EQ(Combine(WO, RW), WO);
}

// ---------------------------------------------------------------------------------------
// Enumeration text helpers

namespace
{
    // Pairs an enumerator with the exact text its helper class must produce and accept.
    template <class E>
    using TextTable = std::vector<std::pair<E, const char*>>;

    // Every enumerator converts to its text and back; unknown texts are refused without
    // touching the value; null pointers are refused.
    template <class Helper, class E>
    void CheckTextHelper(const TextTable<E>& table)
    {
        // Checks both ToString forms, the returning one and the one writing into a gcstring
        // through a pointer, against the expected text.
        for (const auto& entry : table)
        {
            SCOPED_TRACE(entry.second);
            EXPECT_EQ(Bytes(Helper::ToString(entry.first)), entry.second);
            E value = entry.first;
            gcstring text;
            Helper::ToString(text, &value);
            EXPECT_EQ(Bytes(text), entry.second);

            // parsed is preset to the next entry's enumerator, wrapping to the first at the end,
            // so a FromString that returned true without writing would fail the equality. With
            // three entries, the third entry starts from the first.
            E parsed = table[(&entry - table.data() + 1) % table.size()].first;
            EXPECT_TRUE(Helper::FromString(gcstring(entry.second), &parsed));
            EXPECT_EQ(parsed, entry.first);
        }
        // The near-misses are: empty, trailing space, leading space, one extra character, an
        // unrelated word, and the first text minus its last character. So only an exact match is
        // accepted, and a refusal must leave the sentinel in place.
        const E sentinel = table.front().first;
        const std::string first = table.front().second;
        for (const std::string unknown : {std::string(""), first + " ", " " + first, first + "x", std::string("unknown"),
                                          std::string(first.c_str(), first.size() - 1)})
        {
            SCOPED_TRACE("'" + unknown + "'");
            E value = sentinel;
            EXPECT_FALSE(Helper::FromString(gcstring(unknown.c_str()), &value));
            EXPECT_EQ(value, sentinel);
        }
        // A null value pointer is rejected as an invalid argument in both directions, and the
        // output string of ToString keeps its old content.
        EXPECT_EQ(ExpectOstrelException([] { Helper::FromString(gcstring("x"), nullptr); }).GetError(),
                  Ostrel::OSTREL_ERR_GENICAM_INVALID_ARGUMENT);
        gcstring out("unchanged");
        EXPECT_EQ(ExpectOstrelException([&] { Helper::ToString(out, nullptr); }).GetError(),
                  Ostrel::OSTREL_ERR_GENICAM_INVALID_ARGUMENT);
        EXPECT_EQ(Bytes(out), "unchanged");
        // Enumeration numbers arrive unchecked from callers; one that names no value reads
        // as undefined instead of producing garbage.
        EXPECT_EQ(Bytes(Helper::ToString(static_cast<E>(12345))), "(undefined)");
    }
} // namespace

// The undefined enumerators use the text "(undefined)" and must parse back from it. Display
// notations drop their fn prefix in text, and _None reads "None".
TEST(EnumClasses, EveryEnumeratorRoundTripsThroughItsText)
{
    CheckTextHelper<ESignClass>(TextTable<ESign>{{Signed, "Signed"}, {Unsigned, "Unsigned"}, {_UndefinedSign, "(undefined)"}});
    CheckTextHelper<EEndianessClass>(
        TextTable<EEndianess>{{BigEndian, "BigEndian"}, {LittleEndian, "LittleEndian"}, {_UndefinedEndian, "(undefined)"}});
    CheckTextHelper<ERepresentationClass>(TextTable<ERepresentation>{
        {Linear, "Linear"},
        {Logarithmic, "Logarithmic"},
        {Boolean, "Boolean"},
        {PureNumber, "PureNumber"},
        {HexNumber, "HexNumber"},
        {IPV4Address, "IPV4Address"},
        {MACAddress, "MACAddress"},
        {_UndefinedRepresentation, "(undefined)"}});
    CheckTextHelper<EVisibilityClass>(TextTable<EVisibility>{
        {Beginner, "Beginner"}, {Expert, "Expert"}, {Guru, "Guru"}, {Invisible, "Invisible"},
        {_UndefinedVisibility, "(undefined)"}});
    CheckTextHelper<EAccessModeClass>(TextTable<EAccessMode>{
        {NI, "NI"},
        {NA, "NA"},
        {WO, "WO"},
        {RO, "RO"},
        {RW, "RW"},
        {_UndefinedAccesMode, "(undefined)"},
        {_CycleDetectAccesMode, "(cycle detect)"}});
    CheckTextHelper<ECachingModeClass>(TextTable<ECachingMode>{
        {NoCache, "NoCache"}, {WriteThrough, "WriteThrough"}, {WriteAround, "WriteAround"},
        {_UndefinedCachingMode, "(undefined)"}});
    CheckTextHelper<ENameSpaceClass>(
        TextTable<ENameSpace>{{Custom, "Custom"}, {Standard, "Standard"}, {_UndefinedNameSpace, "(undefined)"}});
    CheckTextHelper<EYesNoClass>(TextTable<EYesNo>{{Yes, "Yes"}, {No, "No"}, {_UndefinedYesNo, "(undefined)"}});
    CheckTextHelper<EStandardNameSpaceClass>(TextTable<EStandardNameSpace>{
        {_None, "None"}, {GEV, "GEV"}, {IIDC, "IIDC"}, {CL, "CL"}, {USB, "USB"},
        {_UndefinedStandardNameSpace, "(undefined)"}});
    CheckTextHelper<ESlopeClass>(TextTable<ESlope>{
        {Increasing, "Increasing"}, {Decreasing, "Decreasing"}, {Varying, "Varying"}, {Automatic, "Automatic"},
        {_UndefinedESlope, "(undefined)"}});
    CheckTextHelper<EDisplayNotationClass>(TextTable<EDisplayNotation>{
        {fnAutomatic, "Automatic"}, {fnFixed, "Fixed"}, {fnScientific, "Scientific"},
        {_UndefinedEDisplayNotation, "(undefined)"}});
    // EInputDirection's table has no undefined entry; idNone is its text "None".
    CheckTextHelper<EInputDirectionClass>(TextTable<EInputDirection>{{idFrom, "From"}, {idTo, "To"}, {idNone, "None"}});
    CheckTextHelper<EGenApiSchemaVersionClass>(
        TextTable<EGenApiSchemaVersion>{{v1_0, "v1_0"}, {v1_1, "v1_1"}, {_Undefined, "(undefined)"}});
}

// Lower-case spellings are refused and leave the value as it was.
TEST(EnumClasses, ParsingIsCaseSensitive)
{
    EAccessMode mode = NA;
    EXPECT_FALSE(EAccessModeClass::FromString(gcstring("rw"), &mode));
    EXPECT_EQ(mode, NA);
    EVisibility visibility = Guru;
    EXPECT_FALSE(EVisibilityClass::FromString(gcstring("beginner"), &visibility));
    EXPECT_EQ(visibility, Guru);
}

// ---------------------------------------------------------------------------------------
// Node and value lists

namespace
{
    // The pointers are only stored and compared, never followed, so distinct addresses of
    // a local array stand in for nodes.
    template <class T>
    struct Elements
    {
        // Five ints give five distinct addresses, so only indices 0 to 4 are valid.
        int storage[5] = {};
        T* operator[](int i)
        {
            // The cast only yields distinct pointer values of type T*; nothing is ever read
            // through them.
            return reinterpret_cast<T*>(&storage[i]);
        }
    };

    // These two overloads let the typed tests grow either list with null entries. node_vector uses
    // its one-argument resize, and the check at 927 shows that it fills with null.
    void ResizeWithNull(node_vector& list, size_t n)
    {
        list.resize(n);
    }
    void ResizeWithNull(value_vector& list, size_t n)
    {
        list.resize(n, nullptr);
    }

    // The typed fixture runs each test once with node_vector and once with value_vector.
    template <class List>
    class PointerListTest : public ::testing::Test
    {
      protected:
        using Element = std::remove_pointer_t<decltype(std::declval<List&>().at(0))>;

        // A list of the first n stand-in elements.
        List Filled(int n)
        {
            // Filled(n) holds elements 0 to n-1 in order. n must not exceed 5.
            List list;
            for (int i = 0; i < n; ++i)
                list.push_back(elements[i]);
            return list;
        }

        // Copies the list into a std::vector through its iterators, so EXPECT_EQ can compare and
        // print whole contents.
        std::vector<Element*> Content(const List& list)
        {
            std::vector<Element*> result;
            for (Element* element : list)
                result.push_back(element);
            return result;
        }

        Elements<Element> elements;
    };

    using PointerLists = ::testing::Types<node_vector, value_vector>;
    TYPED_TEST_SUITE(PointerListTest, PointerLists);
} // namespace

TYPED_TEST(PointerListTest, AtFrontBackAndRangeErrors)
{
    auto& e = this->elements;
    TypeParam list = this->Filled(3);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0), e[0]);
    EXPECT_EQ(list.at(2), e[2]);
    EXPECT_EQ(list.front(), e[0]);
    EXPECT_EQ(list.back(), e[2]);
    EXPECT_EQ(list[1], e[1]);

    // at(3) on a list of size 3 throws OUT_OF_RANGE with a message naming both the index and the
    // size.
    const auto error = ExpectOstrelException([&] { list.at(3); });
    EXPECT_EQ(error.GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
    const std::string message = error.GetErrorMessage();
    EXPECT_NE(message.find("index 3"), std::string::npos) << message;
    EXPECT_NE(message.find("size 3"), std::string::npos) << message;

    TypeParam empty;
    EXPECT_TRUE(empty.empty());
    // On an empty list, at, front, back and pop_back each throw OUT_OF_RANGE.
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { empty.at(0); }, [&] { empty.front(); }, [&] { empty.back(); }, [&] { empty.pop_back(); }})
    {
        EXPECT_EQ(ExpectOstrelException(operation).GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
    }
}

TYPED_TEST(PointerListTest, EraseAndInsertByIndexAndIterator)
{
    using Element = typename TestFixture::Element;
    auto& e = this->elements;
    TypeParam list = this->Filled(4); // 0 1 2 3

    // The size_t cast picks erase by index rather than by iterator.
    list.erase(size_t(1)); // 0 2 3
    EXPECT_EQ(this->Content(list), (std::vector<Element*>{e[0], e[2], e[3]}));
    auto next = list.erase(list.begin()); // 2 3
    EXPECT_EQ(*next, e[2]) << "erase returns the position of the following element";
    // An index equal to size() appends: inserting at 2 into the two-element list 2 3 gives 2 3 4.
    list.insert(size_t(2), e[4]); // 2 3 4: the end is a valid index
    list.insert(size_t(0), e[1]); // 1 2 3 4
    auto inserted = list.insert(list.end(), e[0]); // 1 2 3 4 0
    EXPECT_EQ(*inserted, e[0]);
    auto middle = list.begin();
    ++middle;
    inserted = list.insert(middle, e[0]); // 1 0 2 3 4 0
    EXPECT_EQ(*inserted, e[0]);
    EXPECT_EQ(this->Content(list), (std::vector<Element*>{e[1], e[0], e[2], e[3], e[4], e[0]}));

    // Five steps from begin reach the last of six elements, so erasing it returns end().
    auto last = list.begin();
    for (int i = 0; i < 5; ++i)
        ++last;
    const auto afterLast = list.erase(last); // 1 0 2 3 4
    EXPECT_TRUE(afterLast == list.end());

    // The list is 1 0 2 3 4 (size 5) here. erase(5) and insert(6) lie past the end. Iterators from
    // another list, end() as an erase position, and a default-constructed iterator are refused
    // too.
    const struct
    {
        const char* what;
        std::function<void()> operation;
    } refused[] = {
        {"erase past the end", [&] { list.erase(list.size()); }},
        {"insert past the end", [&] { list.insert(list.size() + 1, e[0]); }},
        {"erase at end()", [&] { list.erase(list.end()); }},
        {"erase an iterator of another list", [&] {
             TypeParam other = this->Filled(2);
             list.erase(other.begin());
         }},
        {"insert at an iterator of another list", [&] {
             TypeParam other = this->Filled(2);
             list.insert(other.begin(), e[0]);
         }},
        {"erase at an iterator that points nowhere", [&] { list.erase(typename TypeParam::iterator()); }},
    };
    // A snapshot taken before the refused operations, to prove each of them left the list
    // untouched.
    const auto before = this->Content(list);
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExpectOstrelException(c.operation).GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
        EXPECT_EQ(this->Content(list), before) << "a refused change leaves the list as it was";
    }

    // end() of an empty list is accepted as an insert position.
    TypeParam empty;
    empty.insert(empty.end(), e[3]);
    EXPECT_EQ(this->Content(empty), (std::vector<Element*>{e[3]})) << "end() of an empty list is a valid place";
}

TYPED_TEST(PointerListTest, ResizeAssignCopyAndCapacity)
{
    using Element = typename TestFixture::Element;
    auto& e = this->elements;
    TypeParam list = this->Filled(2);
    // Growing from 2 to 4 pads with null; shrinking to 1 keeps only the first element.
    ResizeWithNull(list, 4);
    EXPECT_EQ(this->Content(list), (std::vector<Element*>{e[0], e[1], nullptr, nullptr}));
    ResizeWithNull(list, 1);
    EXPECT_EQ(this->Content(list), (std::vector<Element*>{e[0]}));

    // Pushing onto the copy must not change the original, which shows the two lists do not share
    // storage.
    TypeParam copy(list);
    copy.push_back(e[1]);
    EXPECT_EQ(list.size(), 1u) << "a copy does not share storage";
    list = copy;
    EXPECT_EQ(list.size(), 2u);

    // assign replaces the whole content with three copies of e[2].
    list.assign(3, e[2]);
    EXPECT_EQ(this->Content(list), (std::vector<Element*>{e[2], e[2], e[2]}));
    list.reserve(50);
    EXPECT_GE(list.capacity(), 50u);
    EXPECT_GE(list.max_size(), 50u);
    list.clear();
    EXPECT_TRUE(list.empty());
    // The count constructor makes five null entries.
    EXPECT_EQ(TypeParam(5).size(), 5u);
    EXPECT_EQ(TypeParam(5).at(4), nullptr);

    // Moving leaves the source empty, and it still accepts push_back afterwards.
    TypeParam moved(std::move(copy));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_TRUE(copy.empty()) << "a moved-from list is left empty and usable";
    copy.push_back(e[0]);
    EXPECT_EQ(copy.size(), 1u);

    // Reserving beyond max_size throws BAD_ALLOCATION.
    EXPECT_EQ(ExpectOstrelException([&] { list.reserve(list.max_size() + 1); }).GetError(),
              Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION);
}

// value_vector's two-argument resize fills new slots with the given pointer, not null.
TEST(ValueVector, ResizeFillsWithTheGivenValue)
{
    Elements<IValue> e;
    value_vector list;
    list.resize(2, e[3]);
    EXPECT_EQ(list.at(0), e[3]);
    EXPECT_EQ(list.at(1), e[3]);
}

// The list typedefs must name exactly these classes, checked with std::is_same.
TEST(ListTypedefs, NameTheListClasses)
{
    EXPECT_TRUE((std::is_same<NodeList_t, node_vector>::value));
    EXPECT_TRUE((std::is_same<FeatureList_t, value_vector>::value));
    EXPECT_TRUE((std::is_same<StringList_t, Ostrel::GenICam::gcstring_vector>::value));
}

// ---------------------------------------------------------------------------------------
// Number lists

namespace
{
    // An empty typed fixture; each test runs once for the int64 list and once for the double list.
    template <class List>
    class AutovectorTest : public ::testing::Test
    {
    };
    using Autovectors = ::testing::Types<int64_autovector_t, double_autovector_t>;
    TYPED_TEST_SUITE(AutovectorTest, Autovectors);
} // namespace

TYPED_TEST(AutovectorTest, IndexingIsCheckedAndCopiesAreIndependent)
{
    // The count constructor gives three zeros.
    TypeParam zeros(3);
    ASSERT_EQ(zeros.size(), 3u);
    for (size_t i = 0; i < zeros.size(); ++i)
        EXPECT_EQ(zeros[i], 0);

    TypeParam list;
    EXPECT_EQ(list.size(), 0u);
    list.push_back(10);
    list.push_back(-20);
    list.push_back(30);
    const TypeParam& view = list;
    EXPECT_EQ(view[0], 10);
    EXPECT_EQ(view[1], -20);
    EXPECT_EQ(view[2], 30);

    // 3, 100 and size_t(-1), the largest size_t, all exceed size 3. The message must carry the
    // index as std::to_string prints it, so size_t(-1) appears as its full unsigned value.
    for (const size_t index : {size_t(3), size_t(100), size_t(-1)})
    {
        const auto error = ExpectOstrelException([&] { (void)view[index]; });
        EXPECT_EQ(error.GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
        const std::string message = error.GetErrorMessage();
        EXPECT_NE(message.find("index " + std::to_string(index)), std::string::npos) << message;
        EXPECT_NE(message.find("size 3"), std::string::npos) << message;
        // The non-const operator[] used for writing is checked the same way.
        EXPECT_EQ(ExpectOstrelException([&] { list[index] = 1; }).GetError(), Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE);
    }

    TypeParam copy(list);
    copy[0] = 99;
    EXPECT_EQ(view[0], 10) << "a copy does not share storage";
    EXPECT_EQ(copy[0], 99);

    // Iterating the const view sums 10 - 20 + 30 = 20.
    double sum = 0;
    for (const auto value : view)
        sum += static_cast<double>(value);
    EXPECT_EQ(sum, 20);

    // Moving leaves the source empty.
    TypeParam moved(std::move(copy));
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_TRUE(copy.empty());
}

// The const casts select the const operator[]. The int64 extremes and 0.1 must come back exactly,
// so neither list narrows or converts its values.
TEST(Autovector, KeepsFullPrecision)
{
    int64_autovector_t integers;
    integers.push_back(INT64_MIN);
    integers.push_back(INT64_MAX);
    EXPECT_EQ(static_cast<const int64_autovector_t&>(integers)[0], INT64_MIN);
    EXPECT_EQ(static_cast<const int64_autovector_t&>(integers)[1], INT64_MAX);
    double_autovector_t doubles;
    doubles.push_back(0.1);
    EXPECT_EQ(static_cast<const double_autovector_t&>(doubles)[0], 0.1);
}
