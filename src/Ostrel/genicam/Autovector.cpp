#include "OstrelGenApi/Autovector.h"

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
            // The storage and checks of both value lists; the two public classes forward to
            // an instance of this template and differ only in element type and name.
            template <class T>
            class ValueList
            {
              public:
                explicit ValueList(const char* className) : m_className(className)
                {
                }

                std::vector<T> items;

                const T& At(size_t index) const
                {
                    if (index >= items.size())
                    {
                        OSTREL_THROW(
                            OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            (std::string(m_className) + ": index " + std::to_string(index) +
                             " is out of range (size " + std::to_string(items.size()) + ")")
                                .c_str());
                    }
                    return items[index];
                }

                T& At(size_t index)
                {
                    return const_cast<T&>(static_cast<const ValueList&>(*this).At(index));
                }

                // Sizes come from callers and may exceed memory; that is the SDK's
                // allocation failure, not a raw standard exception leaving the library.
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

              private:
                const char* m_className;
            };
        } // namespace

        class int64_autovector_t::Impl : public ValueList<int64_t>
        {
          public:
            Impl() : ValueList<int64_t>("int64_autovector_t")
            {
            }
        };

        class double_autovector_t::Impl : public ValueList<double>
        {
          public:
            Impl() : ValueList<double>("double_autovector_t")
            {
            }
        };

// The members of both lists, defined once for a class C with elements of type T.
#define OSTREL_DEFINE_VALUE_LIST(C, T)                                     \
    C::C() : m_pImpl(new Impl)                                             \
    {                                                                      \
    }                                                                      \
    C::C(size_t n) : m_pImpl(new Impl)                                     \
    {                                                                      \
        try                                                                \
        {                                                                  \
            Impl::Allocating([&] { m_pImpl->items.resize(n); });           \
        }                                                                  \
        catch (...)                                                        \
        {                                                                  \
            delete m_pImpl;                                                \
            throw;                                                         \
        }                                                                  \
    }                                                                      \
    C::C(const C& other) : m_pImpl(new Impl)                               \
    {                                                                      \
        try                                                                \
        {                                                                  \
            m_pImpl->items = other.m_pImpl->items;                         \
        }                                                                  \
        catch (...)                                                        \
        {                                                                  \
            delete m_pImpl;                                                \
            throw;                                                         \
        }                                                                  \
    }                                                                      \
    C::C(C&& other) : m_pImpl(new Impl)                                    \
    {                                                                      \
        m_pImpl->items.swap(other.m_pImpl->items);                         \
    }                                                                      \
    C& C::operator=(const C& other)                                        \
    {                                                                      \
        if (this != &other)                                                \
        {                                                                  \
            m_pImpl->items = other.m_pImpl->items;                         \
        }                                                                  \
        return *this;                                                      \
    }                                                                      \
    C& C::operator=(C&& other) noexcept                                    \
    {                                                                      \
        std::swap(m_pImpl, other.m_pImpl);                                 \
        return *this;                                                      \
    }                                                                      \
    T& C::operator[](size_t index)                                         \
    {                                                                      \
        return m_pImpl->At(index);                                         \
    }                                                                      \
    const T* C::begin() const                                              \
    {                                                                      \
        return m_pImpl->items.data();                                      \
    }                                                                      \
    const T* C::end() const                                                \
    {                                                                      \
        return m_pImpl->items.data() + m_pImpl->items.size();              \
    }                                                                      \
    bool C::empty() const                                                  \
    {                                                                      \
        return m_pImpl->items.empty();                                     \
    }                                                                      \
    void C::clear()                                                        \
    {                                                                      \
        m_pImpl->items.clear();                                            \
    }                                                                      \
    void C::reserve(size_t n)                                              \
    {                                                                      \
        Impl::Allocating([&] { m_pImpl->items.reserve(n); });              \
    }                                                                      \
    C::~C()                                                                \
    {                                                                      \
        delete m_pImpl;                                                    \
    }                                                                      \
    size_t C::size() const                                                 \
    {                                                                      \
        return m_pImpl->items.size();                                      \
    }                                                                      \
    T C::operator[](size_t index) const                                    \
    {                                                                      \
        return m_pImpl->At(index);                                         \
    }                                                                      \
    void C::push_back(T value)                                             \
    {                                                                      \
        Impl::Allocating([&] { m_pImpl->items.push_back(value); });        \
    }

        OSTREL_DEFINE_VALUE_LIST(int64_autovector_t, int64_t)
        OSTREL_DEFINE_VALUE_LIST(double_autovector_t, double)

#undef OSTREL_DEFINE_VALUE_LIST
    } // namespace GenApi
} // namespace Ostrel
