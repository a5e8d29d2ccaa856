/*
 * Defines the two pointer lists, node_vector and value_vector, by expanding one macro for each
 * class. Each class gets a writable iterator and a read-only iterator that wrap a raw element
 * pointer, plus a conversion from the writable one to the read-only one. Each class also gets the
 * shared checked-list members from OSTREL_DEFINE_CHECKED_LIST and a set of members that forward to
 * the private m_pImpl. Element storage and every check live in m_pImpl. The class members only
 * translate between iterators, indexes and calls such as IndexOf, EraseAt and InsertAt. The
 * ElementSharing specializations give the checked list a Share function that turns each INode* or
 * IValue* element into a shared_ptr<void> handle.
 */
#include "OstrelGenApi/Container.h"

#include "CheckedList.h"
#include "OstrelGenApi/Lifetime.h"

namespace Ostrel
{
    namespace GenICam
    {
        namespace detail
        {
            // The node lists keep the nodes they are given (see ElementSharing).
            template <>
            struct ElementSharing<GenApi::INode*>
            {
                // Returns the handle made by GenApi::ShareNodeAt for a node element. The return
                // type is shared_ptr<void>, so the checked list can keep handles for any element
                // type the same way.
                static std::shared_ptr<void> Share(GenApi::INode* const& node)
                {
                    // The list still stores the raw pointer itself, because operator[], at, front,
                    // back and the iterators all hand back elements of items as T*. The handle
                    // from this call is kept in addition to that pointer.
                    return GenApi::ShareNodeAt(node);
                }
            };
            // Value lists follow the same rule. An IValue* element goes through a ShareNodeAt call
            // just as a node does, so the two list types differ only in the pointer type they
            // store.
            template <>
            struct ElementSharing<GenApi::IValue*>
            {
                static std::shared_ptr<void> Share(GenApi::IValue* const& value)
                {
                    // The pointer is handed over as stored. What the handle keeps alive is decided
                    // by ShareNodeAt, not by the list.
                    return GenApi::ShareNodeAt(value);
                }
            };
        } // namespace detail
    } // namespace GenICam
} // namespace Ostrel

// A position in a list of T*, writable (Ptr is T**) or read-only (Ptr is T* const*), for the
// iterator class I with element reference Ref.
#define OSTREL_DEFINE_LIST_POSITION(I, Ref, Ptr)      \
    I::I() : m_pElement(nullptr)                      \
    {                                                 \
    }                                                 \
    I::I(Ptr pElement) : m_pElement(pElement)         \
    {                                                 \
    }                                                 \
    Ref I::operator*() const                          \
    {                                                 \
        return *m_pElement;                           \
    }                                                 \
    I& I::operator++()                                \
    {                                                 \
        ++m_pElement;                                 \
        return *this;                                 \
    }                                                 \
    I I::operator++(int)                              \
    {                                                 \
        I old(*this);                                 \
        ++m_pElement;                                 \
        return old;                                   \
    }                                                 \
    Ptr I::get() const                                \
    {                                                 \
        return m_pElement;                            \
    }                                                 \
    bool I::operator==(const I& other) const          \
    {                                                 \
        return m_pElement == other.m_pElement;        \
    }                                                 \
    bool I::operator!=(const I& other) const          \
    {                                                 \
        return m_pElement != other.m_pElement;        \
    }

