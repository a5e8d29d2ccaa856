/*
 * Turns descriptions from files, text and zip sources into a loaded node map, and also provides
 * checking, merging and subtree tools. Each LoadXML variant reads or unzips the bytes, parses them
 * into a pugixml document, optionally injects a second description, and passes the document to
 * LoadDocument. Under one MapLock, LoadDocument clears the map, reads the device information,
 * checks the schema major version, runs NodeLoader and then Index. Any failure there leaves the
 * map cleared. Preprocess, MergeXMLFiles and ExtractIndependentSubtree write or return their
 * result without touching this map's nodes.
 */
#include "genapi/nodemap/NodeMapImpl.h"

#include "core/SourceLocation.h"
#include "genapi/nodes/CategoryNode.h"
#include "genapi/xml/DescriptionSources.h"
#include "genapi/xml/NodeLoader.h"

// The node map's loading: a description from each kind of source, checked and preprocessed,
// merged or cut down, turned into nodes by the loader.

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            // Unlike Retire, this leaves the map usable for a later load.
            void NodeMapImpl::ClearAllNodes()
            {
                MapLock lock(*this);
                Clear();
                lock.Finish();
            }

            void NodeMapImpl::LoadDocument(std::unique_ptr<pugi::xml_document> doc)
            {
                MapLock lock(*this);
                // The old nodes go first, so a description that fails to load leaves an empty map,
                // not the previous one.
                Clear();
                // The root is taken before the document is moved. Moving the unique_ptr does not
                // move the document, so the node handle stays valid.
                pugi::xml_node root = DescriptionRoot(*doc, "the XML");
                m_doc = std::move(doc);
                // Read before the version check, which uses m_schemaVersion.
                ReadDeviceInfo(root);
                // Checked only when the attribute is present; a missing one reads as 0 and is
                // accepted. SchemaMajorVersion="2" with minor 0 is reported as "2.0", after the
                // map has been cleared again.
                if (root.attribute("SchemaMajorVersion") && m_schemaVersion.Major != 1)
                {
                    const std::string version = std::to_string(m_schemaVersion.Major) + "." + std::to_string(m_schemaVersion.Minor);
                    Clear();
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "the description uses GenICam schema " + version + "; supported are 1.0 and 1.1", OSTREL_HERE);
                }
                // The loader fills m_nodes directly. On any exception, the partly built nodes are
                // cleared and the exception is rethrown; the MapLock then leaves without Finish.
                try
                {
                    NodeLoader loader(*this, m_nodes);
                    loader.Load(root);
                    Index();
                }
                catch (...)
                {
                    Clear();
                    throw;
                }
                lock.Finish();
            }

            void NodeMapImpl::Index()
            {
                // Each public handle is held by a shared_ptr and given that pointer as its owner,
                // and each node gets a raw back pointer to its handle.
                m_public.reserve(m_nodes.size());
                for (auto& n : m_nodes)
                {
                    m_public.push_back(std::shared_ptr<Node>(CreatePublicNode(n)));
                    m_public.back()->SetOwner(m_public.back());
                    n->SetPublic(m_public.back().get());
                    // Each polled node starts its countdown at its full polling time.
                    if (n->GetPollingTime() > 0)
                        m_polled.emplace_back(n.get(), n->GetPollingTime());
                }
                // Features are the nodes reachable from the Root category.
                if (auto* root = dynamic_cast<CategoryImpl*>(FindImpl("Root")))
                {
                    // Depth-first walk from Root. The IsFeature check marks a node reached twice
                    // only once and stops on cycles. Without a Root category, no node is marked.
                    std::vector<Node::NodeImpl*> stack{root};
                    while (!stack.empty())
                    {
                        Node::NodeImpl* n = stack.back();
                        stack.pop_back();
                        if (n->IsFeature())
                            continue;
                        n->MarkFeature();
                        if (auto* cat = dynamic_cast<CategoryImpl*>(n))
                            for (Node::NodeImpl* f : cat->Features())
                                stack.push_back(f);
                    }
                }
            }

            void NodeMapImpl::LoadXMLFromFile(const GenICam::gcstring& FileName)
            {
                // The file is read in full; the quoted name is used as the origin in parse error
                // messages.
                const std::string data = ReadDescriptionFile(FileName.str());
                LoadDocument(ParseDescription(data.data(), data.size(), "'" + FileName.str() + "'"));
            }

            void NodeMapImpl::LoadXMLFromString(const GenICam::gcstring& XMLData)
            {
                LoadDocument(ParseDescription(XMLData.c_str(), XMLData.size(), "given as text"));
            }

            void NodeMapImpl::LoadXMLFromFileInject(const GenICam::gcstring& TargetFileName, const GenICam::gcstring& InjectFileName)
            {
                const std::string target = ReadDescriptionFile(TargetFileName.str());
                const std::string inject = ReadDescriptionFile(InjectFileName.str());
                // Both descriptions are parsed before injection, so an error in either one is
                // reported before the target is changed.
                auto doc = ParseDescription(target.data(), target.size(), "'" + TargetFileName.str() + "'");
                auto injected = ParseDescription(inject.data(), inject.size(), "'" + InjectFileName.str() + "'");
                InjectDescription(*doc, *injected);
                LoadDocument(std::move(doc));
            }

            void NodeMapImpl::LoadXMLFromStringInject(const GenICam::gcstring& TargetXMLData, const GenICam::gcstring& InjectXMLData)
            {
                auto doc = ParseDescription(TargetXMLData.c_str(), TargetXMLData.size(), "given as text");
                auto injected = ParseDescription(InjectXMLData.c_str(), InjectXMLData.size(), "injected as text");
                InjectDescription(*doc, *injected);
                LoadDocument(std::move(doc));
            }

            void NodeMapImpl::LoadXMLFromZIPFile(const GenICam::gcstring& ZipFileName)
            {
                const std::string data = UnzipDescriptionFile(ZipFileName.str());
                LoadDocument(ParseDescription(data.data(), data.size(), "in '" + ZipFileName.str() + "'"));
            }

            void NodeMapImpl::LoadXMLFromZIPData(const void* zipData, size_t zipSize)
            {
                const std::string data = UnzipDescriptionData(zipData, zipSize);
                LoadDocument(ParseDescription(data.data(), data.size(), "in the zip data"));
            }

            namespace
            {
                void Preprocess(const std::string& xml, const std::string& origin, const GenICam::gcstring& StyleSheetFileName,
                    const GenICam::gcstring& OutputFileName, uint32_t XMLValidation)
                {
                    // Any non-empty style sheet name is rejected before the description is read.
                    if (!StyleSheetFileName.empty())
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                            "XSL style sheets are not supported; pass an empty style sheet name to check and copy the description",
                            OSTREL_HERE);
                    auto doc = ParseDescription(xml.data(), xml.size(), origin);
                    // Called only for its check of the root element; the returned node is not
                    // used.
                    DescriptionRoot(*doc, origin);
                    // For xvDefault, only parsing and the root check apply. Any other value loads
                    // a throwaway map on the stack, not created through Create, and destroyed at
                    // the end of this scope. The text is parsed again because LoadDocument takes
                    // over its document, while doc is still needed for saving.
                    if (XMLValidation != xvDefault)
                    {
                        // Loading is the check: every reference, value and formula must resolve.
                        NodeMapImpl check("Preprocess");
                        check.LoadDocument(ParseDescription(xml.data(), xml.size(), origin));
                    }
                    // The saved document is the parsed input with no changes.
                    SaveDescription(*doc, OutputFileName.str());
                }
            } // namespace

            void NodeMapImpl::PreprocessXMLFromFile(const GenICam::gcstring& XMLFileName, const GenICam::gcstring& StyleSheetFileName,
                const GenICam::gcstring& OutputFileName, const uint32_t XMLValidation)
            {
                Preprocess(ReadDescriptionFile(XMLFileName.str()), "'" + XMLFileName.str() + "'", StyleSheetFileName, OutputFileName, XMLValidation);
            }

            void NodeMapImpl::PreprocessXMLFromZIPFile(const GenICam::gcstring& ZipFileName, const GenICam::gcstring& StyleSheetFileName,
                const GenICam::gcstring& OutputFileName, const uint32_t XMLValidation)
            {
                Preprocess(UnzipDescriptionFile(ZipFileName.str()), "in '" + ZipFileName.str() + "'", StyleSheetFileName, OutputFileName, XMLValidation);
            }

            void NodeMapImpl::MergeXMLFiles(
                const GenICam::gcstring& TargetFileName, const GenICam::gcstring& InjectedFileName, const GenICam::gcstring& OutputFileName)
            {
                const std::string target = ReadDescriptionFile(TargetFileName.str());
                const std::string inject = ReadDescriptionFile(InjectedFileName.str());
                auto doc = ParseDescription(target.data(), target.size(), "'" + TargetFileName.str() + "'");
                auto injected = ParseDescription(inject.data(), inject.size(), "'" + InjectedFileName.str() + "'");
                // Same merge as LoadXMLFromFileInject, but the result is written to OutputFileName
                // instead of being loaded.
                InjectDescription(*doc, *injected);
                SaveDescription(*doc, OutputFileName.str());
            }

            void NodeMapImpl::ExtractIndependentSubtree(const GenICam::gcstring& XMLData, const GenICam::gcstring& InjectXMLData,
                const GenICam::gcstring& SubTreeRootNodeName, GenICam::gcstring& ExtractedSubtree)
            {
                auto doc = ParseDescription(XMLData.c_str(), XMLData.size(), "given as text");
                // Empty inject text skips injection, so the subtree is cut from the target alone.
                if (!InjectXMLData.empty())
                {
                    auto injected = ParseDescription(InjectXMLData.c_str(), InjectXMLData.size(), "injected as text");
                    InjectDescription(*doc, *injected);
                }
                ExtractedSubtree = GenICam::gcstring(ExtractSubtree(*doc, SubTreeRootNodeName.str()));
            }

            // Appends the two entries without clearing SchemaVersions and reads no state, so it
            // takes no lock.
            void NodeMapImpl::GetSupportedSchemaVersions(GenICam::gcstring_vector& SchemaVersions) const
            {
                SchemaVersions.push_back("1.0");
                SchemaVersions.push_back("1.1");
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
