#ifndef OSTREL_GENAPI_NODEMAP_H
#define OSTREL_GENAPI_NODEMAP_H

#include <cstddef>
#include <cstdint>

#include "OstrelGenApi/IDeviceInfo.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/INodeMapDyn.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * A standalone node map: loads a GenICam description without a device. Connect an
         * IPort to give its registers a memory; without one, register access fails with a
         * clear error while constants and formulas that need no register still evaluate.
         */
        class OSTREL_API NodeMap : public INodeMap, public IDeviceInfo
        {
          public:
            /** Creates an empty node map named "Device". */
            NodeMap();

            /**
             * Creates an empty node map.
             *
             * @param DeviceName The device name the node map reports.
             */
            NodeMap(GenICam::gcstring DeviceName);

            /** Destroys the node map and every node in it. */
            virtual ~NodeMap();

            /** Removes every node; the node map is empty afterwards. */
            void Destroy();

            /**
             * Loads a description from an XML file.
             *
             * @param FileName The file's path.
             */
            void LoadXMLFromFile(GenICam::gcstring FileName);

            /**
             * Loads a description from a zip file holding one XML file.
             *
             * @param ZipFileName The zip file's path.
             */
            void LoadXMLFromZIPFile(GenICam::gcstring ZipFileName);

            /**
             * Loads a description from an XML file and injects a second one into it.
             *
             * @param TargetFileName The main description's path.
             * @param InjectFileName The injected description's path.
             */
            void LoadXMLFromFileInject(GenICam::gcstring TargetFileName, GenICam::gcstring InjectFileName);

            /**
             * Loads a description from XML text.
             *
             * @param XMLData The XML text.
             */
            void LoadXMLFromString(const GenICam::gcstring& XMLData);

            /**
             * Loads a description from XML text and injects a second one into it.
             *
             * @param TargetXMLDataconst The main description.
             * @param InjectXMLData      The injected description.
             */
            void LoadXMLFromStringInject(const GenICam::gcstring& TargetXMLDataconst, const GenICam::gcstring& InjectXMLData);

            /**
             * Loads a description from zip data in memory.
             *
             * @param zipData The zip data.
             * @param zipSize The number of bytes.
             */
            void LoadXMLFromZIPData(const void* zipData, size_t zipSize);

            /**
             * Lists the schema versions the loader understands.
             *
             * @param SchemaVersions Receives the versions (appended).
             */
            void GetSupportedSchemaVersions(GenICam::gcstring_vector& SchemaVersions) const;

            /** The device name given when the node map was created. */
            virtual GenICam::gcstring GetDeviceName();

            /**
             * Tells polled nodes that time has passed.
             *
             * @param ElapsedTime Milliseconds since the last call.
             */
            virtual void Poll(int64_t ElapsedTime);

            /**
             * Lists every node.
             *
             * @param Nodes Receives the nodes (appended).
             */
            virtual void GetNodes(NodeList_t& Nodes) const;

            /**
             * Finds a node by name.
             *
             * @param key The node's name.
             * @return The node, or a null pointer.
             */
            virtual INode* GetNode(const GenICam::gcstring& key) const;

            /** Forgets every cached value. */
            virtual void InvalidateNodes() const;

            /**
             * Connects a port to the port node of the given name.
             *
             * @param pPort    The port.
             * @param PortName The port node's name.
             * @return True when connected.
             */
            virtual bool Connect(IPort* pPort, const GenICam::gcstring& PortName) const;

            /**
             * Connects a port to the node map's port node.
             *
             * @param pPort The port.
             * @return True when connected.
             */
            virtual bool Connect(IPort* pPort) const;

            /** The number of nodes. */
            virtual uint64_t GetNumNodes() const;

            /** The device's model name. */
            virtual GenICam::gcstring GetModelName();

            /** The device's vendor name. */
            virtual GenICam::gcstring GetVendorName();

            /** The description's tool tip. */
            virtual GenICam::gcstring GetToolTip();

            /** The standard name space of the description. */
            virtual GenICam::gcstring GetStandardNameSpace();

            /**
             * The version of the engine that loaded the description.
             *
             * @param Version Receives the version.
             * @param Build   Receives the build number.
             */
            virtual void GetGenApiVersion(GenICam::Version_t& Version, uint16_t& Build);

            /**
             * The schema version of the description.
             *
             * @param Version Receives the version.
             */
            virtual void GetSchemaVersion(GenICam::Version_t& Version);

            /**
             * The version of the description itself.
             *
             * @param Version Receives the version.
             */
            virtual void GetDeviceVersion(GenICam::Version_t& Version);

            /** The product GUID of the description. */
            virtual GenICam::gcstring GetProductGuid();

            /** The version GUID of the description. */
            virtual GenICam::gcstring GetVersionGuid();

            /**
             * Forgets descriptions cached between loads. The engine keeps no such cache, so
             * there is nothing to forget.
             *
             * @return True.
             */
            static bool ClearXMLCache();

            /** The node map that does the work (the engine's node map behind this object). */
            INodeMap* _Ptr;

            /** An opaque handle of the engine's node map. */
            void* GetNodeMapHandle() const;

#ifndef SWIG
            /** The engine's node map, as a loader. */
            INodeMapDyn& Dyn() const;

          private:
            NodeMap(const NodeMap&);
            NodeMap& operator=(const NodeMap&);
            INodeMapDyn* m_pDyn;
#endif
        };

#ifndef SWIG
        /**
         * Creates an engine node map (the kind cameras and transport-layer modules own).
         * Delete it with DestroyNodeMap.
         *
         * @param DeviceName The device name the node map reports.
         * @return The new node map.
         */
        OSTREL_API INodeMapDyn* CreateNodeMap(const GenICam::gcstring& DeviceName = "Device");

        /**
         * Destroys a node map made by CreateNodeMap.
         *
         * @param pNodeMap The node map; null is ignored.
         */
        OSTREL_API void DestroyNodeMap(INodeMap* pNodeMap);
#endif
    } // namespace GenApi
} // namespace Ostrel

#endif
