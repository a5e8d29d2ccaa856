#include "genapi/nodemap/NodeMapImpl.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/SourceLocation.h"

// Node callbacks: the process-wide registry of their handles, registration and removal, and
// their delivery when the outermost node-map operation ends.

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // Callback handles are numbers, not addresses, so that a stale or foreign handle
                // is recognised instead of being dereferenced.
                std::mutex registryMutex;
                std::unordered_map<CallbackHandleType, std::pair<const NodeMapImpl*, Node::NodeImpl*>>& Registry()
                {
                    static auto* registry = new std::unordered_map<CallbackHandleType, std::pair<const NodeMapImpl*, Node::NodeImpl*>>();
                    return *registry;
                }
                std::atomic<CallbackHandleType> nextHandle{0x1000};
            } // namespace

            void ForgetCallbacksOf(const NodeMapImpl* map)
            {
                std::lock_guard<std::mutex> reg(registryMutex);
                for (auto it = Registry().begin(); it != Registry().end();)
                    it = it->second.first == map ? Registry().erase(it) : std::next(it);
            }

            void NodeMapImpl::Leave(bool deliver) const
            {
                if (m_depth > 1 || m_notifyQueue.empty())
                {
                    --m_depth;
                    m_mutex.unlock();
                    return;
                }
                // A callback may destroy, clear or reload this very node map: the map object
                // stays until the delivery is over, and once its nodes are gone nothing more is
                // delivered for them.
                std::shared_ptr<const NodeMapImpl> self = weak_from_this().lock();
                const uint64_t generation = m_generation;
                std::vector<std::shared_ptr<CallbackSlot>> outside;
                std::exception_ptr failure;
                // Callbacks run inside the lock may write nodes again; their notifications join
                // the queue. A callback that keeps re-triggering itself is cut off.
                for (int round = 0; round < 64 && !m_notifyQueue.empty() && m_generation == generation; ++round)
                {
                    std::vector<Node::NodeImpl*> batch;
                    batch.swap(m_notifyQueue);
                    for (size_t b = 0; b < batch.size() && m_generation == generation; ++b)
                    {
                        Node::NodeImpl* n = batch[b];
                        n->m_queued = false;
                        std::vector<std::shared_ptr<CallbackSlot>> slots = n->m_callbacks;
                        for (auto& slot : slots)
                        {
                            if (m_generation != generation)
                                break;
                            // Deregistered by a callback that ran before it in this delivery.
                            if (slot->removed)
                                continue;
                            if (slot->pCallback->GetCallbackType() == cbPostOutsideLock)
                            {
                                outside.push_back(slot);
                                continue;
                            }
                            try
                            {
                                (*slot->pCallback)(cbPostInsideLock);
                            }
                            catch (...)
                            {
                                if (!failure)
                                    failure = std::current_exception();
                            }
                        }
                    }
                }
                if (m_generation == generation)
                    for (Node::NodeImpl* n : m_notifyQueue)
                        n->m_queued = false;
                else
                    outside.clear();
                m_notifyQueue.clear();
                --m_depth;
                m_mutex.unlock();
                for (auto& slot : outside)
                {
                    if (slot->removed)
                        continue;
                    try
                    {
                        (*slot->pCallback)(cbPostOutsideLock);
                    }
                    catch (...)
                    {
                        if (!failure)
                            failure = std::current_exception();
                    }
                }
                if (failure && deliver)
                    std::rethrow_exception(failure);
            }

            CallbackHandleType NodeMapImpl::AddCallback(Node::NodeImpl* node, CNodeCallback* pCallback)
            {
                auto slot = std::make_shared<CallbackSlot>();
                slot->pCallback = pCallback;
                slot->handle = nextHandle.fetch_add(1);
                node->m_callbacks.push_back(slot);
                std::lock_guard<std::mutex> reg(registryMutex);
                Registry()[slot->handle] = std::make_pair(this, node);
                return slot->handle;
            }

            bool NodeMapImpl::RemoveCallback(Node::NodeImpl* node, CallbackHandleType handle)
            {
                auto& list = node->m_callbacks;
                auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<CallbackSlot>& s) { return s->handle == handle; });
                if (it == list.end())
                    return false;
                (*it)->removed = true;
                list.erase(it);
                std::lock_guard<std::mutex> reg(registryMutex);
                Registry().erase(handle);
                return true;
            }
        } // namespace detail

        void Deregister(CallbackHandleType pCallbackInfo)
        {
            // The node map is entered while the registry still lists the handle, so that a node
            // map being destroyed meanwhile cannot be touched; when its lock is busy the
            // registry is released and the look-up repeated.
            for (;;)
            {
                std::unique_lock<std::mutex> reg(detail::registryMutex);
                auto it = detail::Registry().find(pCallbackInfo);
                if (it == detail::Registry().end())
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "callback handle " + std::to_string(pCallbackInfo) + " names no registered callback (already deregistered?)", OSTREL_HERE);
                const detail::NodeMapImpl* map = it->second.first;
                Node::NodeImpl* node = it->second.second;
                if (!map->TryEnter())
                {
                    reg.unlock();
                    std::this_thread::yield();
                    continue;
                }
                reg.unlock();
                try
                {
                    const_cast<detail::NodeMapImpl*>(map)->RemoveCallback(node, pCallbackInfo);
                }
                catch (...)
                {
                    map->Leave(false);
                    throw;
                }
                map->Leave(true);
                return;
            }
        }
    } // namespace GenApi
} // namespace Ostrel
