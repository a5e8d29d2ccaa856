#ifndef OSTREL_GENAPI_ENGINE_NODEMAPIMPL_H
#define OSTREL_GENAPI_ENGINE_NODEMAPIMPL_H

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "OstrelGenApi/GenApi.h"
#include "core/log/Logger.h"
#include "genapi/nodes/NodeImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** One registered callback; the adapter is destroyed when the last holder lets go. */
            struct CallbackSlot
            {
                CNodeCallback* pCallback = nullptr;
                CallbackHandleType handle = 0;
                /** Set when the registration is removed while a delivery may still hold the slot. */
                bool removed = false;
                ~CallbackSlot()
                {
                    if (pCallback != nullptr)
                        pCallback->Destroy();
                }
            };

            /**
             * The engine's node map: owns the nodes, the name index, the XML they came from
             * and the recursive lock that every operation takes.
             *
             * Made with Create, it owns itself until Retire: its owner (a NodeMap object, a
             * camera) retires it instead of deleting it. Retiring clears it and marks it
             * destroyed; the object itself goes when the last holder of a reference
             * (ShareNodeMap, a callback delivery running in it) lets go, and until then every
             * operation on it throws "node map destroyed".
             */
            class NodeMapImpl : public INodeMapDyn, public IDeviceInfo, public std::enable_shared_from_this<NodeMapImpl>
            {
              public:
                explicit NodeMapImpl(const std::string& deviceName);
                virtual ~NodeMapImpl();
                /** A node map that owns itself until Retire. */
                static NodeMapImpl* Create(const std::string& deviceName);
                /** Clears the node map, marks it destroyed and gives up its own ownership. */
                void Retire();
                /** True once retired. */
                bool Retired() const { return m_retired; }
                /** Keeps an object under a key until the node map is cleared (KeepWithNodeMap). */
                void Keep(const std::string& key, std::shared_ptr<void> keep);
                NodeMapImpl(const NodeMapImpl&) = delete;
                NodeMapImpl& operator=(const NodeMapImpl&) = delete;

                // INodeMap
                void GetNodes(NodeList_t& Nodes) const override;
                INode* GetNode(const GenICam::gcstring& Name) const override;
                void InvalidateNodes() const override;
                bool Connect(IPort* pPort, const GenICam::gcstring& PortName) const override;
                bool Connect(IPort* pPort) const override;
                GenICam::gcstring GetDeviceName() override;
                void Poll(int64_t ElapsedTime) override;
                uint64_t GetNumNodes() const override;

                // INodeMapDyn
                void ClearAllNodes() override;
                void LoadXMLFromFile(const GenICam::gcstring& FileName) override;
                void LoadXMLFromFileInject(const GenICam::gcstring& TargetFileName, const GenICam::gcstring& InjectFileName) override;
                void LoadXMLFromString(const GenICam::gcstring& XMLData) override;
                void LoadXMLFromStringInject(const GenICam::gcstring& TargetXMLData, const GenICam::gcstring& InjectXMLData) override;
                void PreprocessXMLFromFile(
                    const GenICam::gcstring& XMLFileName,
                    const GenICam::gcstring& StyleSheetFileName,
                    const GenICam::gcstring& OutputFileName,
                    const uint32_t XMLValidation) override;
                void MergeXMLFiles(
                    const GenICam::gcstring& TargetFileName,
                    const GenICam::gcstring& InjectedFileName,
                    const GenICam::gcstring& OutputFileName) override;
                void ExtractIndependentSubtree(
                    const GenICam::gcstring& XMLData,
                    const GenICam::gcstring& InjectXMLData,
                    const GenICam::gcstring& SubTreeRootNodeName,
                    GenICam::gcstring& ExtractedSubtree) override;
                void GetSupportedSchemaVersions(GenICam::gcstring_vector& SchemaVersions) const override;
                void LoadXMLFromZIPFile(const GenICam::gcstring& ZipFileName) override;
                void LoadXMLFromZIPData(const void* zipData, size_t zipSize) override;
                void PreprocessXMLFromZIPFile(
                    const GenICam::gcstring& ZipFileName,
                    const GenICam::gcstring& StyleSheetFileName,
                    const GenICam::gcstring& OutputFileName,
                    const uint32_t XMLValidation) override;

                // IDeviceInfo
                GenICam::gcstring GetModelName() override;
                GenICam::gcstring GetVendorName() override;
                GenICam::gcstring GetToolTip() override;
                GenICam::gcstring GetStandardNameSpace() override;
                void GetGenApiVersion(GenICam::Version_t& Version, uint16_t& Build) override;
                void GetSchemaVersion(GenICam::Version_t& Version) override;
                void GetDeviceVersion(GenICam::Version_t& Version) override;
                GenICam::gcstring GetProductGuid() override;
                GenICam::gcstring GetVersionGuid() override;

                // ---- engine side
                std::recursive_mutex& Mutex() const { return m_mutex; }
                Node::NodeImpl* FindImpl(std::string_view name) const;
                /**
                 * Indexes a node by its name. A later definition of a name replaces the earlier
                 * one in the index; the node it replaces is returned, else null.
                 */
                Node::NodeImpl* IndexByName(Node::NodeImpl* node);
                /** Loads a parsed description (the document is taken over). */
                void LoadDocument(std::unique_ptr<pugi::xml_document> doc);
                /** Queues a node's callbacks for delivery when the outermost operation ends. */
                void QueueNotification(Node::NodeImpl* node)
                {
                    if (!node->m_callbacks.empty() && !node->m_queued)
                    {
                        node->m_queued = true;
                        m_notifyQueue.push_back(node);
                    }
                }
                /** Forgets every cached value and access mode. */
                void InvalidateAll(bool notify) const;
                CallbackHandleType AddCallback(Node::NodeImpl* node, CNodeCallback* pCallback);
                bool RemoveCallback(Node::NodeImpl* node, CallbackHandleType handle);

                // Entry and exit of an operation: the lock, and the callback delivery when the
                // outermost operation ends.
                void Enter() const
                {
                    m_mutex.lock();
                    ++m_depth;
                }
                void Leave(bool deliver) const;
                /** Enter() when the lock is free now; false otherwise. */
                bool TryEnter() const
                {
                    if (!m_mutex.try_lock())
                        return false;
                    ++m_depth;
                    return true;
                }

              private:
                void Clear();
                void Index();
                void ReadDeviceInfo(pugi::xml_node root);
                void ClearDeviceInfo();
                std::string m_deviceName;
                mutable std::recursive_mutex m_mutex;
                mutable int m_depth = 0;
                // Counts the clearings, so that a callback delivery can tell that the nodes it
                // was delivering for are gone.
                uint64_t m_generation = 0;
                bool m_retired = false;
                std::shared_ptr<NodeMapImpl> m_owned;
                std::unordered_map<std::string, std::shared_ptr<void>> m_kept;
                std::unique_ptr<pugi::xml_document> m_doc;
                std::vector<std::shared_ptr<Node::NodeImpl>> m_nodes;
                // Shared with whoever keeps a node object beyond the node map (Node::Share).
                std::vector<std::shared_ptr<Node>> m_public;
                std::unordered_map<std::string_view, Node::NodeImpl*> m_byName;
                std::vector<std::pair<Node::NodeImpl*, int64_t>> m_polled;
                mutable std::vector<Node::NodeImpl*> m_notifyQueue;

                std::string m_modelName, m_vendorName, m_toolTip, m_standardNameSpace, m_productGuid, m_versionGuid;
                GenICam::Version_t m_schemaVersion, m_deviceVersion;

            };

            /** Throws the error of an operation on a node map that has been destroyed. */
            [[noreturn]] void ThrowNodeMapDestroyed();

            /**
             * Holds the node map's lock for one operation. Finish() ends the operation
             * normally: when it is the outermost one, the callbacks queued by it run, those
             * of type cbPostInsideLock before and those of type cbPostOutsideLock after the
             * lock is released; their exceptions reach the caller. Without Finish() (an
             * exception is on its way) the queued callbacks still run but their exceptions
             * are dropped.
             *
             * Log records made meanwhile on the thread wait until the lock is released: a log
             * handler may read the node map from another thread.
             */
            class MapLock
            {
              public:
                explicit MapLock(const NodeMapImpl& map) : m_map(map)
                {
                    map.Enter();
                    if (map.Retired())
                    {
                        map.Leave(false);
                        ThrowNodeMapDestroyed();
                    }
                }
                ~MapLock()
                {
                    if (!m_done)
                        m_map.Leave(false);
                }
                void Finish()
                {
                    m_done = true;
                    m_map.Leave(true);
                }
                MapLock(const MapLock&) = delete;
                MapLock& operator=(const MapLock&) = delete;

              private:
                Core::Log::RecordsHeld m_records; // first: it ends after the lock
                const NodeMapImpl& m_map;
                bool m_done = false;
            };

            /** Drops the registered handles of a node map's callbacks (the node map is cleared or goes away). */
            void ForgetCallbacksOf(const NodeMapImpl* map);

            /** The kind of a node element written on its own (not inside another); false for other tags. */
            bool TopLevelKind(const char* tag, Kind& kind);
            /** Creates the engine object of one element kind. */
            std::shared_ptr<Node::NodeImpl> CreateNodeImpl(NodeMapImpl& map, const std::string& name, Kind kind);
            /** Creates the public handle that matches a node's kind. */
            std::unique_ptr<Node> CreatePublicNode(const std::shared_ptr<Node::NodeImpl>& impl);
            /** Creates the public handle of a Port node. */
            std::unique_ptr<Node> CreatePortNode(const std::shared_ptr<Node::NodeImpl>& impl);
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
