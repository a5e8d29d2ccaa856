// The SDK's list classes (node and value lists, the number lists and the string list) share
// one implementation; these cases pin down what each of them must keep on its own: the text
// of its errors, how copies and moves behave, and how its positions step and compare.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/Autovector.h"
#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/GCString.h"
#include "test_support.h"

using namespace Ostrel::GenApi;
using Ostrel::GenICam::gcstring;
using Ostrel::GenICam::gcstring_vector;
using ostrel_test::ExpectOstrelException;

namespace
{
    // Stand-in elements: the pointer lists only store and compare their pointers, so
    // addresses in a local array serve as nodes and values.
    int standIns[5];

    template <class T>
    T Sample(int i);
    template <>
    INode* Sample<INode*>(int i)
    {
        // The i-th element is the address of standIns[i], so i must stay below 5; distinct indices
        // give distinct pointers, and equality of pointers is all the pointer lists compare.
        return reinterpret_cast<INode*>(&standIns[i]);
    }
    template <>
    IValue* Sample<IValue*>(int i)
    {
        return reinterpret_cast<IValue*>(&standIns[i]);
    }
    template <>
    int64_t Sample<int64_t>(int i)
    {
        // Each value needs more than 32 bits: i = 0 gives 2^40 and i = 4 gives 2^44, so a list
        // that kept only the low 32 bits would store zeros and the content comparisons would fail.
        return INT64_C(1) << (40 + i);
    }
    template <>
    double Sample<double>(int i)
    {
        // A quarter is added so every value has a fractional part (i = 2 gives 2.25), which makes
        // any rounding to an integer show up in the comparisons.
        return 0.25 + i;
    }

    // The element type comes from what a const list's begin() dereferences to, with reference and
    // const removed, so the same helpers serve every list type here without a value_type member.
    template <class List>
    using ElementOf = std::decay_t<decltype(*std::declval<const List&>().begin())>;

    // Builds a list of Sample(0) up to Sample(n - 1) in that order by push_back; Filled<L>(3)
    // holds samples 0, 1 and 2.
    template <class List>
    List Filled(int n)
    {
        List list;
        for (int i = 0; i < n; ++i)
            list.push_back(Sample<ElementOf<List>>(i));
        return list;
    }

    // Walks the list from begin() to end() into a std::vector, so two contents can be compared
    // with EXPECT_EQ and a failure prints both.
    template <class List>
    std::vector<ElementOf<List>> Content(const List& list)
    {
        std::vector<ElementOf<List>> result;
        for (const auto& element : list)
            result.push_back(element);
        return result;
    }

    // The expected side of Content: Samples<L>({0, 2}) is {Sample(0), Sample(2)}, built in the
    // order of the indices.
    template <class List>
    std::vector<ElementOf<List>> Samples(std::initializer_list<int> indices)
    {
        std::vector<ElementOf<List>> result;
        for (const int i : indices)
            result.push_back(Sample<ElementOf<List>>(i));
        return result;
    }
} // namespace

