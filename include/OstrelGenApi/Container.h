#ifndef OSTREL_GENAPI_CONTAINER_H
#define OSTREL_GENAPI_CONTAINER_H

#include <cstddef>

#include "OstrelPlatform.h"
#include "OstrelGenApi/GCString.h"

namespace Ostrel
{
    namespace GenApi
    {
        class INode;
        class IValue;

        /** A position in a node_vector; invalidated when the list changes size. */
        class OSTREL_API node_vector_iterator
        {
          public:
            /** Creates a position that points nowhere. */
            node_vector_iterator();
#ifndef SWIG
            /** Creates a position at an element. */
            explicit node_vector_iterator(INode** pElement);
            /** The element at this position. */
            INode*& operator*() const;
            /** Moves to the next element. */
            node_vector_iterator& operator++();
            /** Moves to the next element; returns the old position. */
            node_vector_iterator operator++(int);
            /** The address of the element at this position. */
            INode** get() const;
#endif
            /** True when both iterators point at the same position. */
            bool operator==(const node_vector_iterator& other) const;
            /** True when the iterators point at different positions. */
            bool operator!=(const node_vector_iterator& other) const;

          private:
            INode** m_pElement;
        };

#ifndef SWIG
        /** A read-only position in a node_vector. */
        class OSTREL_API node_vector_const_iterator
        {
          public:
            /** Creates a position that points nowhere. */
            node_vector_const_iterator();
            /** Creates a position at an element. */
            explicit node_vector_const_iterator(INode* const* pElement);
            /** The same position, read-only. */
            node_vector_const_iterator(const node_vector_iterator& position);
            /** The element at this position. */
            INode* const& operator*() const;
            /** Moves to the next element. */
            node_vector_const_iterator& operator++();
            /** Moves to the next element; returns the old position. */
            node_vector_const_iterator operator++(int);
            /** The address of the element at this position. */
            INode* const* get() const;
            /** True when both iterators point at the same position. */
            bool operator==(const node_vector_const_iterator& other) const;
            /** True when the iterators point at different positions. */
            bool operator!=(const node_vector_const_iterator& other) const;

          private:
            INode* const* m_pElement;
        };
#endif

        /**
         * A list of nodes, as filled by the node map and the node interfaces where they
         * return several nodes. The list holds borrowed pointers: the nodes belong to
         * their node map.
         *
         * The storage lives inside the SDK library, so a list may be created in one
         * module and filled or destroyed in another.
         */
        class OSTREL_API node_vector
        {
          public:
            /** The position type of this list. */
            typedef node_vector_iterator iterator;
#ifndef SWIG
            /** The read-only position type of this list. */
            typedef node_vector_const_iterator const_iterator;
#endif

            /** Creates an empty list. */
            node_vector();
            /** Creates a list of uiSize null pointers. */
            explicit node_vector(size_t uiSize);
            /** Creates a copy of another list (the nodes themselves are not copied). */
            node_vector(const node_vector& other);
#ifndef SWIG
            /** Takes over the content of another list, which is left empty. */
            node_vector(node_vector&& other);
            /** Replaces the content with a copy of another list. */
            node_vector& operator=(const node_vector& other);
            /** Exchanges the content with another list. */
            node_vector& operator=(node_vector&& other) noexcept;
            /** Element at uiIndex without a range check. */
            INode*& operator[](size_t uiIndex);
            /** Element at uiIndex without a range check. */
            INode* const& operator[](size_t uiIndex) const;
            /** Position of the first element. */
            const_iterator begin() const;
            /** Position after the last element. */
            const_iterator end() const;
#endif
            virtual ~node_vector();

            /** Replaces the content with n copies of val. */
            void assign(size_t n, INode* val);
            /** Removes every element. */
            void clear();
            /**
             * Removes the last element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when the list is empty.
             */
            void pop_back();
            /**
             * The element at uiIndex.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when uiIndex is not
             *         less than size().
             */
            INode* at(size_t uiIndex) const;
            /**
             * The first element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when the list is empty.
             */
            INode* front() const;
            /**
             * The last element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when the list is empty.
             */
            INode* back() const;
            /** Position of the first element. */
            iterator begin();
            /** Position after the last element. */
            iterator end();
            /** Number of elements. */
            size_t size() const;
            /** Number of elements the list can hold before it allocates again. */
            size_t capacity() const;
            /** Largest number of elements a list can hold. */
            size_t max_size() const;
            /** True when the list holds no element. */
            bool empty() const;
            /** Appends val. */
            void push_back(INode* val);
            /** Shortens the list to uiSize elements, or extends it with null pointers. */
            void resize(size_t uiSize);
            /** Makes room for uiSize elements without changing the content. */
            void reserve(size_t uiSize);
            /**
             * Removes the element at pos.
             * @return The position of the element that followed it.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when pos is not the
             *         position of an element of this list.
             */
            iterator erase(iterator pos);
            /**
             * Removes the element at uiIndex.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when uiIndex is not
             *         less than size().
             */
            void erase(size_t uiIndex);
            /**
             * Inserts val before pos (at the end when pos is end()).
             * @return The position of the inserted element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when pos is not a
             *         position in this list.
             */
            iterator insert(iterator pos, INode* val);
            /**
             * Inserts val before the element at uiIndex (at the end when uiIndex is size()).
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when uiIndex is
             *         larger than size().
             */
            void insert(size_t uiIndex, INode* val);

          private:
            class Impl;
            Impl* m_pImpl;
        };

