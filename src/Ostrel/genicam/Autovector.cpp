#include "OstrelGenApi/Autovector.h"

#include "CheckedList.h"

// The members the number lists have beyond those of every list, defined once for a class C
// with elements of type T. Indexing is checked both ways; its errors name only the list.
#define OSTREL_DEFINE_NUMBER_LIST(C, T)                       \
    OSTREL_DEFINE_CHECKED_LIST(C, T)                          \
    T& C::operator[](size_t index)                            \
    {                                                         \
        return m_pImpl->At(index, nullptr);                   \
    }                                                         \
    T C::operator[](size_t index) const                       \
    {                                                         \
        return m_pImpl->At(index, nullptr);                   \
    }                                                         \
    const T* C::begin() const                                 \
    {                                                         \
        return m_pImpl->First();                              \
    }                                                         \
    const T* C::end() const                                   \
    {                                                         \
        return m_pImpl->Last();                               \
    }

namespace Ostrel
{
    namespace GenApi
    {
        OSTREL_DEFINE_NUMBER_LIST(int64_autovector_t, int64_t)
        OSTREL_DEFINE_NUMBER_LIST(double_autovector_t, double)
    } // namespace GenApi
} // namespace Ostrel

#undef OSTREL_DEFINE_NUMBER_LIST
