#include "OstrelGenApi/Container.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OstrelException.h"
#include "OstrelGenApi/GCUtilities"

namespace Ostrel
{
    namespace GenApi
    {
        namespace
        {
            // The checked operations of both pointer lists. node_vector and value_vector
            // differ only in their element type and their name in messages, so each is a
            // thin forwarder to one instance of this template.
            template <class T>
            class PointerList
            {
              public:
                PointerList(const char* className) : m_className(className)
                {
                }

                std::vector<T*> items;

                T* At(size_t index) const
                {
                    CheckIndex(index, "at");
                    return items[index];
                }

                T* Front() const
                {
                    CheckNotEmpty("front");
                    return items.front();
                }

                T* Back() const
                {
                    CheckNotEmpty("back");
                    return items.back();
                }

                void PopBack()
                {
                    CheckNotEmpty("pop_back");
                    items.pop_back();
                }

                void Assign(size_t n, T* val)
                {
                    Allocating([&] { items.assign(n, val); });
                }

                void Resize(size_t n, T* val)
                {
                    Allocating([&] { items.resize(n, val); });
                }

                void Reserve(size_t n)
                {
                    Allocating([&] { items.reserve(n); });
                }

                void PushBack(T* val)
                {
                    Allocating([&] { items.push_back(val); });
                }

                // Index of an iterator's position. The end is a valid position for insert
                // (endAllowed) but not for erase.
                size_t IndexOf(T* const* position, bool endAllowed, const char* method) const
                {
                    T* const* first = items.data();
                    T* const* last = first + items.size();
                    // std::less gives a total order even for pointers into different arrays,
                    // so an iterator of another list, or a stale one, is refused instead of
                    // writing to memory the list does not own.
                    const std::less<T* const*> before;
                    const bool inside = (endAllowed && position == last) ||
                                        (!before(position, first) && before(position, last));
                    if (!inside)
                    {
                        OSTREL_THROW(
                            OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            (std::string(m_className) + "::" + method +
                             ": the iterator does not point at an element of this list (size " +
                             std::to_string(items.size()) + ")")
                                .c_str());
                    }
                    return static_cast<size_t>(position - first);
                }

                void EraseAt(size_t index)
                {
                    CheckIndex(index, "erase");
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
                }

                void InsertAt(size_t index, T* val, const char* method)
                {
                    if (index > items.size())
                    {
                        OSTREL_THROW(
                            OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            (std::string(m_className) + "::" + method + ": index " + std::to_string(index) +
                             " is past the end (size " + std::to_string(items.size()) + ")")
                                .c_str());
                    }
                    Allocating([&] { items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), val); });
                }

              private:
                void CheckIndex(size_t index, const char* method) const
                {
                    if (index >= items.size())
                    {
                        OSTREL_THROW(
                            OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            (std::string(m_className) + "::" + method + ": index " + std::to_string(index) +
                             " is out of range (size " + std::to_string(items.size()) + ")")
                                .c_str());
                    }
                }

                void CheckNotEmpty(const char* method) const
                {
                    if (items.empty())
                    {
                        OSTREL_THROW(
                            OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            (std::string(m_className) + "::" + method + ": the list is empty").c_str());
                    }
                }

                // Sizes come from callers and may exceed memory; that is the SDK's allocation
                // failure, not a raw standard exception leaving the library.
                template <class Operation>
                static void Allocating(Operation operation)
                {
                    try
                    {
                        operation();
                    }
                    catch (const std::bad_alloc&)
                    {
                        GenICam::ThrowBadAlloc();
                    }
                    catch (const std::length_error&)
                    {
                        GenICam::ThrowBadAlloc();
                    }
                }

                const char* m_className;
            };
        } // namespace

        class node_vector::Impl : public PointerList<INode>
        {
          public:
            Impl() : PointerList<INode>("node_vector")
            {
            }
        };

        class value_vector::Impl : public PointerList<IValue>
        {
          public:
            Impl() : PointerList<IValue>("value_vector")
            {
            }
        };

