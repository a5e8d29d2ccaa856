/*
 * Core of the engine node map: m_nodes owns the nodes, m_byName maps names to raw node pointers,
 * and m_public holds the public handles built from them. Each public operation takes a MapLock,
 * which throws on a retired map. Invalidation queues node callbacks through QueueNotification, and
 * Finish delivers them when the outermost operation ends. Clear tears everything down and bumps
 * m_generation; the destructor, Retire, ClearAllNodes and loading all use it. Create makes the
 * object own itself through m_owned, and Retire gives that ownership up.
 */
#include "genapi/nodemap/NodeMapImpl.h"

#include "genapi/nodes/PortNode.h"

// The node map's nodes: their index by name, ports, invalidation and polling. Loading, device
// information and callbacks have files of their own beside this one.

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            NodeMapImpl::NodeMapImpl(const std::string& deviceName) : m_deviceName(deviceName) {}

            NodeMapImpl::~NodeMapImpl()
            {
                // Takes the raw mutex instead of a MapLock, because MapLock throws on a retired
                // map, and a map is normally retired before it is destroyed.
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                Clear();
            }

            NodeMapImpl* NodeMapImpl::Create(const std::string& deviceName)
            {
                // make_shared sets up enable_shared_from_this. Storing the pointer in m_owned
                // keeps the object alive with no outside owner, so the returned raw pointer stays
                // valid until Retire and the last shared reference are gone.
                auto map = std::make_shared<NodeMapImpl>(deviceName);
                map->m_owned = map;
                return map.get();
            }

            void NodeMapImpl::Retire()
            {
                // Declared outside the locked scope so the self-reference is released only after
                // the lock_guard has unlocked. Otherwise the destructor could run, and destroy the
                // mutex, while that mutex is still held.
                std::shared_ptr<NodeMapImpl> owned;
                {
                    std::lock_guard<std::recursive_mutex> lock(m_mutex);
                    Clear();
                    // Set after Clear, so every later MapLock on this object throws "node map
                    // destroyed".
                    m_retired = true;
                    owned.swap(m_owned);
                }
                // The last reference may go here, after the lock is released.
            }

            void NodeMapImpl::Keep(const std::string& key, std::shared_ptr<void> keep)
            {
                // Declared before the lock so the replaced object is destroyed after the lock is
                // released. Locals are destroyed in reverse order.
                std::shared_ptr<void> previous;
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                // A retired map takes nothing new; the object passed in is simply dropped.
                if (m_retired)
                    return;
                // operator[] creates an empty slot for a new key. For an existing key, the swap
                // moves the old object into previous.
                std::shared_ptr<void>& slot = m_kept[key];
                previous.swap(slot);
                slot = std::move(keep);
            }

            void ThrowNodeMapDestroyed()
            {
                OSTREL_THROW(OSTREL_ERR_GENICAM_LOGICAL, "node map destroyed: the node map has been destroyed");
            }

            void NodeMapImpl::Clear()
            {
                // Bumped first so that a callback delivery in progress can see that its nodes have
                // gone.
                ++m_generation;
                // Registered handles are forgotten before the nodes they refer to are released.
                ForgetCallbacksOf(this);
                for (auto& n : m_nodes)
                {
                    // m_queued is reset because the queue it refers to is emptied just below. A
                    // node that outlives the map is left detached with no callbacks.
                    n->Detach();
                    n->m_callbacks.clear();
                    n->m_queued = false;
                }
                m_notifyQueue.clear();
                m_public.clear();
                // The index keys are string_views into node names, so the index is emptied before
                // m_nodes releases the nodes that own those strings.
                m_byName.clear();
                m_polled.clear();
                m_nodes.clear();
                m_doc.reset();
                ClearDeviceInfo();
                // What was kept for the nodes (connected ports) goes with them.
                std::unordered_map<std::string, std::shared_ptr<void>> kept;
                kept.swap(m_kept);
            }

            Node::NodeImpl* NodeMapImpl::FindImpl(std::string_view name) const
            {
                // An exact match wins. Otherwise one "Std::" or "Cust::" prefix is stripped and
                // the lookup repeats, so "Std::Width" finds "Width" and "Std::Cust::X" finds "X".
                auto it = m_byName.find(name);
                if (it != m_byName.end())
                    return it->second;
                if (name.compare(0, 5, "Std::") == 0)
                    return FindImpl(name.substr(5));
                if (name.compare(0, 6, "Cust::") == 0)
                    return FindImpl(name.substr(6));
                return nullptr;
            }

            Node::NodeImpl* NodeMapImpl::IndexByName(Node::NodeImpl* node)
            {
                // emplace never overwrites. On a duplicate name, the old entry is erased and
                // inserted again so that the key views the new node's name string, not the
                // replaced node's.
                auto inserted = m_byName.emplace(std::string_view(node->Name()), node);
                if (inserted.second)
                    return nullptr;
                Node::NodeImpl* replaced = inserted.first->second;
                m_byName.erase(inserted.first);
                m_byName.emplace(std::string_view(node->Name()), node);
                return replaced;
            }

            void NodeMapImpl::GetNodes(NodeList_t& Nodes) const
            {
                MapLock lock(*this);
                // Appends to Nodes without clearing it, and skips nodes that have no public
                // handle.
                for (auto& n : m_nodes)
                    if (n->Public() != nullptr)
                        Nodes.push_back(n->Public());
            }

            INode* NodeMapImpl::GetNode(const GenICam::gcstring& Name) const
            {
                MapLock lock(*this);
                Node::NodeImpl* impl = FindImpl(std::string_view(Name.c_str(), Name.size()));
                return impl ? impl->Public() : nullptr;
            }

            // The caller must already hold the lock. The const_cast is needed because
            // QueueNotification is non-const, though it only touches mutable or node state.
            void NodeMapImpl::InvalidateAll(bool notify) const
            {
                for (auto& n : m_nodes)
                {
                    n->InvalidateOwn();
                    if (notify)
                        const_cast<NodeMapImpl*>(this)->QueueNotification(n.get());
                }
            }

            void NodeMapImpl::InvalidateNodes() const
            {
                MapLock lock(*this);
                InvalidateAll(true);
                // Finish delivers the notifications that InvalidateAll(true) queued, once the
                // outermost operation ends.
                lock.Finish();
            }

            bool NodeMapImpl::Connect(IPort* pPort, const GenICam::gcstring& PortName) const
            {
                MapLock lock(*this);
                // An unknown name and a node that is not a port both give null from the cast, so
                // both return false. Prefixed names resolve as in FindImpl.
                auto* port = dynamic_cast<PortImpl*>(FindImpl(std::string_view(PortName.c_str(), PortName.size())));
                if (port == nullptr)
                    return false;
                port->Connect(pPort);
                // Cached values read through the previous port are stale, so they are dropped. No
                // callbacks are queued for that.
                InvalidateAll(false);
                lock.Finish();
                return true;
            }

            bool NodeMapImpl::Connect(IPort* pPort) const
            {
                MapLock lock(*this);
                // A node named "Device" is preferred if it is a port; otherwise the first port in
                // load order is used.
                PortImpl* chosen = dynamic_cast<PortImpl*>(FindImpl("Device"));
                if (chosen == nullptr)
                    for (auto& n : m_nodes)
                        if (auto* p = dynamic_cast<PortImpl*>(n.get()))
                        {
                            chosen = p;
                            break;
                        }
                if (chosen == nullptr)
                    return false;
                chosen->Connect(pPort);
                InvalidateAll(false);
                lock.Finish();
                return true;
            }

            GenICam::gcstring NodeMapImpl::GetDeviceName()
            {
                return GenICam::gcstring(m_deviceName);
            }

            void NodeMapImpl::Poll(int64_t ElapsedTime)
            {
                MapLock lock(*this);
                // Each entry counts down by the elapsed time and fires at zero or below. With a
                // polling time of 100 and calls of 30, the count goes 70, 40, 10, -20, so the node
                // fires on the fourth call and is reset to 100; the overshoot is discarded.
                for (auto& entry : m_polled)
                {
                    entry.second -= ElapsedTime;
                    if (entry.second > 0)
                        continue;
                    Node::NodeImpl* n = entry.first;
                    entry.second = n->GetPollingTime();
                    n->InvalidateOwn();
                    QueueNotification(n);
                    // Only the nodes that n->Dependents() lists are invalidated and notified here;
                    // this loop does not recurse further.
                    for (Node::NodeImpl* d : n->Dependents())
                    {
                        d->InvalidateOwn();
                        QueueNotification(d);
                    }
                }
                lock.Finish();
            }

            uint64_t NodeMapImpl::GetNumNodes() const
            {
                MapLock lock(*this);
                // Counts public handles, which Index creates one per node, so the count is 0 after
                // a clear or a failed load.
                return m_public.size();
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
