#ifndef OSTREL_GENICAM_CHECKEDLIST_H
#define OSTREL_GENICAM_CHECKEDLIST_H

// The storage and checks behind the SDK's list classes: node_vector, value_vector, the two
// number lists and gcstring_vector. Their public shapes are fixed (the binding is generated
// from them, and a list made in one module may be used in another), so they cannot share a
// base class. Their members forward to the pieces here instead, and each list only brings
// its own name for its error messages.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/GCUtilities"

namespace Ostrel
{
    namespace GenICam
    {
        namespace detail
        {
            // Sizes come from callers and may be far beyond what memory holds; that is the
            // SDK's allocation failure, not a raw std::bad_alloc or std::length_error
            // escaping the library.
            template <class Operation>
            void Allocating(Operation operation)
            {
                try
                {
                    operation();
                }
                catch (const std::bad_alloc&)
                {
                    ThrowBadAlloc();
                }
                catch (const std::length_error&)
                {
                    ThrowBadAlloc();
                }
            }

            // A size beyond the machine's memory is refused before anything is allocated: the
            // allocation would fail anyway or, where the system promises memory it does not
            // have, end the process when the memory is first touched.
            inline void CheckAllocationSize(size_t bytes)
            {
                static const uint64_t physical = [] {
                    const long pages = ::sysconf(_SC_PHYS_PAGES);
                    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
                    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : UINT64_MAX;
                }();
                if (bytes > physical)
                    ThrowBadAlloc();
            }

            // How an error message of a list starts: "node_vector::at". A list whose only
            // checked operation is indexing names no method (method is null).
            inline std::string Origin(const char* list, const char* method)
            {
                std::string origin(list);
                if (method)
                {
                    origin += "::";
                    origin += method;
                }
                return origin;
            }

            inline void CheckIndex(size_t index, size_t size, const char* list, const char* method)
            {
                if (index >= size)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        (Origin(list, method) + ": index " + std::to_string(index) + " is out of range (size " +
                         std::to_string(size) + ")")
                            .c_str());
                }
            }

            // Inserting at index size appends, so only a larger index is refused.
            inline void CheckInsertIndex(size_t index, size_t size, const char* list, const char* method)
            {
                if (index > size)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        (Origin(list, method) + ": index " + std::to_string(index) + " is past the end (size " +
                         std::to_string(size) + ")")
                            .c_str());
                }
            }

            // Reading or removing an element of an empty list is a caller's mistake,
            // reported instead of being undefined behaviour.
            inline void CheckNotEmpty(size_t size, const char* list, const char* method)
            {
                if (size == 0)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_OUT_OF_RANGE, (Origin(list, method) + ": the list is empty").c_str());
                }
            }

            // What a list keeps alive of the objects its elements point at: nothing, except for
            // the lists of nodes (specialised where they are defined), which keep each node
            // object they were given, so that an element read after its node map is gone is an
            // orphan that says so, not freed memory.
            template <class T>
            struct ElementSharing
            {
                static std::shared_ptr<void> Share(const T&)
                {
                    return std::shared_ptr<void>();
                }
            };

            // The private part of a list class: its elements and the checked operations on
            // them. The public class's Impl derives from this with the list's name.
            template <class T>
            class CheckedList
            {
              public:
                // A list of n default elements (null pointers, zeros).
                CheckedList(const char* name, size_t n) : m_name(name)
                {
                    Resize(n, T());
                }

                std::vector<T> items;
                // The objects kept alive for the elements (ElementSharing), one per object
                // ever given, until the list is cleared or destroyed.
                std::unordered_map<const void*, std::shared_ptr<void>> held;

                void Hold(const T& value)
                {
                    if constexpr (std::is_pointer_v<T>)
                    {
                        if (value == nullptr || held.count(value) != 0)
                            return;
                        if (std::shared_ptr<void> keep = ElementSharing<T>::Share(value))
                            Allocating([&] { held.emplace(value, std::move(keep)); });
                    }
                }

                void Clear()
                {
                    items.clear();
                    held.clear();
                }

                T* First()
                {
                    return items.data();
                }
                const T* First() const
                {
                    return items.data();
                }
                T* Last()
                {
                    return items.data() + items.size();
                }
                const T* Last() const
                {
                    return items.data() + items.size();
                }

                const T& At(size_t index, const char* method) const
                {
                    CheckIndex(index, items.size(), m_name, method);
                    return items[index];
                }
                T& At(size_t index, const char* method)
                {
                    CheckIndex(index, items.size(), m_name, method);
                    return items[index];
                }

                const T& Front() const
                {
                    CheckNotEmpty(items.size(), m_name, "front");
                    return items.front();
                }

                const T& Back() const
                {
                    CheckNotEmpty(items.size(), m_name, "back");
                    return items.back();
                }

                void PopBack()
                {
                    CheckNotEmpty(items.size(), m_name, "pop_back");
                    items.pop_back();
                }

                void Assign(size_t n, const T& value)
                {
                    Hold(value);
                    Allocating([&] { items.assign(n, value); });
                }

                void Resize(size_t n, const T& value)
                {
                    Hold(value);
                    Allocating([&] { items.resize(n, value); });
                }

                void Reserve(size_t n)
                {
                    Allocating([&] { items.reserve(n); });
                }

                void PushBack(const T& value)
                {
                    Hold(value);
                    Allocating([&] { items.push_back(value); });
                }

                // Index of an iterator's position. The end is a valid position for insert
                // (endAllowed) but not for erase.
                size_t IndexOf(const T* position, bool endAllowed, const char* method) const
                {
                    // std::less gives a total order even for pointers into different arrays,
                    // so an iterator of another list, or a stale one, is refused instead of
                    // writing to memory the list does not own.
                    const std::less<const T*> before;
                    const bool inside = (endAllowed && position == Last()) ||
                                        (!before(position, First()) && before(position, Last()));
                    if (!inside)
                    {
                        OSTREL_THROW(
                            OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            (Origin(m_name, method) + ": the iterator does not point at an element of this list (size " +
                             std::to_string(items.size()) + ")")
                                .c_str());
                    }
                    return static_cast<size_t>(position - First());
                }

                void EraseAt(size_t index)
                {
                    CheckIndex(index, items.size(), m_name, "erase");
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
                }

                void InsertAt(size_t index, const T& value)
                {
                    CheckInsertIndex(index, items.size(), m_name, "insert");
                    Hold(value);
                    Allocating([&] { items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), value); });
                }

              private:
                const char* m_name;
            };
        } // namespace detail
    } // namespace GenICam
} // namespace Ostrel