        /** A position in a value_vector; invalidated when the list changes size. */
        class OSTREL_API value_vector_iterator
        {
          public:
            /** Creates a position that points nowhere. */
            value_vector_iterator();
#ifndef SWIG
            /** Creates a position at an element. */
            explicit value_vector_iterator(IValue** pElement);
            /** The element at this position. */
            IValue*& operator*() const;
            /** Moves to the next element. */
            value_vector_iterator& operator++();
            /** Moves to the next element; returns the old position. */
            value_vector_iterator operator++(int);
            /** The address of the element at this position. */
            IValue** get() const;
#endif
            /** True when both iterators point at the same position. */
            bool operator==(const value_vector_iterator& other) const;
            /** True when the iterators point at different positions. */
            bool operator!=(const value_vector_iterator& other) const;

          private:
            IValue** m_pElement;
        };

#ifndef SWIG
        /** A read-only position in a value_vector. */
        class OSTREL_API value_vector_const_iterator
        {
          public:
            /** Creates a position that points nowhere. */
            value_vector_const_iterator();
            /** Creates a position at an element. */
            explicit value_vector_const_iterator(IValue* const* pElement);
            /** The same position, read-only. */
            value_vector_const_iterator(const value_vector_iterator& position);
            /** The element at this position. */
            IValue* const& operator*() const;
            /** Moves to the next element. */
            value_vector_const_iterator& operator++();
            /** Moves to the next element; returns the old position. */
            value_vector_const_iterator operator++(int);
            /** The address of the element at this position. */
            IValue* const* get() const;
            /** True when both iterators point at the same position. */
            bool operator==(const value_vector_const_iterator& other) const;
            /** True when the iterators point at different positions. */
            bool operator!=(const value_vector_const_iterator& other) const;

          private:
            IValue* const* m_pElement;
        };
#endif

        /**
         * A list of values (features), as filled by the node map and by selectors where
         * they return several of them. The list holds borrowed pointers: the values belong
         * to their node map.
         *
         * The storage lives inside the SDK library, so a list may be created in one
         * module and filled or destroyed in another.
         */
        class OSTREL_API value_vector
        {
          public:
            /** The position type of this list. */
            typedef value_vector_iterator iterator;
#ifndef SWIG
            /** The read-only position type of this list. */
            typedef value_vector_const_iterator const_iterator;
#endif

            /** Creates an empty list. */
            value_vector();
            /** Creates a list of uiSize null pointers. */
            explicit value_vector(size_t uiSize);
            /** Creates a copy of another list (the values themselves are not copied). */
            value_vector(const value_vector& other);
#ifndef SWIG
            /** Takes over the content of another list, which is left empty. */
            value_vector(value_vector&& other);
            /** Replaces the content with a copy of another list. */
            value_vector& operator=(const value_vector& other);
            /** Exchanges the content with another list. */
            value_vector& operator=(value_vector&& other) noexcept;
            /** Element at uiIndex without a range check. */
            IValue*& operator[](size_t uiIndex);
            /** Element at uiIndex without a range check. */
            IValue* const& operator[](size_t uiIndex) const;
            /** Position of the first element. */
            const_iterator begin() const;
            /** Position after the last element. */
            const_iterator end() const;
#endif
            virtual ~value_vector();

            /** Replaces the content with n copies of val. */
            void assign(size_t n, IValue* val);
            /** Removes every element. */
            void clear();
            /**
             * Removes the last element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when the list is empty.
             */
            void pop_back();
            /**
             * The element at uiIndex.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when uiIndex is not
             *         less than size().
             */
            IValue* at(size_t uiIndex) const;
            /**
             * The first element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when the list is empty.
             */
            IValue* front() const;
            /**
             * The last element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when the list is empty.
             */
            IValue* back() const;
            /** Position of the first element. */
            iterator begin();
            /** Position after the last element. */
            iterator end();
            /** Number of elements. */
            size_t size() const;
            /** Number of elements the list can hold before it allocates again. */
            size_t capacity() const;
            /** Largest number of elements a list can hold. */
            size_t max_size() const;
            /** True when the list holds no element. */
            bool empty() const;
            /** Appends val. */
            void push_back(IValue* val);
            /** Shortens the list to uiSize elements, or extends it with copies of val. */
            void resize(size_t uiSize, IValue* val);
            /** Makes room for uiSize elements without changing the content. */
            void reserve(size_t uiSize);
            /**
             * Removes the element at pos.
             * @return The position of the element that followed it.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when pos is not the
             *         position of an element of this list.
             */
            iterator erase(iterator pos);
            /**
             * Removes the element at uiIndex.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when uiIndex is not
             *         less than size().
             */
            void erase(size_t uiIndex);
            /**
             * Inserts val before pos (at the end when pos is end()).
             * @return The position of the inserted element.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when pos is not a
             *         position in this list.
             */
            iterator insert(iterator pos, IValue* val);
            /**
             * Inserts val before the element at uiIndex (at the end when uiIndex is size()).
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_OUT_OF_RANGE when uiIndex is
             *         larger than size().
             */
            void insert(size_t uiIndex, IValue* val);

          private:
            class Impl;
            Impl* m_pImpl;
        };

        /** A list of nodes. */
        typedef node_vector NodeList_t;
        /** A list of features (values). */
        typedef value_vector FeatureList_t;
        /** A list of strings. */
        typedef GenICam::gcstring_vector StringList_t;
    } // namespace GenApi
} // namespace Ostrel

#endif
