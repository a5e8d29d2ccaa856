/*
 * Implements gcstring as a wrapper around one std::string member, m_str, and gcstring_vector as a
 * list of gcstring kept in m_items. Almost every member forwards to the matching standard call.
 * The additions are these: a null const char* reads as empty text, a null pointer with a non-zero
 * count throws, and counts chosen by the caller go through detail::Allocating. Also, substr, at
 * and pop_back check their arguments first and throw SDK errors, and compare is narrowed to -1, 0
 * or 1.
 */
#include "OstrelGenApi/GCString.h"

#include <cstring>
#include <limits>
#include <utility>

#include "CheckedList.h"
#include "OstrelException.h"

namespace Ostrel
{
    namespace GenICam
    {
        namespace
        {
            // A null text is taken as the empty text: the SDK never dereferences a null
            // pointer handed in by a caller.
            const char* OrEmpty(const char* pc)
            {
                // The literal "" has static storage, so the pointer returned for null stays valid
                // after the call.
                return pc ? pc : "";
            }

            // A null text with a non-zero length names bytes that do not exist; refusing it
            // is the only answer that does not read from nowhere.
            void CheckCountedText(const char* pc, size_t n, const char* function)
            {
                // Only a null pointer with a length is refused. (nullptr, 0) passes and the
                // callers treat it as empty text, while (nullptr, 3) throws with the function name
                // and the length in the message.
                if (!pc && n != 0)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        (std::string("gcstring::") + function + ": the text pointer is null but the length is " +
                         std::to_string(n))
                            .c_str());
                }
            }

