#ifndef OSTREL_BASEPTR_H
#define OSTREL_BASEPTR_H

#include <cstddef>
#include <memory>
#include <utility>

#include "OstrelException.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * A reference-counted handle to one of the SDK's long-lived objects (the system, an
     * interface, a camera, an image, a log record). Copying a handle adds a reference,
     * destroying one drops it; the object lives while a reference exists, in the program or
     * inside the SDK. The counting is safe across threads.
     *
     * @tparam T The class the handle points to.
     * @tparam B The interface through which the object is used (T or one of its bases).
     */
    template <class T, class B = T>
    class BasePtr
    {
      public:
        /** An empty handle. */
        BasePtr() noexcept = default;

        /** A second handle to the object of another; one more reference. */
        BasePtr(const BasePtr& other) noexcept : m_pT(other.m_pT)
        {
        }

        /** Takes over the reference of another handle, which becomes empty. */
        BasePtr(BasePtr&& other) noexcept : m_pT(std::move(other.m_pT))
        {
        }

        /** A handle sharing ownership of an SDK object; how the SDK itself makes handles. */
        explicit BasePtr(std::shared_ptr<T> object) noexcept : m_pT(std::move(object))
        {
        }

        /** Drops this handle's reference. */
        virtual ~BasePtr() = default;

        /** Refers to the object of another handle, dropping the one held before. */
        virtual BasePtr& operator=(const BasePtr& other)
        {
            m_pT = other.m_pT;
            return *this;
        }

        BasePtr& operator=(BasePtr&& other) noexcept
        {
            m_pT = std::move(other.m_pT);
            return *this;
        }

        /**
         * Empties the handle.
         *
         * @param nMustBeNull Must be 0; any other value is refused.
         */
        virtual BasePtr& operator=(const int nMustBeNull)
        {
            return AssignNull(nMustBeNull, __func__);
        }

        /**
         * Empties the handle.
         *
         * @param nMustBeNull Must be 0; any other value is refused.
         */
        virtual BasePtr& operator=(const long nMustBeNull)
        {
            return AssignNull(nMustBeNull, __func__);
        }

        /** Empties the handle. */
        virtual BasePtr& operator=(std::nullptr_t)
        {
            m_pT.reset();
            return *this;
        }

        /** The object, or a null pointer for an empty handle. */
        virtual operator T*() const
        {
            return m_pT.get();
        }

        /**
         * The object, for calling its operations.
         *
         * @throws Exception OSTREL_ERR_INVALID_HANDLE when the handle is empty.
         */
        virtual T* operator->() const
        {
            if (!m_pT)
                throw Exception(
                    __LINE__, __FILE__, __func__, "Unable to dereference null pointer.", OSTREL_ERR_INVALID_HANDLE);
            return m_pT.get();
        }

        /** Whether the handle refers to an object. */
        virtual bool IsValid() const noexcept
        {
            return static_cast<bool>(m_pT);
        }

        /** Whether the handle refers to an object. */
        virtual operator bool() const noexcept
        {
            return static_cast<bool>(m_pT);
        }

        /** Whether both handles refer to the same object (two empty handles are equal). */
        virtual bool operator==(const BasePtr& other) const
        {
            return m_pT == other.m_pT;
        }

        /** Whether the handle is empty. */
        virtual bool operator==(std::nullptr_t) const
        {
            return !m_pT;
        }

        /**
         * Whether the handle is empty.
         *
         * @param nMustBeNull Must be 0; any other value is refused.
         */
        virtual bool operator==(int nMustBeNull) const
        {
            CheckNull(nMustBeNull, __func__);
            return !m_pT;
        }

        /**
         * Whether the handle is empty.
         *
         * @param nMustBeNull Must be 0; any other value is refused.
         */
        virtual bool operator==(long nMustBeNull) const
        {
            CheckNull(nMustBeNull, __func__);
            return !m_pT;
        }

        /** Whether the handles refer to different objects. */
        virtual bool operator!=(const BasePtr& other) const
        {
            return !(*this == other);
        }

        /** Whether the handle refers to an object. */
        virtual bool operator!=(std::nullptr_t) const
        {
            return static_cast<bool>(m_pT);
        }

        /**
         * Whether the handle refers to an object.
         *
         * @param nMustBeNull Must be 0; any other value is refused.
         */
        virtual bool operator!=(int nMustBeNull) const
        {
            return !(*this == nMustBeNull);
        }

        /**
         * Whether the handle refers to an object.
         *
         * @param nMustBeNull Must be 0; any other value is refused.
         */
        virtual bool operator!=(long nMustBeNull) const
        {
            return !(*this == nMustBeNull);
        }

        /** The object, or a null pointer for an empty handle. */
        virtual T* get() const
        {
            return m_pT.get();
        }

#ifndef SWIG
        /** The shared ownership behind the handle, for the SDK's own bookkeeping. */
        const std::shared_ptr<T>& Shared() const noexcept
        {
            return m_pT;
        }
#endif

      protected:
        std::shared_ptr<T> m_pT;

      private:
        static void CheckNull(long value, const char* function)
        {
            // Comparing or assigning a number is how a caller writes "null"; any other number
            // is a mistake that must not be read as a pointer.
            if (value != 0)
                throw Exception(
                    __LINE__, __FILE__, function, "Only 0 (null) can be compared with or assigned to a handle.",
                    OSTREL_ERR_INVALID_PARAMETER);
        }

        BasePtr& AssignNull(long value, const char* function)
        {
            CheckNull(value, function);
            m_pT.reset();
            return *this;
        }
    };
} // namespace Ostrel

#endif
