#ifndef OSTREL_GENICAM_GCSTRING_H
#define OSTREL_GENICAM_GCSTRING_H

#include <cstddef>
#include <string>
#include <vector>

#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenICam
    {
        /**
         * The SDK's string: a byte string holding UTF-8 text, passed across the library
         * boundary in place of std::string.
         */
        class OSTREL_API gcstring
        {
          public:
            /** The position that means "not found" and "up to the end". */
            static const size_t npos;

            /** Creates an empty string. */
            gcstring();
            /** Creates a string from a NUL-terminated text. */
            gcstring(const char* pc);
            /** Creates a string from the first n bytes of a text. */
            gcstring(const char* pc, size_t n);
            /** Creates a string of count copies of ch. */
            gcstring(size_t count, char ch);
            /** Creates a copy of another string. */
            gcstring(const gcstring& str);
#ifndef SWIG
            gcstring(gcstring&& str) noexcept;
            explicit gcstring(const std::string& str);
            gcstring& operator=(const gcstring& str);
            gcstring& operator=(gcstring&& str) noexcept;
            gcstring& operator=(const char* pc);
            gcstring& operator+=(const gcstring& str);
            gcstring& operator+=(const char* pc);
            gcstring& operator+=(char ch);
            /** The text as a NUL-terminated C string. */
            operator const char*() const;
            /** The text as a std::string. */
            const std::string& str() const
            {
                return m_str;
            }
            char operator[](size_t index) const
            {
                return m_str[index];
            }
#endif
            virtual ~gcstring();

            /** Appends another string; returns this string. */
            gcstring& append(const gcstring& str);
            /** Appends count copies of ch; returns this string. */
            gcstring& append(size_t count, char ch);
            /** Replaces the content with another string; returns this string. */
            gcstring& assign(const gcstring& str);
            /** Replaces the content with count copies of ch; returns this string. */
            gcstring& assign(size_t count, char ch);
            /** Replaces the content with a NUL-terminated text; returns this string. */
            gcstring& assign(const char* pc);
            /** Replaces the content with the first n bytes of a text; returns this string. */
            gcstring& assign(const char* pc, size_t n);
            /** Compares byte-wise: negative, zero or positive like strcmp. */
            int compare(const gcstring& str) const;
            /** The text as a NUL-terminated C string. */
            const char* c_str() const;
            /** True when the string holds no bytes. */
            bool empty() const;
            /** Position of the first ch at or after offset, or npos. */
            size_t find(char ch, size_t offset = 0) const;
            /** Position of the first occurrence of str at or after offset, or npos. */
            size_t find(const gcstring& str, size_t offset = 0) const;
            /** Position of the first occurrence of the first count bytes of str at or after offset. */
            size_t find(const gcstring& str, size_t offset, size_t count) const;
            /** Position of the first occurrence of a text at or after offset, or npos. */
            size_t find(const char* pc, size_t offset = 0) const;
            /** Position of the first occurrence of the first count bytes of a text. */
            size_t find(const char* pc, size_t offset, size_t count) const;
            /** Number of bytes. */
            size_t length() const;
            /** Number of bytes. */
            size_t size() const;
            /** Largest number of bytes a string can hold. */
            size_t max_size() const;
            /** Shortens or extends (with NUL bytes) to n bytes. */
            void resize(size_t n);
            /** The part of count bytes from offset (to the end when count is npos). */
            gcstring substr(size_t offset = 0, size_t count = gcstring::npos) const;
            /** Position of the first byte at or after offset that is one of str's bytes. */
            size_t find_first_of(const gcstring& str, size_t offset = 0) const;
            /** Position of the first byte at or after offset that is none of str's bytes. */
            size_t find_first_not_of(const gcstring& str, size_t offset = 0) const;
            /** The value of npos. */
            static size_t _npos();
            /** Exchanges the content with another string. */
            void swap(gcstring& Right);

            bool operator==(const gcstring& str) const;
            bool operator==(const char* pc) const;
            bool operator!=(const gcstring& str) const;
            bool operator!=(const char* pc) const;
            bool operator<(const gcstring& str) const;
            bool operator>(const gcstring& str) const;

          private:
            std::string m_str;
        };

#ifndef SWIG
        OSTREL_API gcstring operator+(const gcstring& left, const gcstring& right);
        OSTREL_API gcstring operator+(const gcstring& left, const char* right);
#endif

        /** A list of strings, filled by the SDK where it returns several strings. */
        class OSTREL_API gcstring_vector
        {
          public:
            gcstring_vector();
            explicit gcstring_vector(size_t size);
            gcstring_vector(const gcstring_vector& other);
            virtual ~gcstring_vector();
#ifndef SWIG
            gcstring_vector& operator=(const gcstring_vector& other);
            const gcstring& operator[](size_t index) const;
            gcstring& operator[](size_t index);
            std::vector<gcstring>::const_iterator begin() const { return m_items.begin(); }
            std::vector<gcstring>::const_iterator end() const { return m_items.end(); }
#endif
            /** Element at index; throws Ostrel::Exception past the end. */
            const gcstring& at(size_t index) const;
            void push_back(const gcstring& value);
            void pop_back();
            void clear();
            void resize(size_t size);
            void reserve(size_t size);
            size_t size() const;
            size_t capacity() const;
            bool empty() const;

          private:
            std::vector<gcstring> m_items;
        };
    } // namespace GenICam
} // namespace Ostrel

#endif