// The members every list class with a private Impl has in common, defined once for a class
// C with elements of type T: its Impl, construction, copy, move, destruction, and the
// unchecked size and capacity operations. Copies never share storage; assigning from a
// temporary exchanges the two lists' storage. Each class's own members are defined beside
// it.
#define OSTREL_DEFINE_CHECKED_LIST(C, T)                                                       \
    class C::Impl : public ::Ostrel::GenICam::detail::CheckedList<T>                           \
    {                                                                                          \
      public:                                                                                  \
        explicit Impl(size_t n = 0) : CheckedList(#C, n)                                       \
        {                                                                                      \
        }                                                                                      \
    };                                                                                         \
    C::C() : m_pImpl(new Impl)                                                                 \
    {                                                                                          \
    }                                                                                          \
    C::C(size_t n) : m_pImpl(new Impl(n))                                                      \
    {                                                                                          \
    }                                                                                          \
    C::C(const C& other) : m_pImpl(new Impl(*other.m_pImpl))                                   \
    {                                                                                          \
    }                                                                                          \
    C::C(C&& other) : m_pImpl(new Impl)                                                        \
    {                                                                                          \
        m_pImpl->items.swap(other.m_pImpl->items);                                             \
        m_pImpl->held.swap(other.m_pImpl->held);                                               \
    }                                                                                          \
    C& C::operator=(const C& other)                                                            \
    {                                                                                          \
        if (this != &other)                                                                    \
        {                                                                                      \
            m_pImpl->items = other.m_pImpl->items;                                             \
            m_pImpl->held = other.m_pImpl->held;                                               \
        }                                                                                      \
        return *this;                                                                          \
    }                                                                                          \
    C& C::operator=(C&& other) noexcept                                                        \
    {                                                                                          \
        std::swap(m_pImpl, other.m_pImpl);                                                     \
        return *this;                                                                          \
    }                                                                                          \
    C::~C()                                                                                    \
    {                                                                                          \
        delete m_pImpl;                                                                        \
    }                                                                                          \
    size_t C::size() const                                                                     \
    {                                                                                          \
        return m_pImpl->items.size();                                                          \
    }                                                                                          \
    bool C::empty() const                                                                      \
    {                                                                                          \
        return m_pImpl->items.empty();                                                         \
    }                                                                                          \
    void C::clear()                                                                            \
    {                                                                                          \
        m_pImpl->Clear();                                                                      \
    }                                                                                          \
    void C::reserve(size_t n)                                                                  \
    {                                                                                          \
        m_pImpl->Reserve(n);                                                                   \
    }                                                                                          \
    void C::push_back(T value)                                                                 \
    {                                                                                          \
        m_pImpl->PushBack(value);                                                              \
    }

#endif