// Every row names one failing call and must match both the error code and the full message text,
// so a reworded message fails here.
TEST(ListErrors, NameTheListTheOperationAndTheNumbers)
{
    const node_vector nodes = Filled<node_vector>(2);
    const value_vector values = Filled<value_vector>(2);
    const node_vector otherNodes = Filled<node_vector>(1);
    const int64_autovector_t integers = Filled<int64_autovector_t>(2);
    const double_autovector_t doubles = Filled<double_autovector_t>(2);
    gcstring_vector strings;
    strings.push_back(gcstring("Width"));
    strings.push_back(gcstring("Height"));
    const char* const outOfMemory = "BadAllocException Out of memory";
    // size_t(-1) is the largest size_t, so each list asked for that many elements must report a
    // bad allocation instead of trying.
    const size_t huge = static_cast<size_t>(-1);

    // Each operation works on a copy, so that a refused change of one row cannot show up
    // in the next.
    const struct
    {
        // Label that SCOPED_TRACE attaches to any failure of this row.
        const char* what;
        // The call under test; it must throw.
        std::function<void()> operation;
        Ostrel::Error error;
        const char* message;
    } cases[] = {
        {"node at", [&] { nodes.at(2); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::at: index 2 is out of range (size 2)"},
        {"node front of empty", [] { node_vector().front(); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::front: the list is empty"},
        {"node back of empty", [] { node_vector().back(); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::back: the list is empty"},
        {"node pop_back of empty", [] { node_vector().pop_back(); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::pop_back: the list is empty"},
        {"node erase index", [&] { node_vector(nodes).erase(size_t(2)); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::erase: index 2 is out of range (size 2)"},
        {"node insert index", [&] { node_vector(nodes).insert(size_t(3), nullptr); },
         Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE, "node_vector::insert: index 3 is past the end (size 2)"},
        {"node erase end()",
         [&] {
             // end() is one past the last element, so the list must refuse to erase it and still
             // report its size, 2.
             node_vector list(nodes);
             list.erase(list.end());
         },
         Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::erase: the iterator does not point at an element of this list (size 2)"},
        {"node insert at another list's position",
         [&] {
             node_vector list(nodes);
             node_vector other(otherNodes);
             // other.begin() is a valid position, but in a different list, so insert has to tell
             // positions of different lists apart.
             list.insert(other.begin(), nullptr);
         },
         Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "node_vector::insert: the iterator does not point at an element of this list (size 2)"},
        {"value at", [&] { values.at(5); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "value_vector::at: index 5 is out of range (size 2)"},
        {"value back of empty", [] { value_vector().back(); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "value_vector::back: the list is empty"},
        {"value insert index", [&] { value_vector(values).insert(size_t(4), nullptr); },
         Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value_vector::insert: index 4 is past the end (size 2)"},
        {"value erase a position that points nowhere", [&] { value_vector(values).erase(value_vector::iterator()); },
         Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "value_vector::erase: the iterator does not point at an element of this list (size 2)"},
        {"integer read", [&] { (void)integers[2]; }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "int64_autovector_t: index 2 is out of range (size 2)"},
        {"integer write",
         [&] {
             int64_autovector_t list(integers);
             // Writing through operator[] checks the index just as reading does: 7 against size 2.
             list[7] = 1;
         },
         Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "int64_autovector_t: index 7 is out of range (size 2)"},
        {"float read", [&] { (void)doubles[2]; }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "double_autovector_t: index 2 is out of range (size 2)"},
        {"float write of empty", [] { double_autovector_t()[0] = 1; }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "double_autovector_t: index 0 is out of range (size 0)"},
        {"string at", [&] { strings.at(2); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "gcstring_vector: index 2 is out of range (size 2)"},
        {"string pop_back of empty", [] { gcstring_vector().pop_back(); }, Ostrel::OSTREL_ERR_GENICAM_OUT_OF_RANGE,
         "gcstring_vector::pop_back: the list is empty"},
        {"node list too long to make", [&] { node_vector list(huge); }, Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION,
         outOfMemory},
        {"node assign too long", [&] { node_vector(nodes).assign(huge, nullptr); },
         Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION, outOfMemory},
        {"value resize too long", [&] { value_vector(values).resize(huge, nullptr); },
         Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION, outOfMemory},
        {"integer list too long to make", [&] { int64_autovector_t list(huge); },
         Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION, outOfMemory},
        {"float reserve too much", [&] { double_autovector_t(doubles).reserve(huge); },
         Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION, outOfMemory},
        {"string list too long to make", [&] { gcstring_vector list(huge); }, Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION,
         outOfMemory},
        {"string resize too long", [&] { gcstring_vector(strings).resize(huge); },
         Ostrel::OSTREL_ERR_GENICAM_BAD_ALLOCATION, outOfMemory},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // ExpectOstrelException runs the operation and hands back the exception it threw, so both
        // code and message can be checked.
        const auto error = ExpectOstrelException(c.operation);
        EXPECT_EQ(error.GetError(), c.error);
        EXPECT_STREQ(error.GetErrorMessage(), c.message);
    }
}

namespace
{
    // Fixture with no members; each TYPED_TEST body below runs once for every type in PimplLists,
    // and gcstring_vector is not among them.
    template <class List>
    class ListTest : public ::testing::Test
    {
    };
    using PimplLists = ::testing::Types<node_vector, value_vector, int64_autovector_t, double_autovector_t>;
    TYPED_TEST_SUITE(ListTest, PimplLists);
} // namespace

// The steps build on one another: list starts with three elements, and each expectation depends on
// the state the step before left.
TYPED_TEST(ListTest, CopyReplacesMoveExchangesAndStorageIsNeverShared)
{
    TypeParam list = Filled<TypeParam>(3);
    TypeParam other = Filled<TypeParam>(1);

    // A three-element list is replaced by a one-element one; a copy that only overwrote the first
    // element would leave samples 1 and 2 behind.
    list = other;
    EXPECT_EQ(Content(list), Samples<TypeParam>({0})) << "copying replaces the whole content";
    // Growing the source after the copy must not reach list, which still holds only sample 0.
    other.push_back(Sample<ElementOf<TypeParam>>(4));
    EXPECT_EQ(Content(list), Samples<TypeParam>({0})) << "a copied list does not share storage";

    const TypeParam& same = list;
    // Self-assignment through a reference; a copy that emptied the target before reading the
    // source would leave list empty.
    list = same;
    EXPECT_EQ(Content(list), Samples<TypeParam>({0})) << "copying a list onto itself keeps it";

    TypeParam longer = Filled<TypeParam>(3);
    // The test expects an exchange: longer must end up holding list's old content {0}, not be left
    // empty.
    list = std::move(longer);
    EXPECT_EQ(Content(list), Samples<TypeParam>({0, 1, 2}));
    EXPECT_EQ(Content(longer), Samples<TypeParam>({0})) << "moving exchanges the contents";
    // Pushing onto longer after the exchange must leave list's three elements untouched.
    longer.push_back(Sample<ElementOf<TypeParam>>(3));
    EXPECT_EQ(Content(list), Samples<TypeParam>({0, 1, 2})) << "the lists stay apart after the exchange";

    {
        TypeParam source = Filled<TypeParam>(2);
        // Move construction followed by a copy into list; source and taken are destroyed at the
        // closing brace, so list must own its own storage.
        TypeParam taken(std::move(source));
        list = taken;
    }
    EXPECT_EQ(Content(list), Samples<TypeParam>({0, 1})) << "a copy outlives the list it was taken from";

    // Reserving 40, more than the two elements held, must not change the content.
    list.reserve(40);
    EXPECT_EQ(Content(list), Samples<TypeParam>({0, 1})) << "reserving keeps the content";
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    // An emptied list must have begin() equal to end(), so a loop over it runs zero times.
    EXPECT_TRUE(list.begin() == list.end());
}

namespace
{
    // Fixture for position tests; only the two pointer lists are run through it.
    template <class List>
    class PositionTest : public ::testing::Test
    {
    };
    using PointerLists = ::testing::Types<node_vector, value_vector>;
    TYPED_TEST_SUITE(PositionTest, PointerLists);
} // namespace

TYPED_TEST(PositionTest, StepCompareWriteAndTurnReadOnly)
{
    using Element = ElementOf<TypeParam>;
    TypeParam list = Filled<TypeParam>(3);

    typename TypeParam::iterator position = list.begin();
    // old keeps the first position while position steps to the second.
    const typename TypeParam::iterator old = position++;
    EXPECT_EQ(*old, Sample<Element>(0)) << "postfix ++ returns the old position";
    EXPECT_EQ(*position, Sample<Element>(1));
    EXPECT_EQ(*++position, Sample<Element>(2)) << "prefix ++ returns the new position";
    // Three steps from begin() on a three-element list reach end().
    EXPECT_TRUE(++position == list.end());
    EXPECT_TRUE(old != position);
    // Two default-made positions point at no list and must still compare equal.
    EXPECT_TRUE(typename TypeParam::iterator() == typename TypeParam::iterator()) << "nowhere equals nowhere";

    *list.begin() = Sample<Element>(4);
    // at(0) reads back the value written through the position returned by begin().
    EXPECT_EQ(list.at(0), Sample<Element>(4)) << "a position writes into the list";

    const TypeParam& view = list;
    // A read-only position made from a writable one must compare equal to begin() of the same list
    // seen through a const reference.
    typename TypeParam::const_iterator reading(list.begin());
    EXPECT_TRUE(reading == view.begin()) << "a position turned read-only points at the same element";
    // The get() of both positions must agree, so the conversion keeps the element and not only the
    // comparison.
    EXPECT_EQ(reading.get(), list.begin().get());
    // The same walk as above on the read-only position: first stays on sample 4, reading moves to
    // sample 1.
    const typename TypeParam::const_iterator first = reading++;
    EXPECT_EQ(*first, Sample<Element>(4));
    EXPECT_EQ(*reading, Sample<Element>(1));
    ++reading;
    // Two more steps from sample 1 pass sample 2 and reach end().
    EXPECT_TRUE(++reading == view.end());
    EXPECT_TRUE(first != reading);
    EXPECT_TRUE(typename TypeParam::const_iterator() == typename TypeParam::const_iterator());
}