            // Sizes asked for by a caller (resize, count copies of a character) may be far
            // beyond what memory holds, as for the lists.
            using detail::Allocating;
        } // namespace

        // This equals std::string::npos, so results of m_str.find and its relatives are returned
        // unchanged and still compare equal to gcstring::npos.
        const size_t gcstring::npos = std::numeric_limits<size_t>::max();

        gcstring::gcstring() = default;

        // A null pc leaves the string empty instead of reaching std::string's constructor.
        gcstring::gcstring(const char* pc) : m_str(OrEmpty(pc))
        {
        }

        gcstring::gcstring(const char* pc, size_t n)
        {
            CheckCountedText(pc, n, "gcstring");
            // Skipping assign when n is 0 keeps a possibly null pc away from std::string::assign.
            // The string then stays empty from default construction.
            if (n != 0)
            {
                Allocating([&] { m_str.assign(pc, n); });
            }
        }

        gcstring::gcstring(size_t count, char ch)
        {
            // The count is the caller's and may be far beyond what memory holds, so only this call
            // goes through Allocating.
            Allocating([&] { m_str.assign(count, ch); });
        }

        gcstring::gcstring(const gcstring& str) = default;

        gcstring::gcstring(gcstring&& str) noexcept : m_str(std::move(str.m_str))
        {
        }

        gcstring::gcstring(const std::string& str) : m_str(str)
        {
        }

        gcstring& gcstring::operator=(const gcstring& str) = default;

        gcstring& gcstring::operator=(gcstring&& str) noexcept
        {
            m_str = std::move(str.m_str);
            return *this;
        }

        gcstring& gcstring::operator=(const char* pc)
        {
            m_str = OrEmpty(pc);
            return *this;
        }

        gcstring& gcstring::operator+=(const gcstring& str)
        {
            m_str += str.m_str;
            return *this;
        }

        gcstring& gcstring::operator+=(const char* pc)
        {
            m_str += OrEmpty(pc);
            return *this;
        }

        gcstring& gcstring::operator+=(char ch)
        {
            m_str += ch;
            return *this;
        }

        // The pointer belongs to m_str and stays valid only until the string is next changed or
        // destroyed.
        gcstring::operator const char*() const
        {
            return m_str.c_str();
        }

        gcstring::~gcstring() = default;

        gcstring& gcstring::append(const gcstring& str)
        {
            m_str.append(str.m_str);
            return *this;
        }

        gcstring& gcstring::append(size_t count, char ch)
        {
            // The number of copies is the caller's, so the append goes through Allocating like the
            // other size-taking members.
            Allocating([&] { m_str.append(count, ch); });
            return *this;
        }

        gcstring& gcstring::assign(const gcstring& str)
        {
            m_str = str.m_str;
            return *this;
        }

        gcstring& gcstring::assign(size_t count, char ch)
        {
            Allocating([&] { m_str.assign(count, ch); });
            return *this;
        }

        gcstring& gcstring::assign(const char* pc)
        {
            m_str.assign(OrEmpty(pc));
            return *this;
        }

        gcstring& gcstring::assign(const char* pc, size_t n)
        {
            CheckCountedText(pc, n, "assign");
            // When n is 0 the string is cleared rather than assigned, so a null pc with length 0
            // empties it without being passed on.
            if (n == 0)
            {
                m_str.clear();
            }
            else
            {
                Allocating([&] { m_str.assign(pc, n); });
            }
            return *this;
        }

        int gcstring::compare(const gcstring& str) const
        {
            const int result = m_str.compare(str.m_str);
            // std::string::compare only promises the sign of its result. Narrowing gives callers
            // exact values, so a raw result of -3 becomes -1.
            return result < 0 ? -1 : (result > 0 ? 1 : 0);
        }

        const char* gcstring::c_str() const
        {
            return m_str.c_str();
        }

        bool gcstring::empty() const
        {
            return m_str.empty();
        }

        size_t gcstring::find(char ch, size_t offset) const
        {
            return m_str.find(ch, offset);
        }

        size_t gcstring::find(const gcstring& str, size_t offset) const
        {
            return m_str.find(str.m_str, offset);
        }

        // For str "abc" and count 10 the search uses the 3 bytes of "abc", while a count of 2
        // searches for "ab".
        size_t gcstring::find(const gcstring& str, size_t offset, size_t count) const
        {
            // Never read past the end of str, whatever count the caller passes.
            return m_str.find(str.m_str.data(), offset, count < str.m_str.size() ? count : str.m_str.size());
        }

        size_t gcstring::find(const char* pc, size_t offset) const
        {
            return m_str.find(OrEmpty(pc), offset);
        }

        size_t gcstring::find(const char* pc, size_t offset, size_t count) const
        {
            CheckCountedText(pc, count, "find");
            // With count 0 the pattern is "", so a null pc is never handed on. Finding the empty
            // pattern returns offset when offset <= size(), and npos otherwise.
            if (count == 0)
            {
                return m_str.find("", offset, 0);
            }
            return m_str.find(pc, offset, count);
        }

        size_t gcstring::length() const
        {
            return m_str.length();
        }

        size_t gcstring::size() const
        {
            return m_str.size();
        }

        size_t gcstring::max_size() const
        {
            return m_str.max_size();
        }

        void gcstring::resize(size_t n)
        {
            // New characters are '\0', as with std::string::resize. Because n is the caller's, the
            // call goes through Allocating.
            Allocating([&] { m_str.resize(n); });
        }

        gcstring gcstring::substr(size_t offset, size_t count) const
        {
            // An offset equal to size() is allowed and yields an empty string; only larger offsets
            // throw. A count that runs past the end is cut short by std::string::substr, so
            // "abcd".substr(2, 99) gives "cd".
            if (offset > m_str.size())
            {
                OSTREL_THROW(
                    OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                    ("gcstring::substr: offset " + std::to_string(offset) + " is past the end of a string of length " +
                     std::to_string(m_str.size()))
                        .c_str());
            }
            return gcstring(m_str.substr(offset, count));
        }

        size_t gcstring::find_first_of(const gcstring& str, size_t offset) const
        {
            return m_str.find_first_of(str.m_str, offset);
        }

        size_t gcstring::find_first_not_of(const gcstring& str, size_t offset) const
        {
            return m_str.find_first_not_of(str.m_str, offset);
        }

        // Static accessor for npos, the same value as the constant above.
        size_t gcstring::_npos()
        {
            return npos;
        }

        void gcstring::swap(gcstring& Right)
        {
            m_str.swap(Right.m_str);
        }

        bool gcstring::operator==(const gcstring& str) const
        {
            return m_str == str.m_str;
        }

        bool gcstring::operator==(const char* pc) const
        {
            // A null pc compares as empty text, so an empty gcstring compared with a null pointer
            // gives true.
            return m_str == OrEmpty(pc);
        }

        bool gcstring::operator!=(const gcstring& str) const
        {
            return !(*this == str);
        }

        bool gcstring::operator!=(const char* pc) const
        {
            return !(*this == pc);
        }

        bool gcstring::operator<(const gcstring& str) const
        {
            // The order is the byte-wise lexicographic order of std::string, the same one whose
            // sign compare narrows.
            return m_str < str.m_str;
        }

        bool gcstring::operator>(const gcstring& str) const
        {
            return m_str > str.m_str;
        }

        gcstring operator+(const gcstring& left, const gcstring& right)
        {
            // Copies left first, so neither operand is changed, and a null right is read as empty
            // by operator+=.
            gcstring result(left);
            result += right;
            return result;
        }

        gcstring operator+(const gcstring& left, const char* right)
        {
            gcstring result(left);
            result += right;
            return result;
        }

        // ---------------------------------------------------------------------------------
        // gcstring_vector

        // The list keeps its elements in its public shape, so it uses the shared checks on
        // them directly rather than a private Impl. Like the number lists, it names no method
        // where indexing fails.
        namespace
        {
            // This name is passed to the shared checks and appears in their error texts.
            const char* const stringListName = "gcstring_vector";
        } // namespace

        gcstring_vector::gcstring_vector() = default;

        gcstring_vector::gcstring_vector(size_t size)
        {
            // Creates size empty gcstrings. The count is the caller's, hence Allocating.
            Allocating([&] { m_items.resize(size); });
        }

        gcstring_vector::gcstring_vector(const gcstring_vector& other) = default;

        gcstring_vector::~gcstring_vector() = default;

        gcstring_vector& gcstring_vector::operator=(const gcstring_vector& other) = default;

        const gcstring& gcstring_vector::operator[](size_t index) const
        {
            // There is no bounds check here; at is the checked read.
            return m_items[index];
        }

        gcstring& gcstring_vector::operator[](size_t index)
        {
            return m_items[index];
        }

        const gcstring& gcstring_vector::at(size_t index) const
        {
            // CheckIndex tests the index against m_items.size() before the element is read, so the
            // read below only runs once the check has passed.
            detail::CheckIndex(index, m_items.size(), stringListName, nullptr);
            return m_items[index];
        }

        void gcstring_vector::push_back(const gcstring& value)
        {
            m_items.push_back(value);
        }

        void gcstring_vector::pop_back()
        {
            // The check runs before m_items.pop_back, so popping an empty list throws an SDK error
            // that names pop_back.
            detail::CheckNotEmpty(m_items.size(), stringListName, "pop_back");
            m_items.pop_back();
        }

        void gcstring_vector::clear()
        {
            m_items.clear();
        }

        void gcstring_vector::resize(size_t size)
        {
            Allocating([&] { m_items.resize(size); });
        }

        void gcstring_vector::reserve(size_t size)
        {
            // Changes capacity only; size() and the stored strings stay the same.
            Allocating([&] { m_items.reserve(size); });
        }

        size_t gcstring_vector::size() const
        {
            return m_items.size();
        }

        size_t gcstring_vector::capacity() const
        {
            return m_items.capacity();
        }

        bool gcstring_vector::empty() const
        {
            return m_items.empty();
        }
    } // namespace GenICam
} // namespace Ostrel
