// The public node handles: every call takes the node map's lock and forwards to the
// engine's node. Conversions between engine nodes and public interfaces happen here.

#include "OstrelGenApi/NodeClasses.h"
#include "OstrelGenApi/Lifetime.h"

#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace
        {
            using detail::MapLock;
            using NodeImpl = Node::NodeImpl;

            // Runs f on the node's engine object while the node map's MapLock is held, and returns
            // whatever f returns. Impl() runs before the lock is taken, so an unbound handle or an
            // orphaned node raises without locking anything. Finish is called only after f returns
            // normally; when f throws, the exception passes straight out and the lock is left to
            // its destructor.
            template <class F>
            auto Locked(const Node& node, F&& f) -> decltype(f(node.Impl()))
            {
                // Impl() is evaluated once, and the same reference is used both to find the map to
                // lock and as the argument to f.
                NodeImpl& impl = node.Impl();
                MapLock lock(impl.Map());
                // A void result cannot be stored in a variable, so void callables take their own
                // branch and the lock is finished without one.
                if constexpr (std::is_void_v<decltype(f(impl))>)
                {
                    f(impl);
                    lock.Finish();
                }
                else
                {
                    // The result is stored before Finish so that Finish runs between computing the
                    // answer and handing it back.
                    auto result = f(impl);
                    lock.Finish();
                    return result;
                }
            }

            // Maps an engine node to its public object. A null engine node stays null, so a lookup
            // that finds nothing reaches the caller as nullptr instead of failing.
            INode* PublicOf(NodeImpl* impl)
            {
                return impl ? impl->Public() : nullptr;
            }

            // Appends to the list and never clears it. Engine nodes without a public object are
            // skipped, so the list can grow by fewer elements than nodes holds.
            void AppendNodes(NodeList_t& list, const std::vector<NodeImpl*>& nodes)
            {
                for (NodeImpl* n : nodes)
                    if (INode* p = PublicOf(n))
                        list.push_back(p);
            }

            // Keeps only nodes whose public object is an IValue. Others are dropped silently, so
            // feature lists hold only value-bearing nodes.
            void AppendValues(FeatureList_t& list, const std::vector<NodeImpl*>& nodes)
            {
                for (NodeImpl* n : nodes)
                    if (IValue* v = dynamic_cast<IValue*>(PublicOf(n)))
                        list.push_back(v);
            }

            // Built from both data and size, so a std::string with embedded NUL bytes is not cut
            // short at the first one.
            GenICam::gcstring Text(const std::string& s)
            {
                return GenICam::gcstring(s.data(), s.size());
            }

            /** The public face of a Port node. */
            class PortNode : public Node, public IPort
            {
              public:
                // The engine node is shared with the handle; the handle does not copy it.
                explicit PortNode(const std::shared_ptr<NodeImpl>& impl) : Node(impl) {}
                // Both Read and Write pass the buffer, address and length unchanged to the engine
                // node under the map lock. No bounds are checked at this level.
                void Read(void* pBuffer, int64_t Address, int64_t Length) override
                {
                    Locked(*this, [&](NodeImpl& i) { i.PortRead(pBuffer, Address, Length); });
                }
                void Write(const void* pBuffer, int64_t Address, int64_t Length) override
                {
                    Locked(*this, [&](NodeImpl& i) { i.PortWrite(pBuffer, Address, Length); });
                }
            };
        } // namespace

        namespace detail
        {
            // Returns a PortNode typed as Node, so the PortNode class itself never leaves this
            // file.
            std::unique_ptr<Node> CreatePortNode(const std::shared_ptr<NodeImpl>& impl)
            {
                return std::make_unique<PortNode>(impl);
            }
        } // namespace detail

        // ---------------------------------------------------------------- Node

        namespace
        {
            // The node objects of node maps by the addresses of their INode and IValue
            // interfaces, so that a bare element of a node list can be shared without being
            // dereferenced (it may be any address).
            std::mutex ownedNodesMutex;
            // The table is allocated on first use and never freed. It therefore stays usable by
            // Node destructors that run during program exit, after ordinary statics may already be
            // gone.
            std::unordered_map<const void*, std::weak_ptr<Node>>& OwnedNodes()
            {
                static auto* nodes = new std::unordered_map<const void*, std::weak_ptr<Node>>();
                return *nodes;
            }
        } // namespace

        // A default handle has no engine node, so every call through Impl() raises until
        // SetReference or SetNodeHandle binds one.
        Node::Node() : m_pNodeMap(nullptr) {}
        Node::Node(const std::shared_ptr<NodeImpl>& pNodeHandle) : m_pImpl(pNodeHandle), m_pNodeMap(nullptr) {}

        // Only nodes that went through SetOwner have table entries. For those, both keys are
        // removed under the table's mutex so ShareNodeAt cannot find a dying node. The IValue key
        // is the one recorded in SetOwner, not one recomputed here.
        Node::~Node()
        {
            if (!m_registered)
                return;
            std::lock_guard<std::mutex> lock(ownedNodesMutex);
            OwnedNodes().erase(static_cast<const INode*>(this));
            if (m_pValueInterface != nullptr)
                OwnedNodes().erase(m_pValueInterface);
        }

        // Registers this node under its INode address and, when it has one, its IValue address.
        // The entries are weak, so the table never keeps a node alive. Calling it again overwrites
        // both entries with the new owner.
        void Node::SetOwner(const std::shared_ptr<Node>& self)
        {
            m_self = self;
            std::lock_guard<std::mutex> lock(ownedNodesMutex);
            OwnedNodes()[static_cast<const INode*>(this)] = self;
            // Taken now: while the object is destroyed it no longer knows its IValue part.
            m_pValueInterface = dynamic_cast<const IValue*>(this);
            if (m_pValueInterface != nullptr)
                OwnedNodes()[m_pValueInterface] = self;
            m_registered = true;
        }

        // Looks the address up without dereferencing it, so any pointer, including a stale one,
        // can be passed. The result is empty when the address is unknown or its owner has expired.
        // For example, an IValue* taken from a FeatureList_t finds the same Node as that node's
        // INode* would.
        std::shared_ptr<void> ShareNodeAt(const void* pInterface)
        {
            std::lock_guard<std::mutex> lock(ownedNodesMutex);
            auto it = OwnedNodes().find(pInterface);
            // lock() turns the weak entry into shared ownership only if the node still exists;
            // otherwise it yields an empty pointer.
            return it == OwnedNodes().end() ? std::shared_ptr<void>() : std::shared_ptr<void>(it->second.lock());
        }

        // Raises for an unbound handle. For an attached node it only returns the reference and
        // takes no lock, so callers that need the map lock go through Locked.
        Node::NodeImpl& Node::Impl() const
        {
            if (!m_pImpl)
                OSTREL_THROW(OSTREL_ERR_GENICAM_ACCESS, "Feature not present (reference not valid): the node handle is bound to no node");
            // An orphan (its node map is gone) answers nothing else, not even what it still knows.
            if (!m_pImpl->IsAttached())
                m_pImpl->Map();
            return *m_pImpl;
        }

        // Checks unbound and orphaned handles first, because Locked would raise for both through
        // Impl(). Only an attached node reaches the engine's answer.
        EAccessMode Node::GetAccessMode() const
        {
            // Asking whether a node can be used is the one question an orphan still answers:
            // it cannot (NI), so that IsReadable and its kin say no instead of raising.
            if (!m_pImpl || !m_pImpl->IsAttached())
                return NI;
            return Locked(*this, [](NodeImpl& i) { return i.GetAccessMode(); });
        }

        // pNode is dereferenced by the dynamic_cast, unlike ShareNodeAt. Null, or an IBase that is
        // not one of these Node objects, gives an empty pointer.
        std::shared_ptr<void> ShareNode(const IBase* pNode)
        {
            const Node* node = dynamic_cast<const Node*>(pNode);
            return node ? std::shared_ptr<void>(node->Share()) : std::shared_ptr<void>();
        }

        bool Node::IsSelector() const
        {
            // A node counts as a selector exactly when the engine reports at least one node it
            // selects.
            return Locked(*this, [](NodeImpl& i) { return !i.Selected().empty(); });
        }

        void Node::GetSelectedFeatures(FeatureList_t& Features) const
        {
            Locked(*this, [&](NodeImpl& i) { AppendValues(Features, i.Selected()); });
        }

        void Node::GetSelectingFeatures(FeatureList_t& Features) const
        {
            Locked(*this, [&](NodeImpl& i) { AppendValues(Features, i.Selecting()); });
        }

        // GetName, GetNameSpace, GetPollingTime, IsStreamable, the alias getters, IsDeprecated,
        // GetPrincipalInterfaceType and IsFeature read the engine node through Impl() without
        // taking the map lock.
        GenICam::gcstring Node::GetName(bool FullQualified) const
        {
            return Impl().GetName(FullQualified);
        }

        ENameSpace Node::GetNameSpace() const { return Impl().GetNameSpace(); }
        EVisibility Node::GetVisibility() const { return Locked(*this, [](NodeImpl& i) { return i.GetVisibility(); }); }

        // Invalidates the node and then each of its direct dependents, in the order Dependents
        // returns them. A notification is queued on the map for each one; none is delivered from
        // this call.
        void Node::InvalidateNode()
        {
            Locked(*this, [](NodeImpl& i) {
                detail::NodeMapImpl& map = i.Map();
                // The node's own cache is invalidated before its notification is queued, so a
                // later delivery sees the node already invalid.
                i.InvalidateOwn();
                map.QueueNotification(&i);
                for (NodeImpl* d : i.Dependents())
                {
                    d->InvalidateOwn();
                    map.QueueNotification(d);
                }
            });
        }

        bool Node::IsCachable() const { return Locked(*this, [](NodeImpl& i) { return i.IsCachable(); }); }
        EYesNo Node::IsAccessModeCacheable() const { return Locked(*this, [](NodeImpl& i) { return i.IsAccessModeCacheable(); }); }
        ECachingMode Node::GetCachingMode() const { return Locked(*this, [](NodeImpl& i) { return i.GetCachingMode(); }); }
        int64_t Node::GetPollingTime() const { return Impl().GetPollingTime(); }
        GenICam::gcstring Node::GetToolTip() const { return Locked(*this, [](NodeImpl& i) { return i.GetToolTip(); }); }
        GenICam::gcstring Node::GetDescription() const { return Locked(*this, [](NodeImpl& i) { return i.GetDescription(); }); }
        GenICam::gcstring Node::GetDisplayName() const { return Locked(*this, [](NodeImpl& i) { return i.GetDisplayName(); }); }

        GenICam::gcstring Node::GetDeviceName() const
        {
            return Locked(*this, [](NodeImpl& i) { return i.Map().GetDeviceName(); });
        }

        // Children are appended, never cleared. The engine fills a temporary vector, and entries
        // without a public object are dropped.
        void Node::GetChildren(NodeList_t& Children, ELinkType LinkType) const
        {
            // An integer from a binding may be anything; only the six kinds of link are asked for.
            const int link = static_cast<int>(LinkType);
            // The check treats ctParentNodes through ctTerminalNodes as one unbroken range. A
            // value such as 42 from a binding is rejected with a message naming the six valid
            // kinds, and the engine is never called.
            if (link < ctParentNodes || link > ctTerminalNodes)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                             ("GetChildren: " + std::to_string(link) +
                              " is no kind of link; ask for ctParentNodes, ctReadingChildren, ctWritingChildren, "
                              "ctInvalidatingChildren, ctDependingNodes or ctTerminalNodes")
                                 .c_str());
            // The engine is given the range-checked value, not the caller's raw argument.
            const ELinkType checked = static_cast<ELinkType>(link);
            Locked(*this, [&Children, checked](NodeImpl& i) {
                std::vector<NodeImpl*> nodes;
                i.GetChildren(nodes, checked);
                AppendNodes(Children, nodes);
            });
        }

        void Node::GetParents(NodeList_t& Parents) const
        {
            Locked(*this, [&](NodeImpl& i) { AppendNodes(Parents, i.Parents()); });
        }

        void Node::GetLockNodes(NodeList_t& LockNodes) const
        {
            Locked(*this, [&](NodeImpl& i) { AppendNodes(LockNodes, i.LockNodes()); });
        }

        // Ownership of pCallback passes to the node map even when registration fails. It is
        // destroyed here only if the failure comes before the engine is reached.
        CallbackHandleType Node::RegisterCallback(CNodeCallback* pCallback)
        {
            if (pCallback == nullptr)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "RegisterCallback: the callback is a null pointer");
            // The callback is the node map's from this call on, also when the registration
            // fails before the node map takes it (an orphaned node): it is destroyed then, not
            // leaked.
            bool taken = false;
            try
            {
                return Locked(*this, [&](NodeImpl& i) {
                    // taken is set as soon as the lambda starts, which means Impl and the lock
                    // both succeeded. From then on a failure inside AddCallback leaves the
                    // callback to the map and it is not destroyed here. A throw from Impl or
                    // MapLock leaves taken false, and the catch block destroys the callback.
                    taken = true;
                    return i.Map().AddCallback(&i, pCallback);
                });
            }
            catch (...)
            {
                if (!taken)
                    pCallback->Destroy();
                // The original exception is rethrown in both cases, so the caller always sees why
                // registration failed.
                throw;
            }
        }

        bool Node::DeregisterCallback(CallbackHandleType hCallback)
        {
            // Returns the map's answer unchanged, so an unknown handle is reported by its result
            // rather than by an exception raised here.
            return Locked(*this, [&](NodeImpl& i) { return i.Map().RemoveCallback(&i, hCallback); });
        }

        // A node map set through SetNodeMap takes precedence. Otherwise the engine's map is
        // returned without taking the lock, and an unbound handle raises.
        INodeMap* Node::GetNodeMap() const
        {
            if (m_pNodeMap != nullptr)
                return m_pNodeMap;
            return &Impl().Map();
        }

        GenICam::gcstring Node::GetEventID() const { return Locked(*this, [](NodeImpl& i) { return i.GetEventID(); }); }
        bool Node::IsStreamable() const { return Impl().IsStreamable(); }

        void Node::GetPropertyNames(GenICam::gcstring_vector& PropertyNames) const
        {
            Locked(*this, [&](NodeImpl& i) { i.GetPropertyNames(PropertyNames); });
        }

        // Both output strings are always overwritten when the engine call returns normally, even
        // if the property is not found. They start from empty locals, so they stay empty unless
        // the engine fills them.
        bool Node::GetProperty(const GenICam::gcstring& PropertyName, GenICam::gcstring& ValueStr, GenICam::gcstring& AttributeStr)
        {
            return Locked(*this, [&](NodeImpl& i) {
                std::string value, attribute;
                const bool found = i.GetProperty(PropertyName.str(), value, attribute);
                ValueStr = Text(value);
                AttributeStr = Text(attribute);
                return found;
            });
        }

        // What a node is told to impose is combined into every later answer about it, so only
        // a real access mode or visibility is taken (an integer from a binding may be anything).
        void Node::ImposeAccessMode(EAccessMode ImposedAccessMode)
        {
            // Only NI through RW are accepted. Anything else, for example a raw integer beyond RW
            // passed in from a binding, raises before anything is imposed.
            const int mode = static_cast<int>(ImposedAccessMode);
            if (mode < NI || mode > RW)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                             ("ImposeAccessMode: " + std::to_string(mode) + " is no access mode; impose NI, NA, WO, RO or RW").c_str());
            const EAccessMode checked = static_cast<EAccessMode>(mode);
            Locked(*this, [checked](NodeImpl& i) { i.ImposeAccessMode(checked); });
        }

        void Node::ImposeVisibility(EVisibility ImposedVisibility)
        {
            const int visibility = static_cast<int>(ImposedVisibility);
            // _UndefinedVisibility lies outside the Beginner..Invisible range but is still
            // accepted, since it is how no visibility is imposed.
            if ((visibility < Beginner || visibility > Invisible) && visibility != _UndefinedVisibility)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                             ("ImposeVisibility: " + std::to_string(visibility) +
                              " is no visibility; impose Beginner, Expert, Guru or Invisible, or _UndefinedVisibility for none")
                                 .c_str());
            const EVisibility checked = static_cast<EVisibility>(visibility);
            Locked(*this, [checked](NodeImpl& i) { i.ImposeVisibility(checked); });
        }

        // The engine's alias, or nullptr when there is none, since PublicOf keeps null as null.
        INode* Node::GetAlias() const { return PublicOf(Impl().GetAlias()); }
        INode* Node::GetCastAlias() const { return PublicOf(Impl().GetCastAlias()); }
        GenICam::gcstring Node::GetDocuURL() const { return Locked(*this, [](NodeImpl& i) { return i.GetDocuURL(); }); }
        bool Node::IsDeprecated() const { return Impl().IsDeprecated(); }
        EInterfaceType Node::GetPrincipalInterfaceType() const { return Impl().GetPrincipalInterfaceType(); }
        bool Node::IsFeature() const { return Impl().IsFeature(); }

        // The ISelector is cross-cast to INode. If it is not an INode, null is passed on, and the
        // handle is unbound.
        void Node::SetReference(ISelector* pBase)
        {
            SetReference(dynamic_cast<INode*>(pBase));
        }

        // Three cases: null unbinds; one of these Node objects shares its engine node; any other
        // INode is resolved by name through its own node map.
        void Node::SetReference(INode* pBase)
        {
            if (pBase == nullptr)
            {
                m_pImpl.reset();
                return;
            }
            if (Node* other = dynamic_cast<Node*>(pBase))
            {
                m_pImpl = other->m_pImpl;
                return;
            }
            // A reference holder or another implementation of INode: find the engine node by name.
            INodeMap* map = pBase->GetNodeMap();
            // If the object has no node map or its name is not found there, the handle ends up
            // unbound rather than keeping its previous node.
            Node* found = map ? dynamic_cast<Node*>(map->GetNode(pBase->GetName())) : nullptr;
            m_pImpl = found ? found->m_pImpl : nullptr;
        }

        // This changes only what GetNodeMap reports. The engine node and the map used for locking
        // are not affected.
        void Node::SetNodeMap(INodeMap* pNodeMap)
        {
            m_pNodeMap = pNodeMap;
        }

        // Returns the shared engine node itself, so holders of the result keep it alive alongside
        // this handle.
        std::shared_ptr<Node::NodeImpl> Node::GetNodeHandle() const
        {
            return m_pImpl;
        }

        // Rebinds the handle to another engine node, or to none when pNodeHandle is empty.
        void Node::SetNodeHandle(std::shared_ptr<NodeImpl> pNodeHandle)
        {
            m_pImpl = std::move(pNodeHandle);
        }

        // ---------------------------------------------------------------- ValueNode

        ValueNode::ValueNode() = default;
        ValueNode::~ValueNode() = default;
        // The same object is returned as its INode face.
        INode* ValueNode::GetNode() { return this; }

        // The engine's text is converted with Text, so embedded NUL bytes survive into the
        // gcstring.
        GenICam::gcstring ValueNode::ToString(bool Verify, bool IgnoreCache)
        {
            return Locked(*this, [&](NodeImpl& i) { return Text(i.ToString(Verify, IgnoreCache)); });
        }

        // The gcstring is converted to std::string with str() before it reaches the engine.
        void ValueNode::FromString(const GenICam::gcstring& ValueStr, bool Verify)
        {
            Locked(*this, [&](NodeImpl& i) { i.FromString(ValueStr.str(), Verify); });
        }

        bool ValueNode::IsValueCacheValid() const
        {
            return Locked(*this, [](NodeImpl& i) { return i.IsValueCacheValid(); });
        }

        // Each interface kind forwards SetReference to Node's version, so binding through any face
        // rebinds the same handle.
        void ValueNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- BooleanNode

        BooleanNode::BooleanNode() = default;
        BooleanNode::~BooleanNode() = default;
        void BooleanNode::SetValue(bool Value, bool Verify) { Locked(*this, [&](NodeImpl& i) { i.SetBool(Value, Verify); }); }
        bool BooleanNode::GetValue(bool Verify, bool IgnoreCache) const
        {
            // Verify and IgnoreCache are passed unchanged to the engine node.
            return Locked(*this, [&](NodeImpl& i) { return i.GetBool(Verify, IgnoreCache); });
        }
        void BooleanNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- CategoryNode

        CategoryNode::CategoryNode() = default;
        CategoryNode::~CategoryNode() = default;
        // Features are appended; members whose public object is not an IValue are left out by
        // AppendValues.
        void CategoryNode::GetFeatures(FeatureList_t& Features) const
        {
            Locked(*this, [&](NodeImpl& i) {
                std::vector<NodeImpl*> nodes;
                i.GetFeatures(nodes);
                AppendValues(Features, nodes);
            });
        }
        void CategoryNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- CommandNode

        CommandNode::CommandNode() = default;
        CommandNode::~CommandNode() = default;
        void CommandNode::Execute(bool Verify) { Locked(*this, [&](NodeImpl& i) { i.Execute(Verify); }); }
        // Equivalent to calling Execute() with its default argument.
        void CommandNode::operator()() { Execute(); }
        // The engine's answer is returned as is; the map lock is held only while it is computed.
        bool CommandNode::IsDone(bool Verify) { return Locked(*this, [&](NodeImpl& i) { return i.IsDone(Verify); }); }
        void CommandNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- EnumEntryNode

        EnumEntryNode::EnumEntryNode() = default;
        EnumEntryNode::~EnumEntryNode() = default;
        // All four entry queries run under the map lock and return the engine's value unchanged.
        int64_t EnumEntryNode::GetValue() { return Locked(*this, [](NodeImpl& i) { return i.GetEntryValue(); }); }
        GenICam::gcstring EnumEntryNode::GetSymbolic() const { return Locked(*this, [](NodeImpl& i) { return Text(i.GetSymbolic()); }); }
        double EnumEntryNode::GetNumericValue() { return Locked(*this, [](NodeImpl& i) { return i.GetNumericValue(); }); }
        bool EnumEntryNode::IsSelfClearing() { return Locked(*this, [](NodeImpl& i) { return i.IsSelfClearing(); }); }
        void EnumEntryNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- EnumNode

        namespace
        {
            // Null when the engine finds no entry, or when its public object is not an IEnumEntry.
            IEnumEntry* EntryOf(NodeImpl* impl)
            {
                return dynamic_cast<IEnumEntry*>(PublicOf(impl));
            }
        } // namespace

        EnumNode::EnumNode() = default;
        EnumNode::~EnumNode() = default;

        // Symbolic names are appended, never cleared, each converted with Text.
        void EnumNode::GetSymbolics(StringList_t& Symbolics)
        {
            Locked(*this, [&](NodeImpl& i) {
                std::vector<std::string> names;
                i.GetSymbolics(names);
                for (const std::string& s : names)
                    Symbolics.push_back(Text(s));
            });
        }

        // Entries without a public object are skipped, so Entries may grow by fewer elements than
        // the engine returned.
        void EnumNode::GetEntries(NodeList_t& Entries)
        {
            Locked(*this, [&](NodeImpl& i) {
                std::vector<NodeImpl*> nodes;
                i.GetEntries(nodes);
                AppendNodes(Entries, nodes);
            });
        }

        void EnumNode::SetIntValue(int64_t Value, bool Verify) { Locked(*this, [&](NodeImpl& i) { i.SetInt(Value, Verify); }); }
        // Gives the current value as the symbolic text produced by ToString, not as an integer.
        GenICam::gcstring EnumNode::operator*() { return ToString(); }
        int64_t EnumNode::GetIntValue(bool Verify, bool IgnoreCache)
        {
            return Locked(*this, [&](NodeImpl& i) { return i.GetInt(Verify, IgnoreCache); });
        }
        // The name reaches the engine as a C string through c_str().
        IEnumEntry* EnumNode::GetEntryByName(const GenICam::gcstring& Symbolic)
        {
            return Locked(*this, [&](NodeImpl& i) { return EntryOf(i.GetEntryByName(Symbolic.c_str())); });
        }
        // The lookup is by integer value; a value with no entry yields nullptr through EntryOf.
        IEnumEntry* EnumNode::GetEntry(const int64_t IntValue)
        {
            return Locked(*this, [&](NodeImpl& i) { return EntryOf(i.GetEntryByValue(IntValue)); });
        }
        // The current entry is resolved under a single lock, so the value read and the entry found
        // belong to the same call.
        IEnumEntry* EnumNode::GetCurrentEntry(bool Verify, bool IgnoreCache)
        {
            return Locked(*this, [&](NodeImpl& i) { return EntryOf(i.GetCurrentEntry(Verify, IgnoreCache)); });
        }
        void EnumNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- FloatNode

        FloatNode::FloatNode() = default;
        FloatNode::~FloatNode() = default;
        void FloatNode::SetValue(double Value, bool Verify) { Locked(*this, [&](NodeImpl& i) { i.SetFloat(Value, Verify); }); }
        double FloatNode::GetValue(bool Verify, bool IgnoreCache)
        {
            return Locked(*this, [&](NodeImpl& i) { return i.GetFloat(Verify, IgnoreCache); });
        }
        double FloatNode::operator()() { return GetValue(); }
        double FloatNode::operator*() { return GetValue(); }
        double FloatNode::GetMin() { return Locked(*this, [](NodeImpl& i) { return i.GetFloatMin(); }); }
        double FloatNode::GetMax() { return Locked(*this, [](NodeImpl& i) { return i.GetFloatMax(); }); }
        bool FloatNode::HasInc() { return Locked(*this, [](NodeImpl& i) { return i.HasFloatInc(); }); }
        EIncMode FloatNode::GetIncMode() { return Locked(*this, [](NodeImpl& i) { return i.GetFloatIncMode(); }); }
        double FloatNode::GetInc() { return Locked(*this, [](NodeImpl& i) { return i.GetFloatInc(); }); }
        // The engine's values are copied into the autovector while the lock is held, so the list
        // is built from a single locked read.
        double_autovector_t FloatNode::GetListOfValidValues(bool bounded)
        {
            return Locked(*this, [&](NodeImpl& i) {
                double_autovector_t list;
                for (double v : i.GetFloatValidValues(bounded))
                    list.push_back(v);
                return list;
            });
        }
        ERepresentation FloatNode::GetRepresentation() { return Locked(*this, [](NodeImpl& i) { return i.GetRepresentation(); }); }
        GenICam::gcstring FloatNode::GetUnit() const { return Locked(*this, [](NodeImpl& i) { return Text(i.GetUnit()); }); }
        EDisplayNotation FloatNode::GetDisplayNotation() const { return Locked(*this, [](NodeImpl& i) { return i.GetDisplayNotation(); }); }
        int64_t FloatNode::GetDisplayPrecision() const { return Locked(*this, [](NodeImpl& i) { return i.GetDisplayPrecision(); }); }
        // Imposed bounds are passed to the engine under the lock; no range check is done here.
        void FloatNode::ImposeMin(double Value) { Locked(*this, [&](NodeImpl& i) { i.ImposeFloatMin(Value); }); }
        void FloatNode::ImposeMax(double Value) { Locked(*this, [&](NodeImpl& i) { i.ImposeFloatMax(Value); }); }
        // GetIntAlias and GetEnumAlias use only the cast alias; unlike IntegerNode::GetFloatAlias,
        // they do not fall back to the plain alias.
        IInteger* FloatNode::GetIntAlias() { return dynamic_cast<IInteger*>(GetCastAlias()); }
        IEnumeration* FloatNode::GetEnumAlias() { return dynamic_cast<IEnumeration*>(GetCastAlias()); }
        void FloatNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- IntegerNode

        IntegerNode::IntegerNode() = default;
        IntegerNode::~IntegerNode() = default;
        void IntegerNode::SetValue(int64_t Value, bool Verify) { Locked(*this, [&](NodeImpl& i) { i.SetInt(Value, Verify); }); }
        int64_t IntegerNode::GetValue(bool Verify, bool IgnoreCache)
        {
            return Locked(*this, [&](NodeImpl& i) { return i.GetInt(Verify, IgnoreCache); });
        }
        int64_t IntegerNode::operator()() { return GetValue(); }
        int64_t IntegerNode::operator*() { return GetValue(); }
        int64_t IntegerNode::GetMin() { return Locked(*this, [](NodeImpl& i) { return i.GetIntMin(); }); }
        int64_t IntegerNode::GetMax() { return Locked(*this, [](NodeImpl& i) { return i.GetIntMax(); }); }
        EIncMode IntegerNode::GetIncMode() { return Locked(*this, [](NodeImpl& i) { return i.GetIntIncMode(); }); }
        int64_t IntegerNode::GetInc() { return Locked(*this, [](NodeImpl& i) { return i.GetIntInc(); }); }
        // The engine's values are copied into the autovector while the lock is held, so the list
        // is built from a single locked read.
        int64_autovector_t IntegerNode::GetListOfValidValues(bool bounded)
        {
            return Locked(*this, [&](NodeImpl& i) {
                int64_autovector_t list;
                for (int64_t v : i.GetIntValidValues(bounded))
                    list.push_back(v);
                return list;
            });
        }
        ERepresentation IntegerNode::GetRepresentation() { return Locked(*this, [](NodeImpl& i) { return i.GetRepresentation(); }); }
        GenICam::gcstring IntegerNode::GetUnit() const { return Locked(*this, [](NodeImpl& i) { return Text(i.GetUnit()); }); }
        // Imposed bounds are passed to the engine unchecked; the engine combines them into its
        // later answers.
        void IntegerNode::ImposeMin(int64_t Value) { Locked(*this, [&](NodeImpl& i) { i.ImposeIntMin(Value); }); }
        void IntegerNode::ImposeMax(int64_t Value) { Locked(*this, [&](NodeImpl& i) { i.ImposeIntMax(Value); }); }
        // Tries the cast alias first and falls back to the plain alias. Either must actually be an
        // IFloat, or nullptr is returned.
        IFloat* IntegerNode::GetFloatAlias()
        {
            if (IFloat* f = dynamic_cast<IFloat*>(GetCastAlias()))
                return f;
            return dynamic_cast<IFloat*>(GetAlias());
        }
        void IntegerNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- RegisterNode

        RegisterNode::RegisterNode() = default;
        RegisterNode::~RegisterNode() = default;
        // Buffer and length go to the engine unchecked; any length or range validation is the
        // engine's job.
        void RegisterNode::Set(const uint8_t* pBuffer, int64_t Length, bool Verify)
        {
            Locked(*this, [&](NodeImpl& i) { i.SetRegister(pBuffer, Length, Verify); });
        }
        void RegisterNode::Get(uint8_t* pBuffer, int64_t Length, bool Verify, bool IgnoreCache)
        {
            Locked(*this, [&](NodeImpl& i) { i.GetRegister(pBuffer, Length, Verify, IgnoreCache); });
        }
        // Length and address are the engine's current answers, read under the lock.
        int64_t RegisterNode::GetLength() { return Locked(*this, [](NodeImpl& i) { return i.GetRegisterLength(); }); }
        int64_t RegisterNode::GetAddress() { return Locked(*this, [](NodeImpl& i) { return i.GetRegisterAddress(); }); }
        void RegisterNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- StringNode

        StringNode::StringNode() = default;
        StringNode::~StringNode() = default;
        // The new value is converted with str() and handed to the engine with Verify unchanged.
        void StringNode::SetValue(const GenICam::gcstring& Value, bool Verify)
        {
            Locked(*this, [&](NodeImpl& i) { i.SetString(Value.str(), Verify); });
        }
        GenICam::gcstring StringNode::GetValue(bool Verify, bool IgnoreCache)
        {
            return Locked(*this, [&](NodeImpl& i) { return Text(i.GetString(Verify, IgnoreCache)); });
        }
        GenICam::gcstring StringNode::operator()() { return GetValue(); }
        GenICam::gcstring StringNode::operator*() { return GetValue(); }
        // The engine's maximum length is returned unchanged.
        int64_t StringNode::GetMaxLength() { return Locked(*this, [](NodeImpl& i) { return i.GetMaxLength(); }); }
        void StringNode::SetReference(INode* pBase) { Node::SetReference(pBase); }

        // ---------------------------------------------------------------- register-backed kinds

        IntRegNode::IntRegNode() = default;
        // For these register-backed kinds, only construction, destruction and SetReference are
        // defined here.
        IntRegNode::~IntRegNode() = default;
        void IntRegNode::SetReference(INode* pBase) { Node::SetReference(pBase); }
        FloatRegNode::FloatRegNode() = default;
        FloatRegNode::~FloatRegNode() = default;
        void FloatRegNode::SetReference(INode* pBase) { Node::SetReference(pBase); }
        StringRegNode::StringRegNode() = default;
        StringRegNode::~StringRegNode() = default;
        void StringRegNode::SetReference(INode* pBase) { Node::SetReference(pBase); }
    } // namespace GenApi
} // namespace Ostrel
