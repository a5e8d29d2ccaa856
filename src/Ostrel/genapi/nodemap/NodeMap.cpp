/*
 * Front end of the node map: free functions and the NodeMap wrapper around the engine's
 * NodeMapImpl. CreateNodeMap and the NodeMap constructor both obtain a self-owning engine map from
 * NodeMapImpl::Create. DestroyNodeMap and the NodeMap destructor retire that map instead of
 * deleting it. Each NodeMap method forwards to m_pDyn, and the device-information calls reach
 * IDeviceInfo through Info. ShareNodeMap lets an outside holder keep the engine object alive, and
 * KeepWithNodeMap makes the engine map hold an object until it is cleared.
 */
#include "OstrelGenApi/NodeMap.h"

#include "OstrelGenApi/Lifetime.h"
#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        // The returned pointer is owned by the map's own shared_ptr, so it must be released
        // through DestroyNodeMap, not deleted.
        INodeMapDyn* CreateNodeMap(const GenICam::gcstring& DeviceName)
        {
            return detail::NodeMapImpl::Create(DeviceName.str());
        }

        void DestroyNodeMap(INodeMap* pNodeMap)
        {
            // Only an engine map is retired. A null pointer or a NodeMap wrapper fails the cast
            // and is left alone; a wrapper retires its engine map in its own destructor.
            if (auto* impl = dynamic_cast<detail::NodeMapImpl*>(pNodeMap))
                impl->Retire();
        }

        namespace
        {
            // The engine node map of a node map interface: itself, or the one behind a NodeMap.
            const detail::NodeMapImpl* EngineOf(const INodeMap* pNodeMap)
            {
                // Tried first because most callers hold the engine map directly; a wrapper is
                // unwrapped next, and any other type gives null.
                if (auto* impl = dynamic_cast<const detail::NodeMapImpl*>(pNodeMap))
                    return impl;
                if (auto* wrapper = dynamic_cast<const NodeMap*>(pNodeMap))
                    return static_cast<const detail::NodeMapImpl*>(&wrapper->Dyn());
                return nullptr;
            }
        } // namespace

        std::shared_ptr<void> ShareNodeMap(const INodeMap* pNodeMap)
        {
            // A NodeMap object is its own owner's; only the engine's node map can be shared.
            auto* impl = dynamic_cast<const detail::NodeMapImpl*>(pNodeMap);
            // weak_from_this needs the object to be owned by a shared_ptr, which Create ensures.
            // The result keeps the engine object alive past Retire. const_pointer_cast is needed
            // because weak_from_this on a const object yields a pointer to const.
            return impl ? std::shared_ptr<void>(std::const_pointer_cast<detail::NodeMapImpl>(impl->weak_from_this().lock()))
                        : std::shared_ptr<void>();
        }

        // An object kept under an existing Key replaces the earlier one. A retired map discards
        // the object, and a pointer that is neither an engine map nor a NodeMap is ignored.
        void KeepWithNodeMap(const INodeMap* pNodeMap, const GenICam::gcstring& Key, std::shared_ptr<void> Keep)
        {
            if (const detail::NodeMapImpl* impl = EngineOf(pNodeMap))
                const_cast<detail::NodeMapImpl*>(impl)->Keep(Key.str(), std::move(Keep));
        }

        NodeMap::NodeMap() : NodeMap(GenICam::gcstring("Device")) {}

        // Both pointers name the same engine object: _Ptr for the INodeMap side, m_pDyn for the
        // INodeMapDyn calls.
        NodeMap::NodeMap(GenICam::gcstring DeviceName) : _Ptr(nullptr), m_pDyn(nullptr)
        {
            auto* impl = detail::NodeMapImpl::Create(DeviceName.str());
            m_pDyn = impl;
            _Ptr = impl;
        }

        NodeMap::~NodeMap()
        {
            // Retires instead of deleting: the engine object stays alive while ShareNodeMap
            // references or a callback delivery still hold it, but it rejects further operations.
            static_cast<detail::NodeMapImpl*>(m_pDyn)->Retire();
        }

        INodeMapDyn& NodeMap::Dyn() const
        {
            return *m_pDyn;
        }

        // Only clears the nodes; the engine map stays usable for a new load until this wrapper is
        // destroyed.
        void NodeMap::Destroy() { m_pDyn->ClearAllNodes(); }
        void NodeMap::LoadXMLFromFile(GenICam::gcstring FileName) { m_pDyn->LoadXMLFromFile(FileName); }
        void NodeMap::LoadXMLFromZIPFile(GenICam::gcstring ZipFileName) { m_pDyn->LoadXMLFromZIPFile(ZipFileName); }
        void NodeMap::LoadXMLFromFileInject(GenICam::gcstring TargetFileName, GenICam::gcstring InjectFileName)
        {
            m_pDyn->LoadXMLFromFileInject(TargetFileName, InjectFileName);
        }
        void NodeMap::LoadXMLFromString(const GenICam::gcstring& XMLData) { m_pDyn->LoadXMLFromString(XMLData); }
        void NodeMap::LoadXMLFromStringInject(const GenICam::gcstring& TargetXMLDataconst, const GenICam::gcstring& InjectXMLData)
        {
            m_pDyn->LoadXMLFromStringInject(TargetXMLDataconst, InjectXMLData);
        }
        void NodeMap::LoadXMLFromZIPData(const void* zipData, size_t zipSize) { m_pDyn->LoadXMLFromZIPData(zipData, zipSize); }
        void NodeMap::GetSupportedSchemaVersions(GenICam::gcstring_vector& SchemaVersions) const
        {
            m_pDyn->GetSupportedSchemaVersions(SchemaVersions);
        }
        GenICam::gcstring NodeMap::GetDeviceName() { return m_pDyn->GetDeviceName(); }
        void NodeMap::Poll(int64_t ElapsedTime) { m_pDyn->Poll(ElapsedTime); }
        void NodeMap::GetNodes(NodeList_t& Nodes) const { m_pDyn->GetNodes(Nodes); }
        INode* NodeMap::GetNode(const GenICam::gcstring& key) const { return m_pDyn->GetNode(key); }
        void NodeMap::InvalidateNodes() const { m_pDyn->InvalidateNodes(); }
        bool NodeMap::Connect(IPort* pPort, const GenICam::gcstring& PortName) const { return m_pDyn->Connect(pPort, PortName); }
        bool NodeMap::Connect(IPort* pPort) const { return m_pDyn->Connect(pPort); }
        uint64_t NodeMap::GetNumNodes() const { return m_pDyn->GetNumNodes(); }

        namespace
        {
            // The static_cast relies on m_pDyn always coming from NodeMapImpl::Create in the
            // constructor.
            IDeviceInfo& Info(INodeMapDyn* dyn)
            {
                return *static_cast<detail::NodeMapImpl*>(dyn);
            }
        } // namespace

        GenICam::gcstring NodeMap::GetModelName() { return Info(m_pDyn).GetModelName(); }
        GenICam::gcstring NodeMap::GetVendorName() { return Info(m_pDyn).GetVendorName(); }
        GenICam::gcstring NodeMap::GetToolTip() { return Info(m_pDyn).GetToolTip(); }
        GenICam::gcstring NodeMap::GetStandardNameSpace() { return Info(m_pDyn).GetStandardNameSpace(); }
        void NodeMap::GetGenApiVersion(GenICam::Version_t& Version, uint16_t& Build) { Info(m_pDyn).GetGenApiVersion(Version, Build); }
        void NodeMap::GetSchemaVersion(GenICam::Version_t& Version) { Info(m_pDyn).GetSchemaVersion(Version); }
        void NodeMap::GetDeviceVersion(GenICam::Version_t& Version) { Info(m_pDyn).GetDeviceVersion(Version); }
        GenICam::gcstring NodeMap::GetProductGuid() { return Info(m_pDyn).GetProductGuid(); }
        GenICam::gcstring NodeMap::GetVersionGuid() { return Info(m_pDyn).GetVersionGuid(); }

        // No XML cache is kept, so there is nothing to clear and success is reported.
        bool NodeMap::ClearXMLCache()
        {
            return true;
        }

        // The handle is the engine object itself, the same pointer that Dyn() dereferences.
        void* NodeMap::GetNodeMapHandle() const
        {
            return m_pDyn;
        }
    } // namespace GenApi
} // namespace Ostrel