// Both lists have the same members; they are defined once here for a class C whose
// elements are T*. Only resize differs (value_vector takes the fill value) and is
// written out below.
#define OSTREL_DEFINE_POINTER_LIST(C, T)                                                            \
    C##_iterator::C##_iterator() : m_pElement(nullptr)                                              \
    {                                                                                               \
    }                                                                                               \
    C##_iterator::C##_iterator(T** pElement) : m_pElement(pElement)                                 \
    {                                                                                               \
    }                                                                                               \
    T*& C##_iterator::operator*() const                                                             \
    {                                                                                               \
        return *m_pElement;                                                                         \
    }                                                                                               \
    C##_iterator& C##_iterator::operator++()                                                        \
    {                                                                                               \
        ++m_pElement;                                                                               \
        return *this;                                                                               \
    }                                                                                               \
    C##_iterator C##_iterator::operator++(int)                                                      \
    {                                                                                               \
        C##_iterator old(*this);                                                                    \
        ++m_pElement;                                                                               \
        return old;                                                                                 \
    }                                                                                               \
    T** C##_iterator::get() const                                                                   \
    {                                                                                               \
        return m_pElement;                                                                          \
    }                                                                                               \
    bool C##_iterator::operator==(const C##_iterator& other) const                                  \
    {                                                                                               \
        return m_pElement == other.m_pElement;                                                      \
    }                                                                                               \
    bool C##_iterator::operator!=(const C##_iterator& other) const                                  \
    {                                                                                               \
        return m_pElement != other.m_pElement;                                                      \
    }                                                                                               \
    C##_const_iterator::C##_const_iterator() : m_pElement(nullptr)                                  \
    {                                                                                               \
    }                                                                                               \
    C##_const_iterator::C##_const_iterator(T* const* pElement) : m_pElement(pElement)               \
    {                                                                                               \
    }                                                                                               \
    C##_const_iterator::C##_const_iterator(const C##_iterator& position) : m_pElement(position.get()) \
    {                                                                                               \
    }                                                                                               \
    T* const& C##_const_iterator::operator*() const                                                 \
    {                                                                                               \
        return *m_pElement;                                                                         \
    }                                                                                               \
    C##_const_iterator& C##_const_iterator::operator++()                                            \
    {                                                                                               \
        ++m_pElement;                                                                               \
        return *this;                                                                               \
    }                                                                                               \
    C##_const_iterator C##_const_iterator::operator++(int)                                          \
    {                                                                                               \
        C##_const_iterator old(*this);                                                              \
        ++m_pElement;                                                                               \
        return old;                                                                                 \
    }                                                                                               \
    T* const* C##_const_iterator::get() const                                                       \
    {                                                                                               \
        return m_pElement;                                                                          \
    }                                                                                               \
    bool C##_const_iterator::operator==(const C##_const_iterator& other) const                      \
    {                                                                                               \
        return m_pElement == other.m_pElement;                                                      \
    }                                                                                               \
    bool C##_const_iterator::operator!=(const C##_const_iterator& other) const                      \
    {                                                                                               \
        return m_pElement != other.m_pElement;                                                      \
    }                                                                                               \
    C::C() : m_pImpl(new Impl)                                                                      \
    {                                                                                               \
    }                                                                                               \
    C::C(size_t uiSize) : m_pImpl(new Impl)                                                         \
    {                                                                                               \
        try                                                                                         \
        {                                                                                           \
            m_pImpl->Resize(uiSize, nullptr);                                                       \
        }                                                                                           \
        catch (...)                                                                                 \
        {                                                                                           \
            delete m_pImpl;                                                                         \
            throw;                                                                                  \
        }                                                                                           \
    }                                                                                               \
    C::C(const C& other) : m_pImpl(new Impl)                                                        \
    {                                                                                               \
        try                                                                                         \
        {                                                                                           \
            m_pImpl->items = other.m_pImpl->items;                                                  \
        }                                                                                           \
        catch (...)                                                                                 \
        {                                                                                           \
            delete m_pImpl;                                                                         \
            throw;                                                                                  \
        }                                                                                           \
    }                                                                                               \
    C::C(C&& other) : m_pImpl(new Impl)                                                             \
    {                                                                                               \
        m_pImpl->items.swap(other.m_pImpl->items);                                                  \
    }                                                                                               \
    C& C::operator=(const C& other)                                                                 \
    {                                                                                               \
        if (this != &other)                                                                         \
        {                                                                                           \
            m_pImpl->items = other.m_pImpl->items;                                                  \
        }                                                                                           \
        return *this;                                                                               \
    }                                                                                               \
    C& C::operator=(C&& other) noexcept                                                             \
    {                                                                                               \
        std::swap(m_pImpl, other.m_pImpl);                                                          \
        return *this;                                                                               \
    }                                                                                               \
    T*& C::operator[](size_t uiIndex)                                                               \
    {                                                                                               \
        return m_pImpl->items[uiIndex];                                                             \
    }                                                                                               \
    T* const& C::operator[](size_t uiIndex) const                                                   \
    {                                                                                               \
        return m_pImpl->items[uiIndex];                                                             \
    }                                                                                               \
    C::const_iterator C::begin() const                                                              \
    {                                                                                               \
        return const_iterator(m_pImpl->items.data());                                               \
    }                                                                                               \
    C::const_iterator C::end() const                                                                \
    {                                                                                               \
        return const_iterator(m_pImpl->items.data() + m_pImpl->items.size());                       \
    }                                                                                               \
    C::~C()                                                                                         \
    {                                                                                               \
        delete m_pImpl;                                                                             \
    }                                                                                               \
    void C::assign(size_t n, T* val)                                                                \
    {                                                                                               \
        m_pImpl->Assign(n, val);                                                                    \
    }                                                                                               \
    void C::clear()                                                                                 \
    {                                                                                               \
        m_pImpl->items.clear();                                                                     \
    }                                                                                               \
    void C::pop_back()                                                                              \
    {                                                                                               \
        m_pImpl->PopBack();                                                                         \
    }                                                                                               \
    T* C::at(size_t uiIndex) const                                                                  \
    {                                                                                               \
        return m_pImpl->At(uiIndex);                                                                \
    }                                                                                               \
    T* C::front() const                                                                             \
    {                                                                                               \
        return m_pImpl->Front();                                                                    \
    }                                                                                               \
    T* C::back() const                                                                              \
    {                                                                                               \
        return m_pImpl->Back();                                                                     \
    }                                                                                               \
    C::iterator C::begin()                                                                          \
    {                                                                                               \
        return iterator(m_pImpl->items.data());                                                     \
    }                                                                                               \
    C::iterator C::end()                                                                            \
    {                                                                                               \
        return iterator(m_pImpl->items.data() + m_pImpl->items.size());                             \
    }                                                                                               \
    size_t C::size() const                                                                          \
    {                                                                                               \
        return m_pImpl->items.size();                                                               \
    }                                                                                               \
    size_t C::capacity() const                                                                      \
    {                                                                                               \
        return m_pImpl->items.capacity();                                                           \
    }                                                                                               \
    size_t C::max_size() const                                                                      \
    {                                                                                               \
        return m_pImpl->items.max_size();                                                           \
    }                                                                                               \
    bool C::empty() const                                                                           \
    {                                                                                               \
        return m_pImpl->items.empty();                                                              \
    }                                                                                               \
    void C::push_back(T* val)                                                                       \
    {                                                                                               \
        m_pImpl->PushBack(val);                                                                     \
    }                                                                                               \
    void C::reserve(size_t uiSize)                                                                  \
    {                                                                                               \
        m_pImpl->Reserve(uiSize);                                                                   \
    }                                                                                               \
    C::iterator C::erase(iterator pos)                                                              \
    {                                                                                               \
        const size_t index = m_pImpl->IndexOf(pos.get(), false, "erase");                           \
        m_pImpl->EraseAt(index);                                                                    \
        return iterator(m_pImpl->items.data() + index);                                             \
    }                                                                                               \
    void C::erase(size_t uiIndex)                                                                   \
    {                                                                                               \
        m_pImpl->EraseAt(uiIndex);                                                                  \
    }                                                                                               \
    C::iterator C::insert(iterator pos, T* val)                                                     \
    {                                                                                               \
        const size_t index = m_pImpl->IndexOf(pos.get(), true, "insert");                           \
        m_pImpl->InsertAt(index, val, "insert");                                                    \
        return iterator(m_pImpl->items.data() + index);                                             \
    }                                                                                               \
    void C::insert(size_t uiIndex, T* val)                                                          \
    {                                                                                               \
        m_pImpl->InsertAt(uiIndex, val, "insert");                                                  \
    }

        OSTREL_DEFINE_POINTER_LIST(node_vector, INode)
        OSTREL_DEFINE_POINTER_LIST(value_vector, IValue)

#undef OSTREL_DEFINE_POINTER_LIST

        void node_vector::resize(size_t uiSize)
        {
            m_pImpl->Resize(uiSize, nullptr);
        }

        void value_vector::resize(size_t uiSize, IValue* val)
        {
            m_pImpl->Resize(uiSize, val);
        }
    } // namespace GenApi
} // namespace Ostrel
