#include "genapi/nodemap/NodeMapImpl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <thread>

#include <zip.h>

#include "genapi/nodes/CategoryNode.h"
#include "genapi/nodes/PortNode.h"
#include "genapi/xml/NodeLoader.h"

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

                // Descriptions larger than this are refused before they are unpacked.
                constexpr zip_uint64_t kMaxUnzippedSize = 256ULL * 1024 * 1024;

                std::unique_ptr<pugi::xml_document> Parse(const char* data, size_t size, const std::string& origin)
                {
                    auto doc = std::make_unique<pugi::xml_document>();
                    pugi::xml_parse_result result = doc->load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
                    if (!result)
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                            "cannot parse the GenICam description " + origin + ": " + result.description() + " at byte offset " +
                                std::to_string(result.offset),
                            OSTREL_HERE);
                    return doc;
                }

                std::string ReadFile(const std::string& path)
                {
                    std::ifstream in(path, std::ios::binary);
                    if (!in)
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot open the file '" + path + "'", OSTREL_HERE);
                    std::ostringstream data;
                    data << in.rdbuf();
                    return data.str();
                }

                // The XML file inside a zipped description: the first entry ending in ".xml".
                std::string Unzip(zip_t* archive, const std::string& origin)
                {
                    const zip_int64_t count = zip_get_num_entries(archive, 0);
                    for (zip_int64_t i = 0; i < count; ++i)
                    {
                        zip_stat_t st;
                        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                            continue;
                        std::string name = st.name;
                        std::string lower = name;
                        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
                        if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".xml") != 0)
                            continue;
                        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxUnzippedSize)
                            Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the entry '" + name + "' of " + origin + " is too large or of unknown size", OSTREL_HERE);
                        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
                        if (file == nullptr)
                            Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                                "cannot open the entry '" + name + "' of " + origin + ": " + zip_strerror(archive), OSTREL_HERE);
                        std::string data(static_cast<size_t>(st.size), '\0');
                        const zip_int64_t got = data.empty() ? 0 : zip_fread(file, &data[0], st.size);
                        zip_fclose(file);
                        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
                            Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot read the entry '" + name + "' of " + origin, OSTREL_HERE);
                        return data;
                    }
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, origin + " holds no .xml file", OSTREL_HERE);
                }

                std::string ZipError(int code)
                {
                    zip_error_t error;
                    zip_error_init_with_code(&error, code);
                    std::string text = zip_error_strerror(&error);
                    zip_error_fini(&error);
                    return text;
                }

                std::string UnzipFile(const std::string& path)
                {
                    int code = 0;
                    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
                    if (archive == nullptr)
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot open the zip file '" + path + "': " + ZipError(code), OSTREL_HERE);
                    try
                    {
                        std::string data = Unzip(archive, "the zip file '" + path + "'");
                        zip_discard(archive);
                        return data;
                    }
                    catch (...)
                    {
                        zip_discard(archive);
                        throw;
                    }
                }

                std::string UnzipData(const void* data, size_t size)
                {
                    if (data == nullptr || size == 0)
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "no zip data given (null pointer or zero size)", OSTREL_HERE);
                    zip_error_t error;
                    zip_error_init(&error);
                    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
                    if (source == nullptr)
                    {
                        std::string text = zip_error_strerror(&error);
                        zip_error_fini(&error);
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot read the zip data: " + text, OSTREL_HERE);
                    }
                    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
                    if (archive == nullptr)
                    {
                        std::string text = zip_error_strerror(&error);
                        zip_error_fini(&error);
                        zip_source_free(source);
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the zip data is not a zip archive: " + text, OSTREL_HERE);
                    }
                    zip_error_fini(&error);
                    try
                    {
                        std::string xml = Unzip(archive, "the zip data");
                        zip_discard(archive);
                        return xml;
                    }
                    catch (...)
                    {
                        zip_discard(archive);
                        throw;
                    }
                }

                pugi::xml_node DescriptionRoot(pugi::xml_document& doc, const std::string& origin)
                {
                    pugi::xml_node root = doc.document_element();
                    if (!root || std::strcmp(root.name(), "RegisterDescription") != 0)
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                            origin + " is not a GenICam description: its root element is <" + std::string(root ? root.name() : "") +
                                ">, not <RegisterDescription>",
                            OSTREL_HERE);
                    return root;
                }

                pugi::xml_node FindNamed(pugi::xml_node parent, const char* name, int depth = 0)
                {
                    if (depth > 64)
                        return pugi::xml_node();
                    for (pugi::xml_node el : parent.children())
                    {
                        if (std::strcmp(el.name(), "Group") == 0)
                        {
                            if (pugi::xml_node found = FindNamed(el, name, depth + 1))
                                return found;
                            continue;
                        }
                        if (std::strcmp(el.attribute("Name").value(), name) == 0)
                            return el;
                    }
                    return pugi::xml_node();
                }

                // Adds the nodes of an injected description to a target: a node of the same
                // name replaces the target's, any other is appended.
                void Inject(pugi::xml_document& target, pugi::xml_document& inject)
                {
                    pugi::xml_node root = DescriptionRoot(target, "the target description");
                    pugi::xml_node injectRoot = DescriptionRoot(inject, "the injected description");
                    for (pugi::xml_node el : injectRoot.children())
                    {
                        if (el.type() != pugi::node_element)
                            continue;
                        const char* name = el.attribute("Name").value();
                        if (*name != '\0')
                            if (pugi::xml_node existing = FindNamed(root, name))
                            {
                                existing.parent().insert_copy_after(el, existing);
                                existing.parent().remove_child(existing);
                                continue;
                            }
                        root.append_copy(el);
                    }
                }

                std::string Serialize(const pugi::xml_document& doc)
                {
                    std::ostringstream out;
                    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
                    return out.str();
                }
            } // namespace

            NodeMapImpl::NodeMapImpl(const std::string& deviceName) : m_deviceName(deviceName) {}

            NodeMapImpl::~NodeMapImpl()
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                Clear();
            }

            void NodeMapImpl::Clear()
            {
                {
                    std::lock_guard<std::mutex> reg(registryMutex);
                    for (auto it = Registry().begin(); it != Registry().end();)
                        it = it->second.first == this ? Registry().erase(it) : std::next(it);
                }
                for (auto& n : m_nodes)
                {
                    n->Detach();
                    n->m_callbacks.clear();
                    n->m_queued = false;
                }
                m_notifyQueue.clear();
                m_public.clear();
                m_byName.clear();
                m_polled.clear();
                m_nodes.clear();
                m_doc.reset();
                m_modelName.clear();
                m_vendorName.clear();
                m_toolTip.clear();
                m_standardNameSpace.clear();
                m_productGuid.clear();
                m_versionGuid.clear();
                m_schemaVersion = GenICam::Version_t();
                m_deviceVersion = GenICam::Version_t();
            }

            Node::NodeImpl* NodeMapImpl::FindImpl(std::string_view name) const
            {
                auto it = m_byName.find(name);
                if (it != m_byName.end())
                    return it->second;
                if (name.compare(0, 5, "Std::") == 0)
                    return FindImpl(name.substr(5));
                if (name.compare(0, 6, "Cust::") == 0)
                    return FindImpl(name.substr(6));
                return nullptr;
            }

            // ------------------------------------------------------------ lock and callbacks

            void NodeMapImpl::Leave(bool deliver) const
            {
                if (m_depth > 1 || m_notifyQueue.empty())
                {
                    --m_depth;
                    m_mutex.unlock();
                    return;
                }
                std::vector<std::shared_ptr<CallbackSlot>> outside;
                std::exception_ptr failure;
                // Callbacks run inside the lock may write nodes again; their notifications join
                // the queue. A callback that keeps re-triggering itself is cut off.
                for (int round = 0; round < 64 && !m_notifyQueue.empty(); ++round)
                {
                    std::vector<Node::NodeImpl*> batch;
                    batch.swap(m_notifyQueue);
                    for (Node::NodeImpl* n : batch)
                    {
                        n->m_queued = false;
                        std::vector<std::shared_ptr<CallbackSlot>> slots = n->m_callbacks;
                        for (auto& slot : slots)
                        {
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
                for (Node::NodeImpl* n : m_notifyQueue)
                    n->m_queued = false;
                m_notifyQueue.clear();
                --m_depth;
                m_mutex.unlock();
                for (auto& slot : outside)
                {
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
                list.erase(it);
                std::lock_guard<std::mutex> reg(registryMutex);
                Registry().erase(handle);
                return true;
            }

            // ------------------------------------------------------------ INodeMap

            void NodeMapImpl::GetNodes(NodeList_t& Nodes) const
            {
                MapLock lock(*this);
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
                lock.Finish();
            }

            bool NodeMapImpl::Connect(IPort* pPort, const GenICam::gcstring& PortName) const
            {
                MapLock lock(*this);
                auto* port = dynamic_cast<PortImpl*>(FindImpl(std::string_view(PortName.c_str(), PortName.size())));
                if (port == nullptr)
                    return false;
                port->Connect(pPort);
                InvalidateAll(false);
                lock.Finish();
                return true;
            }

            bool NodeMapImpl::Connect(IPort* pPort) const
            {
                MapLock lock(*this);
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
                for (auto& entry : m_polled)
                {
                    entry.second -= ElapsedTime;
                    if (entry.second > 0)
                        continue;
                    Node::NodeImpl* n = entry.first;
                    entry.second = n->GetPollingTime();
                    n->InvalidateOwn();
                    QueueNotification(n);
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
                return m_public.size();
            }

            // ------------------------------------------------------------ loading

            void NodeMapImpl::ClearAllNodes()
            {
                MapLock lock(*this);
                Clear();
                lock.Finish();
            }

            void NodeMapImpl::LoadDocument(std::unique_ptr<pugi::xml_document> doc)
            {
                MapLock lock(*this);
                Clear();
                pugi::xml_node root = DescriptionRoot(*doc, "the XML");
                m_doc = std::move(doc);
                m_modelName = root.attribute("ModelName").value();
                m_vendorName = root.attribute("VendorName").value();
                m_toolTip = root.attribute("ToolTip").value();
                m_standardNameSpace = root.attribute("StandardNameSpace").value();
                m_productGuid = root.attribute("ProductGuid").value();
                m_versionGuid = root.attribute("VersionGuid").value();
                m_schemaVersion.Major = static_cast<uint16_t>(root.attribute("SchemaMajorVersion").as_uint());
                m_schemaVersion.Minor = static_cast<uint16_t>(root.attribute("SchemaMinorVersion").as_uint());
                m_schemaVersion.SubMinor = static_cast<uint16_t>(root.attribute("SchemaSubMinorVersion").as_uint());
                m_deviceVersion.Major = static_cast<uint16_t>(root.attribute("MajorVersion").as_uint());
                m_deviceVersion.Minor = static_cast<uint16_t>(root.attribute("MinorVersion").as_uint());
                m_deviceVersion.SubMinor = static_cast<uint16_t>(root.attribute("SubMinorVersion").as_uint());
                if (root.attribute("SchemaMajorVersion") && m_schemaVersion.Major != 1)
                {
                    const std::string version = std::to_string(m_schemaVersion.Major) + "." + std::to_string(m_schemaVersion.Minor);
                    Clear();
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "the description uses GenICam schema " + version + "; supported are 1.0 and 1.1", OSTREL_HERE);
                }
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
                m_public.reserve(m_nodes.size());
                for (auto& n : m_nodes)
                {
                    m_public.push_back(CreatePublicNode(n));
                    n->SetPublic(m_public.back().get());
                    if (n->GetPollingTime() > 0)
                        m_polled.emplace_back(n.get(), n->GetPollingTime());
                }
                // Features are the nodes reachable from the Root category.
                if (auto* root = dynamic_cast<CategoryImpl*>(FindImpl("Root")))
                {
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
                const std::string data = ReadFile(FileName.str());
                LoadDocument(Parse(data.data(), data.size(), "'" + FileName.str() + "'"));
            }

            void NodeMapImpl::LoadXMLFromString(const GenICam::gcstring& XMLData)
            {
                LoadDocument(Parse(XMLData.c_str(), XMLData.size(), "given as text"));
            }

            void NodeMapImpl::LoadXMLFromFileInject(const GenICam::gcstring& TargetFileName, const GenICam::gcstring& InjectFileName)
            {
                const std::string target = ReadFile(TargetFileName.str());
                const std::string inject = ReadFile(InjectFileName.str());
                auto doc = Parse(target.data(), target.size(), "'" + TargetFileName.str() + "'");
                auto injected = Parse(inject.data(), inject.size(), "'" + InjectFileName.str() + "'");
                Inject(*doc, *injected);
                LoadDocument(std::move(doc));
            }

            void NodeMapImpl::LoadXMLFromStringInject(const GenICam::gcstring& TargetXMLData, const GenICam::gcstring& InjectXMLData)
            {
                auto doc = Parse(TargetXMLData.c_str(), TargetXMLData.size(), "given as text");
                auto injected = Parse(InjectXMLData.c_str(), InjectXMLData.size(), "injected as text");
                Inject(*doc, *injected);
                LoadDocument(std::move(doc));
            }

            void NodeMapImpl::LoadXMLFromZIPFile(const GenICam::gcstring& ZipFileName)
            {
                const std::string data = UnzipFile(ZipFileName.str());
                LoadDocument(Parse(data.data(), data.size(), "in '" + ZipFileName.str() + "'"));
            }

            void NodeMapImpl::LoadXMLFromZIPData(const void* zipData, size_t zipSize)
            {
                const std::string data = UnzipData(zipData, zipSize);
                LoadDocument(Parse(data.data(), data.size(), "in the zip data"));
            }

            namespace
            {
                void Preprocess(const std::string& xml, const std::string& origin, const GenICam::gcstring& StyleSheetFileName,
                    const GenICam::gcstring& OutputFileName, uint32_t XMLValidation)
                {
                    if (!StyleSheetFileName.empty())
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                            "XSL style sheets are not supported; pass an empty style sheet name to check and copy the description",
                            OSTREL_HERE);
                    auto doc = Parse(xml.data(), xml.size(), origin);
                    DescriptionRoot(*doc, origin);
                    if (XMLValidation != xvDefault)
                    {
                        // Loading is the check: every reference, value and formula must resolve.
                        NodeMapImpl check("Preprocess");
                        check.LoadDocument(Parse(xml.data(), xml.size(), origin));
                    }
                    if (!doc->save_file(OutputFileName.c_str(), "  "))
                        Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot write the file '" + OutputFileName.str() + "'", OSTREL_HERE);
                }
            } // namespace

            void NodeMapImpl::PreprocessXMLFromFile(const GenICam::gcstring& XMLFileName, const GenICam::gcstring& StyleSheetFileName,
                const GenICam::gcstring& OutputFileName, const uint32_t XMLValidation)
            {
                Preprocess(ReadFile(XMLFileName.str()), "'" + XMLFileName.str() + "'", StyleSheetFileName, OutputFileName, XMLValidation);
            }

            void NodeMapImpl::PreprocessXMLFromZIPFile(const GenICam::gcstring& ZipFileName, const GenICam::gcstring& StyleSheetFileName,
                const GenICam::gcstring& OutputFileName, const uint32_t XMLValidation)
            {
                Preprocess(UnzipFile(ZipFileName.str()), "in '" + ZipFileName.str() + "'", StyleSheetFileName, OutputFileName, XMLValidation);
            }

            void NodeMapImpl::MergeXMLFiles(
                const GenICam::gcstring& TargetFileName, const GenICam::gcstring& InjectedFileName, const GenICam::gcstring& OutputFileName)
            {
                const std::string target = ReadFile(TargetFileName.str());
                const std::string inject = ReadFile(InjectedFileName.str());
                auto doc = Parse(target.data(), target.size(), "'" + TargetFileName.str() + "'");
                auto injected = Parse(inject.data(), inject.size(), "'" + InjectedFileName.str() + "'");
                Inject(*doc, *injected);
                if (!doc->save_file(OutputFileName.c_str(), "  "))
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot write the file '" + OutputFileName.str() + "'", OSTREL_HERE);
            }

            void NodeMapImpl::ExtractIndependentSubtree(const GenICam::gcstring& XMLData, const GenICam::gcstring& InjectXMLData,
                const GenICam::gcstring& SubTreeRootNodeName, GenICam::gcstring& ExtractedSubtree)
            {
                auto doc = Parse(XMLData.c_str(), XMLData.size(), "given as text");
                if (!InjectXMLData.empty())
                {
                    auto injected = Parse(InjectXMLData.c_str(), InjectXMLData.size(), "injected as text");
                    Inject(*doc, *injected);
                }
                pugi::xml_node root = DescriptionRoot(*doc, "the XML");
                if (!FindNamed(root, SubTreeRootNodeName.c_str()))
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "the description has no node '" + SubTreeRootNodeName.str() + "' to extract", OSTREL_HERE);
                // Collect the node and, transitively, every node its elements name.
                std::vector<std::string> names{SubTreeRootNodeName.str()};
                std::vector<pugi::xml_node> picked;
                for (size_t i = 0; i < names.size(); ++i)
                {
                    pugi::xml_node el = FindNamed(root, names[i].c_str());
                    if (!el)
                        continue;
                    picked.push_back(el);
                    std::vector<pugi::xml_node> stack{el};
                    while (!stack.empty())
                    {
                        pugi::xml_node cur = stack.back();
                        stack.pop_back();
                        for (pugi::xml_node c : cur.children())
                        {
                            if (c.type() != pugi::node_element)
                                continue;
                            stack.push_back(c);
                            if (c.name()[0] == 'p' && c.name()[1] >= 'A' && c.name()[1] <= 'Z')
                            {
                                std::string ref = c.child_value();
                                if (std::find(names.begin(), names.end(), ref) == names.end())
                                    names.push_back(ref);
                            }
                        }
                    }
                }
                pugi::xml_document out;
                pugi::xml_node outRoot = out.append_child("RegisterDescription");
                for (pugi::xml_attribute a : root.attributes())
                    outRoot.append_attribute(a.name()) = a.value();
                for (pugi::xml_node el : picked)
                    outRoot.append_copy(el);
                ExtractedSubtree = GenICam::gcstring(Serialize(out));
            }

            void NodeMapImpl::GetSupportedSchemaVersions(GenICam::gcstring_vector& SchemaVersions) const
            {
                SchemaVersions.push_back("1.0");
                SchemaVersions.push_back("1.1");
            }

            // ------------------------------------------------------------ IDeviceInfo

            GenICam::gcstring NodeMapImpl::GetModelName() { MapLock lock(*this); return GenICam::gcstring(m_modelName); }
            GenICam::gcstring NodeMapImpl::GetVendorName() { MapLock lock(*this); return GenICam::gcstring(m_vendorName); }
            GenICam::gcstring NodeMapImpl::GetToolTip() { MapLock lock(*this); return GenICam::gcstring(m_toolTip); }
            GenICam::gcstring NodeMapImpl::GetStandardNameSpace() { MapLock lock(*this); return GenICam::gcstring(m_standardNameSpace); }
            GenICam::gcstring NodeMapImpl::GetProductGuid() { MapLock lock(*this); return GenICam::gcstring(m_productGuid); }
            GenICam::gcstring NodeMapImpl::GetVersionGuid() { MapLock lock(*this); return GenICam::gcstring(m_versionGuid); }

            void NodeMapImpl::GetGenApiVersion(GenICam::Version_t& Version, uint16_t& Build)
            {
                Version.Major = 3;
                Version.Minor = 4;
                Version.SubMinor = 0;
                Build = 0;
            }

            void NodeMapImpl::GetSchemaVersion(GenICam::Version_t& Version)
            {
                MapLock lock(*this);
                Version = m_schemaVersion;
            }

            void NodeMapImpl::GetDeviceVersion(GenICam::Version_t& Version)
            {
                MapLock lock(*this);
                Version = m_deviceVersion;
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