// The members node_vector and value_vector have beyond those of every list, defined once
// for a class C whose elements are T*. Only resize differs (value_vector takes the fill
// value) and is written out below.
#define OSTREL_DEFINE_POINTER_LIST(C, T)                                                            \
    OSTREL_DEFINE_LIST_POSITION(C##_iterator, T*&, T**)                                             \
    OSTREL_DEFINE_LIST_POSITION(C##_const_iterator, T* const&, T* const*)                           \
    C##_const_iterator::C##_const_iterator(const C##_iterator& position) : m_pElement(position.get()) \
    {                                                                                               \
    }                                                                                               \
    OSTREL_DEFINE_CHECKED_LIST(C, T*)                                                               \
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
        return const_iterator(m_pImpl->First());                                                    \
    }                                                                                               \
    C::const_iterator C::end() const                                                                \
    {                                                                                               \
        return const_iterator(m_pImpl->Last());                                                     \
    }                                                                                               \
    C::iterator C::begin()                                                                          \
    {                                                                                               \
        return iterator(m_pImpl->First());                                                          \
    }                                                                                               \
    C::iterator C::end()                                                                            \
    {                                                                                               \
        return iterator(m_pImpl->Last());                                                           \
    }                                                                                               \
    void C::assign(size_t n, T* val)                                                                \
    {                                                                                               \
        m_pImpl->Assign(n, val);                                                                    \
    }                                                                                               \
    void C::pop_back()                                                                              \
    {                                                                                               \
        m_pImpl->PopBack();                                                                         \
    }                                                                                               \
    T* C::at(size_t uiIndex) const                                                                  \
    {                                                                                               \
        return m_pImpl->At(uiIndex, "at");                                                          \
    }                                                                                               \
    T* C::front() const                                                                             \
    {                                                                                               \
        return m_pImpl->Front();                                                                    \
    }                                                                                               \
    T* C::back() const                                                                              \
    {                                                                                               \
        return m_pImpl->Back();                                                                     \
    }                                                                                               \
    size_t C::capacity() const                                                                      \
    {                                                                                               \
        return m_pImpl->items.capacity();                                                           \
    }                                                                                               \
    size_t C::max_size() const                                                                      \
    {                                                                                               \
        return m_pImpl->items.max_size();                                                           \
    }                                                                                               \
    C::iterator C::erase(iterator pos)                                                              \
    {                                                                                               \
        const size_t index = m_pImpl->IndexOf(pos.get(), false, "erase");                           \
        m_pImpl->EraseAt(index);                                                                    \
        return iterator(m_pImpl->First() + index);                                                  \
    }                                                                                               \
    void C::erase(size_t uiIndex)                                                                   \
    {                                                                                               \
        m_pImpl->EraseAt(uiIndex);                                                                  \
    }                                                                                               \
    C::iterator C::insert(iterator pos, T* val)                                                     \
    {                                                                                               \
        const size_t index = m_pImpl->IndexOf(pos.get(), true, "insert");                           \
        m_pImpl->InsertAt(index, val);                                                              \
        return iterator(m_pImpl->First() + index);                                                  \
    }                                                                                               \
    void C::insert(size_t uiIndex, T* val)                                                          \
    {                                                                                               \
        m_pImpl->InsertAt(uiIndex, val);                                                            \
    }

namespace Ostrel
{
    namespace GenApi
    {
        // Each expansion writes the members of one list class. erase and insert first turn the
        // iterator into an index with IndexOf, passing true for insert and false for erase; this
        // matches end() being a place to insert but not to erase. They then change the list and
        // build the returned iterator from First() plus that index, so it points into the storage
        // as it is after the change. Example: erasing index 1 of [a, b, c] leaves [a, c] and
        // returns an iterator to c. operator[] indexes items with no check, while at goes through
        // At, which receives the name "at" for its error text.
        OSTREL_DEFINE_POINTER_LIST(node_vector, INode)
        OSTREL_DEFINE_POINTER_LIST(value_vector, IValue)

        void node_vector::resize(size_t uiSize)
        {
            // A node list takes no fill argument, so any slots added by growing the list hold
            // nullptr. For example, after resize(3) on a list of one node, entries 1 and 2 are
            // null and must be set before they are dereferenced.
            m_pImpl->Resize(uiSize, nullptr);
        }

        // Unlike node_vector, here the caller chooses the fill value. The given IValue* is stored
        // in every slot added by the resize, so growing a list by two with v stores v twice.
        void value_vector::resize(size_t uiSize, IValue* val)
        {
            m_pImpl->Resize(uiSize, val);
        }
    } // namespace GenApi
} // namespace Ostrel

#undef OSTREL_DEFINE_POINTER_LIST
#undef OSTREL_DEFINE_LIST_POSITION
