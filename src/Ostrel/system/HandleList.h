/*
 * Keeps handles in insertion order with no duplicates added through Add or Append, behind a mutex
 * that each public method holds for its whole body. Each call is atomic on its own, but a sequence
 * of calls is not. Readers get copies (Items, At, Find), so callers work on a snapshot after the
 * lock is released. Methods that drop elements (Assign, RemoveIf, RemoveAt) move them into a local
 * that is destroyed only after the lock is released. Index errors surface as exceptions from
 * CheckIndex.
 */
#ifndef OSTREL_SYSTEM_HANDLELIST_H
#define OSTREL_SYSTEM_HANDLELIST_H

// The storage behind CameraList and InterfaceList: handles in order, each at most once, under
// a lock of their own so that one list may be used from several threads.

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OstrelException.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        template <class Handle>
        class HandleList
        {
          public:
            HandleList() = default;
            // The vector is taken as it is: duplicates in it are not removed here, unlike in Add
            // and Append.
            explicit HandleList(std::vector<Handle> items) : m_items(std::move(items)) {}

            // Returns a copy made under the lock, so the caller can iterate while other threads
            // change the list.
            std::vector<Handle> Items() const
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_items;
            }

            // Like the constructor, this keeps duplicates in items. The old contents are swapped
            // into a local and released when the function returns.
            void Assign(std::vector<Handle> items)
            {
                std::vector<Handle> old;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    old.swap(m_items);
                    m_items = std::move(items);
                }
                // The dropped references go after the lock: the last one may destroy an object.
            }

            unsigned int Size() const
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return static_cast<unsigned int>(m_items.size());
            }

            // what names the list in the error message; an index at or past the size throws
            // instead of reading.
            Handle At(unsigned int index, const char* what) const
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                CheckIndex(index, what);
                return m_items[index];
            }

            /** The first element that matches, or an empty handle. */
            Handle Find(const std::function<bool(const Handle&)>& match) const
            {
                // The match callback runs with the lock held, so it must not call into this same
                // list: std::mutex is not recursive.
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const Handle& item : m_items)
                    if (match(item))
                        return item;
                return Handle();
            }

            void Add(const Handle& item)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Linear search, so Add costs O(n); a handle already present is silently ignored.
                if (std::find(m_items.begin(), m_items.end(), item) == m_items.end())
                    m_items.push_back(item);
            }

            /** Removes the elements that match; false when none did. */
            bool RemoveIf(const std::function<bool(const Handle&)>& match)
            {
                // Declared before the lock guard, so it is destroyed after the guard and the
                // removed handles are released outside the lock.
                std::vector<Handle> removed;
                std::lock_guard<std::mutex> lock(m_mutex);
                // stable_partition keeps survivors in their old order and moves matches to the
                // tail. Example: [a,b,c] with b matching becomes [a,c,b], and keep points at b.
                auto keep = std::stable_partition(m_items.begin(), m_items.end(), [&match](const Handle& h) { return !match(h); });
                removed.assign(keep, m_items.end());
                m_items.erase(keep, m_items.end());
                return !removed.empty();
            }

            void RemoveAt(unsigned int index, const char* what)
            {
                // Same ordering as in RemoveIf: the removed handle outlives the lock guard, so its
                // release runs unlocked.
                Handle removed;
                std::lock_guard<std::mutex> lock(m_mutex);
                CheckIndex(index, what);
                removed = m_items[index];
                m_items.erase(m_items.begin() + index);
            }

            void Append(const std::vector<Handle>& items)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Each pushed item is visible to the next find, so repeats inside items are also
                // dropped.
                for (const Handle& item : items)
                    if (std::find(m_items.begin(), m_items.end(), item) == m_items.end())
                        m_items.push_back(item);
            }

          private:
            void CheckIndex(unsigned int index, const char* what) const // with m_mutex held
            {
                // Example: index 3 on a 3-element interface list throws "Index 3 is past the end
                // of the interface list of 3".
                if (index >= m_items.size())
                    OSTREL_THROW(OSTREL_ERR_INVALID_INDEX,
                                 ("Index " + std::to_string(index) + " is past the end of the " + what + " list of " +
                                  std::to_string(m_items.size()))
                                     .c_str());
            }

            // mutable so the const readers can lock it.
            mutable std::mutex m_mutex;
            std::vector<Handle> m_items;
        };
    } // namespace SystemInternal
} // namespace Ostrel

#endif
