#ifndef OSTREL_GENAPI_AUTOVECTOR_H
#define OSTREL_GENAPI_AUTOVECTOR_H

#include <cstddef>
#include <cstdint>

#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * A list of 64-bit integers, as returned where a feature reports its valid values.
         * Indexing is range-checked. The storage lives inside the SDK library, so a list
         * may be created in one module and used or destroyed in another.
         */
        class OSTREL_API int64_autovector_t
        {
          public:
            /** Creates an empty list. */
            int64_autovector_t();
            /** Creates a list of n zeros. */
            explicit int64_autovector_t(size_t n);
            /** Creates a copy of another list. */
            int64_autovector_t(const int64_autovector_t& other);
#ifndef SWIG
            /** Takes over the content of another list, which is left empty. */
            int64_autovector_t(int64_autovector_t&& other);
            /** Replaces the content with a copy of another list. */
            int64_autovector_t& operator=(const int64_autovector_t& other);
            /** Exchanges the content with another list. */
            int64_autovector_t& operator=(int64_autovector_t&& other) noexcept;
            /**
             * The element at index, writable.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when index is not
             *         less than size().
             */
            int64_t& operator[](size_t index);
            /** The first element, for range-for loops. */
            const int64_t* begin() const;
            /** Past the last element, for range-for loops. */
            const int64_t* end() const;
            /** True when the list holds no element. */
            bool empty() const;
            /** Removes every element. */
            void clear();
            /** Makes room for n elements without changing the content. */
            void reserve(size_t n);
#endif
            virtual ~int64_autovector_t();

            /** Number of elements. */
            size_t size() const;
            /**
             * The element at index.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when index is not
             *         less than size().
             */
            int64_t operator[](size_t index) const;
            /** Appends a value. */
            void push_back(int64_t value);

          private:
            class Impl;
            Impl* m_pImpl;
        };

        /**
         * A list of floating-point numbers, as returned where a feature reports its valid
         * values. Indexing is range-checked. The storage lives inside the SDK library, so a
         * list may be created in one module and used or destroyed in another.
         */
        class OSTREL_API double_autovector_t
        {
          public:
            /** Creates an empty list. */
            double_autovector_t();
            /** Creates a list of n zeros. */
            explicit double_autovector_t(size_t n);
            /** Creates a copy of another list. */
            double_autovector_t(const double_autovector_t& other);
#ifndef SWIG
            /** Takes over the content of another list, which is left empty. */
            double_autovector_t(double_autovector_t&& other);
            /** Replaces the content with a copy of another list. */
            double_autovector_t& operator=(const double_autovector_t& other);
            /** Exchanges the content with another list. */
            double_autovector_t& operator=(double_autovector_t&& other) noexcept;
            /**
             * The element at index, writable.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when index is not
             *         less than size().
             */
            double& operator[](size_t index);
            /** The first element, for range-for loops. */
            const double* begin() const;
            /** Past the last element, for range-for loops. */
            const double* end() const;
            /** True when the list holds no element. */
            bool empty() const;
            /** Removes every element. */
            void clear();
            /** Makes room for n elements without changing the content. */
            void reserve(size_t n);
#endif
            virtual ~double_autovector_t();

            /** Number of elements. */
            size_t size() const;
            /**
             * The element at index.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when index is not
             *         less than size().
             */
            double operator[](size_t index) const;
            /** Appends a value. */
            void push_back(double value);

          private:
            class Impl;
            Impl* m_pImpl;
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
