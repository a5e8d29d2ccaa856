/*
 * Provides the behaviour every engine node shares: descriptive texts and properties read from the
 * XML on demand, queries over the link lists, the access-mode and caching computation,
 * invalidation after a write, numeric conversions for formulas, and default value methods that
 * fail for the wrong kind. GetAccessMode combines pIsImplemented, the node's own mode,
 * pIsAvailable, pIsLocked and the imposed modes, and caches the result only when it is complete
 * and every controlling node may be cached. Re-entry during that computation is detected through
 * m_accessBusy and recorded in the thread-local cycleTargets, so nested calls can tell a partial
 * result from a final one. Dependents is walked once and kept; ImposeAccessMode and AfterWrite use
 * it to clear the cached modes of every node that may follow from this one. A thread-local depth
 * counter, raised by DepthGuard and ValueBusyGuard, bounds how deeply evaluations may nest on one
 * thread.
 */
#include "genapi/nodes/NodeImpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstring>

#include "OstrelGenApi/EnumClasses.h"
#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/nodes/NumberText.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // Nested evaluations deeper than this are a broken description (a chain of
                // formulas this long does not occur in practice); refusing them keeps the
                // stack safe whatever the XML says.
                constexpr int kMaxEvaluationDepth = 200;
                // The number of DepthGuard objects alive on this thread; being thread-local,
                // evaluations running on different threads do not add to each other's depth.
                thread_local int evaluationDepth = 0;
                // The nodes whose access mode was asked for again while it was being computed.
                // A result computed below such a node saw only part of the picture and is not
                // cached; the node itself caches its result once it is complete.
                thread_local std::vector<const Node::NodeImpl*> cycleTargets;
            } // namespace

            // Example: node "Gain" with message "is not readable" gives "node 'Gain': is not
            // readable".
            void ThrowForNode(const std::string& nodeName, Error code, const std::string& message, const SourceLocation& where)
            {
                const std::string text = "node '" + nodeName + "': " + message;
                Raise(code, text, where);
            }

            // Traced: mode RW with needed reading RO stays RW; needed WO is not readable, so the
            // result is NA; needed NI gives NI and a cycle marker passes through. A null needed
            // node, or a mode that is already NI or the cycle marker, returns at once without
            // evaluating needed at all.
            EAccessMode AccessNeeding(EAccessMode mode, Node::NodeImpl* needed)
            {
                if (needed == nullptr || mode == NI || mode == _CycleDetectAccesMode)
                    return mode;
                const EAccessMode m = needed->GetAccessMode();
                if (m == NI || m == _CycleDetectAccesMode)
                    return m;
                return IsReadable(m) ? mode : NA;
            }

            // The 201st nested guard fails; the check comes before the increment, and a
            // constructor that throws never runs the destructor, so the counter stays balanced
            // either way.
            DepthGuard::DepthGuard(const Node::NodeImpl& node)
            {
                if (evaluationDepth >= kMaxEvaluationDepth)
                    node.Fail(OSTREL_ERR_GENICAM_RUN_TIME,
                        "evaluation nested more than " + std::to_string(kMaxEvaluationDepth) +
                            " levels deep; the description's references are too deep or circular",
                        OSTREL_HERE);
                ++evaluationDepth;
            }

            DepthGuard::~DepthGuard()
            {
                --evaluationDepth;
            }
        } // namespace detail

        using detail::Kind;

        // m_depth is built after m_node, so the depth limit is checked before the busy flag; on a
        // cycle the depth counter is already raised and is lowered again by m_depth's destructor.
        Node::NodeImpl::ValueBusyGuard::ValueBusyGuard(NodeImpl& node) : m_node(node), m_depth(node)
        {
            // Throwing here leaves m_valueBusy as the outer guard set it, because this guard's own
            // destructor does not run; the outer guard clears it while unwinding.
            if (node.m_valueBusy)
            {
                // The depth guard's destructor runs when the constructor throws.
                node.Fail(OSTREL_ERR_GENICAM_RUN_TIME,
                    "the value depends on itself (a cycle of references in the description)", OSTREL_HERE);
            }
            // Cleared again by the destructor, so a value read that throws still leaves the node
            // free for the next evaluation.
            node.m_valueBusy = true;
        }

        // The map is kept by pointer so that Detach can null it later; Map() then fails instead of
        // dereferencing a map that is gone.
        Node::NodeImpl::NodeImpl(detail::NodeMapImpl& map, std::string name, Kind kind)
            : m_pMap(&map), m_name(std::move(name)), m_kind(kind)
        {
        }

        Node::NodeImpl::~NodeImpl() = default;

        // Every path that needs the node map goes through here, so a node kept after its map was
        // destroyed fails with a logical error rather than touching freed memory.
        detail::NodeMapImpl& Node::NodeImpl::Map() const
        {
            if (m_pMap == nullptr)
                Fail(OSTREL_ERR_GENICAM_LOGICAL,
                    "node map destroyed: the node map this node belonged to has been destroyed, cleared or loaded again",
                    OSTREL_HERE);
            return *m_pMap;
        }

        void Node::NodeImpl::Fail(Error code, const std::string& message, const SourceLocation& where) const
        {
            detail::ThrowForNode(m_name, code, message, where);
        }

        // Example: asking a Float node for an integer gives "node 'X': is a Float node, not an
        // integer".
        void Node::NodeImpl::WrongKind(const char* wanted, const SourceLocation& where) const
        {
            Fail(OSTREL_ERR_GENICAM_LOGICAL,
                std::string("is a ") + detail::KindName(m_kind) + " node, not " + wanted, where);
        }

        // ---------------------------------------------------------------- description

        GenICam::gcstring Node::NodeImpl::GetName(bool fullQualified) const
        {
            // The short form is the bare name; the full form prefixes "Std::" for the Standard
            // namespace and "Cust::" for any other.
            if (!fullQualified)
                return GenICam::gcstring(m_name.c_str(), m_name.size());
            std::string full = (m_nameSpace == Standard ? "Std::" : "Cust::") + m_name;
            return GenICam::gcstring(full);
        }

        // A user-imposed visibility is applied only once ImposeVisibility has set one; until then
        // the description's visibility is returned as loaded.
        EVisibility Node::NodeImpl::GetVisibility() const
        {
            if (m_userVisibility != _UndefinedVisibility)
                return Combine(m_visibility, m_userVisibility);
            return m_visibility;
        }

        namespace
        {
            // Descriptive texts are read from the description on demand, which keeps
            // loading fast; a StructEntry inherits what its StructReg says.
            GenICam::gcstring ChildText(pugi::xml_node own, pugi::xml_node outer, const char* element)
            {
                // The node's own element wins; the outer StructReg is consulted only when the own
                // one lacks the element. A missing element gives pugixml's empty child_value, so
                // the text is then empty.
                pugi::xml_node el = own.child(element);
                if (!el && outer)
                    el = outer.child(element);
                return GenICam::gcstring(el.child_value());
            }
        } // namespace

        GenICam::gcstring Node::NodeImpl::GetToolTip() const
        {
            return ChildText(m_xml, m_xmlOuter, "ToolTip");
        }

        GenICam::gcstring Node::NodeImpl::GetDescription() const
        {
            return ChildText(m_xml, m_xmlOuter, "Description");
        }

        GenICam::gcstring Node::NodeImpl::GetDisplayName() const
        {
            // Unlike the other texts, the display name is not inherited from the outer element; a
            // missing one falls back to the node's name.
            pugi::xml_node el = m_xml.child("DisplayName");
            if (el)
                return GenICam::gcstring(el.child_value());
            return GenICam::gcstring(m_name.c_str(), m_name.size());
        }

        GenICam::gcstring Node::NodeImpl::GetDocuURL() const
        {
            return ChildText(m_xml, m_xmlOuter, "DocuURL");
        }

        GenICam::gcstring Node::NodeImpl::GetEventID() const
        {
            return ChildText(m_xml, m_xmlOuter, "EventID");
        }

        // Name and NameSpace always come first, since GetProperty answers them from fields rather
        // than XML. The outer element's children are listed before the own ones; seen keeps an
        // element that repeats, or occurs in both, to a single entry, and StructEntry and
        // EnumEntry children as well as non-element children are left out.
        void Node::NodeImpl::GetPropertyNames(GenICam::gcstring_vector& names) const
        {
            std::vector<std::string> seen;
            auto add = [&](const char* name) {
                if (std::find(seen.begin(), seen.end(), name) == seen.end())
                {
                    seen.emplace_back(name);
                    names.push_back(GenICam::gcstring(name));
                }
            };
            add("Name");
            add("NameSpace");
            for (pugi::xml_node outer : {m_xmlOuter, m_xml})
            {
                if (!outer)
                    continue;
                for (pugi::xml_node el : outer.children())
                {
                    if (el.type() != pugi::node_element || std::strcmp(el.name(), "StructEntry") == 0 ||
                        std::strcmp(el.name(), "EnumEntry") == 0)
                        continue;
                    add(el.name());
                }
            }
        }

        // Example: two pInvalidator elements naming A and B give value "A\tB"; an element with
        // attributes x="1" y="2" contributes "x=1 y=2" to attribute. Both outputs are cleared
        // first, so a false return leaves them empty.
        bool Node::NodeImpl::GetProperty(const std::string& name, std::string& value, std::string& attribute) const
        {
            value.clear();
            attribute.clear();
            if (name == "Name")
            {
                value = m_name;
                return true;
            }
            if (name == "NameSpace")
            {
                value = m_nameSpace == Standard ? "Standard" : "Custom";
                return true;
            }
            bool found = false;
            // Elements may repeat (pSelected, pInvalidator, Address ...): their values are
            // joined with tabs, as are their attributes.
            for (pugi::xml_node outer : {m_xmlOuter, m_xml})
            {
                if (!outer)
                    continue;
                for (pugi::xml_node el : outer.children(name.c_str()))
                {
                    // The tab goes into both outputs before every match but the first, so the n-th
                    // field of value and of attribute belong to the same element, even when that
                    // element has no attributes.
                    if (found)
                    {
                        value += '\t';
                        attribute += '\t';
                    }
                    found = true;
                    value += el.child_value();
                    bool firstAttr = true;
                    for (pugi::xml_attribute a : el.attributes())
                    {
                        if (!firstAttr)
                            attribute += ' ';
                        firstAttr = false;
                        attribute += a.name();
                        attribute += '=';
                        attribute += a.value();
                    }
                }
            }
            return found;
        }

        // ---------------------------------------------------------------- links

        void Node::NodeImpl::AddParent(NodeImpl* parent)
        {
            // A parent that links to this node through several references is recorded once.
            if (std::find(m_parents.begin(), m_parents.end(), parent) == m_parents.end())
                m_parents.push_back(parent);
        }

        // Appends to out without clearing it, so a caller can gather several link types into one
        // vector.
        void Node::NodeImpl::GetChildren(std::vector<NodeImpl*>& out, ELinkType linkType) const
        {
            switch (linkType)
            {
            case ctParentNodes:
                out.insert(out.end(), m_parents.begin(), m_parents.end());
                break;
            case ctReadingChildren:
                out.insert(out.end(), m_readChildren.begin(), m_readChildren.end());
                break;
            case ctWritingChildren:
                out.insert(out.end(), m_writeChildren.begin(), m_writeChildren.end());
                break;
            case ctInvalidatingChildren:
                out.insert(out.end(), m_invalidators.begin(), m_invalidators.end());
                break;
            case ctDependingNodes:
                // The cast is needed because Dependents fills its cache on first use and so is not
                // const.
                out.insert(out.end(), const_cast<NodeImpl*>(this)->Dependents().begin(),
                    const_cast<NodeImpl*>(this)->Dependents().end());
                break;
            // A depth-first walk down the writing links: a node whose writing children are all
            // ports, or which has none, is a terminal and is not descended further. Example: A
            // writes B and B writes only a port, so B is reported for A. seen keeps diamonds and
            // cycles from visiting a node twice, and this node itself is never reported.
            case ctTerminalNodes:
            {
                // The nodes at the bottom of the writing links: where a write ends up.
                std::vector<const NodeImpl*> stack{this};
                std::vector<const NodeImpl*> seen;
                while (!stack.empty())
                {
                    const NodeImpl* n = stack.back();
                    stack.pop_back();
                    if (std::find(seen.begin(), seen.end(), n) != seen.end())
                        continue;
                    seen.push_back(n);
                    bool onlyPorts = true;
                    for (NodeImpl* c : n->m_writeChildren)
                        onlyPorts = onlyPorts && c->GetKind() == Kind::Port;
                    if (onlyPorts)
                    {
                        if (n != this)
                            out.push_back(const_cast<NodeImpl*>(n));
                        continue;
                    }
                    for (NodeImpl* c : n->m_writeChildren)
                        stack.push_back(c);
                }
                break;
            }
            }
        }

        // Computed on first use and kept; the shown code only ever sets m_dependentsKnown to true.
        const std::vector<Node::NodeImpl*>& Node::NodeImpl::Dependents()
        {
            if (m_dependentsKnown)
                return m_dependents;
            // A walk over the reversed reading links and the pInvalidator links. Visited nodes
            // carry the walk's mark; the counter is shared by all node maps.
            static std::atomic<uint32_t> walk{0};
            // Each walk takes a fresh number, so marks left by earlier walks need no clearing: a
            // node counts as visited only when its mark equals this walk's number. The atomic
            // keeps two threads walking different maps from taking the same number.
            const uint32_t mark = ++walk;
            // Marking this node first keeps it out of its own result when the links lead back to
            // it.
            m_walkMark = mark;
            std::vector<NodeImpl*> result;
            std::vector<NodeImpl*> frontier{this};
            while (!frontier.empty())
            {
                NodeImpl* n = frontier.back();
                frontier.pop_back();
                // Parents are the nodes that read n and m_invalidates the nodes naming n in
                // pInvalidator; following both transitively gives every node that may change when
                // this one does.
                for (const std::vector<NodeImpl*>* links : {&n->m_parents, &n->m_invalidates})
                    for (NodeImpl* p : *links)
                        if (p->m_walkMark != mark)
                        {
                            p->m_walkMark = mark;
                            result.push_back(p);
                            frontier.push_back(p);
                        }
            }
            m_dependents.swap(result);
            m_dependentsKnown = true;
            return m_dependents;
        }

        // ---------------------------------------------------------------- access mode

        bool Node::NodeImpl::IsTrue()
        {
            // An unreadable controlling node counts as false instead of throwing. ReadAsInt rounds
            // a float, so 0.4 reads as false and 0.5 as true.
            if (!IsReadable(GetAccessMode()))
                return false;
            return ReadAsInt(false) != 0;
        }

        // A cached mode is returned before anything is evaluated. While the mode is being
        // computed, m_accessBusy makes a nested request for it record this node in cycleTargets
        // and return the cycle marker instead of recursing without end.
        EAccessMode Node::NodeImpl::GetAccessMode()
        {
            if (m_cachedAccess != _UndefinedAccesMode)
                return m_cachedAccess;
            if (m_accessBusy)
            {
                detail::cycleTargets.push_back(this);
                return _CycleDetectAccesMode;
            }
            if (m_pMap == nullptr)
                return NI;
            m_accessBusy = true;
            // Only the cycle entries pushed during this evaluation are examined below; earlier
            // entries belong to callers further up.
            const size_t cyclesBefore = detail::cycleTargets.size();
            EAccessMode mode;
            try
            {
                detail::DepthGuard depth(*this);
                // Without pIsImplemented the node counts as implemented; RO here just means
                // readable for the check below.
                const EAccessMode implemented = m_pIsImplemented ? m_pIsImplemented->GetAccessMode() : RO;
                if (implemented == NA)
                    mode = NA; // cannot tell whether the node is implemented: it cannot be used now
                else if (m_pIsImplemented != nullptr && !m_pIsImplemented->IsTrue())
                    mode = NI;
                else
                {
                    // Each kind supplies its own base mode, which the controlling nodes and
                    // imposed modes then restrict.
                    mode = OwnAccessMode();
                    if (mode != NI && mode != _CycleDetectAccesMode)
                    {
                        // An unimplemented pIsAvailable makes the node unimplemented too; an
                        // available flag that reads as false makes it NA.
                        if (m_pIsAvailable != nullptr && m_pIsAvailable->GetAccessMode() == NI)
                            mode = NI;
                        else if (m_pIsAvailable != nullptr && !m_pIsAvailable->IsTrue())
                            mode = NA;
                        else if (m_pIsLocked != nullptr)
                        {
                            // Whether a node is locked must be known to use it at all.
                            mode = detail::AccessNeeding(mode, m_pIsLocked);
                            // A true lock combines the mode with RO, so a locked node reports
                            // itself as not writable.
                            if (IsWritable(mode) && m_pIsLocked->IsTrue())
                                mode = Combine(mode, RO);
                        }
                        if (mode != NI && mode != _CycleDetectAccesMode)
                        {
                            // The description's imposed mode is applied before the user's; both
                            // default to RW.
                            mode = Combine(mode, m_xmlImposedAccess);
                            mode = Combine(mode, m_userImposedAccess);
                        }
                    }
                }
            }
            catch (const ::Ostrel::Exception&)
            {
                // A node whose state cannot be determined (a register that cannot be read
                // for its pIsAvailable, say) cannot be used either.
                mode = NA;
            }
            // Cleared before the scan so that later calls are not taken for re-entry.
            m_accessBusy = false;
            bool partial = false;
            auto& targets = detail::cycleTargets;
            // Entries for this node are dropped: the cycle closed here and this result is
            // complete. Entries for other nodes stay for the callers above and mark this result
            // partial. Traced: A asks B, B asks A, which pushes A; B finds A in the list and does
            // not cache; back in A, the entry is removed and A caches its mode.
            for (size_t i = cyclesBefore; i < targets.size();)
            {
                if (targets[i] == this)
                    targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
                else
                {
                    partial = true;
                    ++i;
                }
            }
            // Caching needs a complete result that is not the cycle marker, and no controlling
            // node or this node may be NoCache.
            if (!partial && mode != _CycleDetectAccesMode && IsAccessModeCacheable() == Yes)
                m_cachedAccess = mode;
            return mode;
        }

        // The new mode takes effect on the next GetAccessMode call; dependents are cleared as well
        // because their modes may be derived from this one.
        void Node::NodeImpl::ImposeAccessMode(EAccessMode mode)
        {
            m_userImposedAccess = mode;
            // Cached values were read under the old mode; forget them with it.
            InvalidateOwn();
            for (NodeImpl* d : Dependents())
                d->InvalidateOwn();
        }

        // The effective mode is NoCache when any reading child's effective mode is NoCache; -1 in
        // m_effectiveCaching means not yet computed. A request arriving during the computation
        // returns the own mode without storing it, which ends cycles among the reading links.
        ECachingMode Node::NodeImpl::GetCachingMode()
        {
            if (m_effectiveCaching >= 0)
                return static_cast<ECachingMode>(m_effectiveCaching);
            ECachingMode mode = OwnCachingMode();
            if (m_cachingBusy)
                return mode;
            m_cachingBusy = true;
            for (NodeImpl* c : m_readChildren)
                if (c->GetCachingMode() == NoCache)
                    mode = NoCache;
            m_cachingBusy = false;
            m_effectiveCaching = static_cast<int8_t>(mode);
            return mode;
        }

        // Any controlling node that is NoCache makes the access mode uncacheable, since its value
        // can change without a write through this map.
        EYesNo Node::NodeImpl::IsAccessModeCacheable()
        {
            for (NodeImpl* n : {m_pIsImplemented, m_pIsAvailable, m_pIsLocked})
                if (n != nullptr && n->GetCachingMode() == NoCache)
                    return No;
            return GetCachingMode() == NoCache ? No : Yes;
        }

        bool Node::NodeImpl::ValueCacheAllowed()
        {
            // A polled node is cached too: Poll() refreshes it when its time has passed.
            return GetCachingMode() != NoCache;
        }

        // The base clears only the cached access mode; derived kinds that cache a value override
        // this to drop it as well.
        void Node::NodeImpl::InvalidateOwn()
        {
            m_cachedAccess = _UndefinedAccesMode;
        }

        // Map() runs first, so a detached node fails before anything is cleared or queued.
        void Node::NodeImpl::AfterWrite()
        {
            detail::NodeMapImpl& map = Map();
            m_cachedAccess = _UndefinedAccesMode;
            // This node and every dependent are queued, so callbacks fire for all nodes whose
            // value or mode may have changed.
            map.QueueNotification(this);
            for (NodeImpl* d : Dependents())
            {
                d->InvalidateOwn();
                map.QueueNotification(d);
            }
        }

        // Example: mode RO with TLParamsLocked reading true gives " (access mode RO); it is locked
        // while the camera acquires images: call EndAcquisition() first". Failures while probing
        // the lock or the register are swallowed, so the hint can only extend the original error,
        // never replace it.
        std::string Node::NodeImpl::AccessHint(EAccessMode mode) const
        {
            std::string text = " (access mode " + EAccessModeClass::ToString(mode).str() + ")";
            if (mode == _CycleDetectAccesMode)
                return text + "; its references form a cycle";
            if (mode == RO && m_pIsLocked != nullptr)
            {
                try
                {
                    // A lock says why a writable node cannot be written now; TLParamsLocked is the
                    // transport layer's lock, set while the camera acquires.
                    if (m_pIsLocked->IsTrue())
                        text += m_pIsLocked->Name() == "TLParamsLocked"
                                    ? "; it is locked while the camera acquires images: call EndAcquisition() first"
                                    : "; it is locked by '" + m_pIsLocked->Name() + "'";
                }
                catch (const ::Ostrel::Exception&)
                {
                }
            }
            // Only NI and NA go on to look for a register without a port; other modes return with
            // at most the lock hint.
            if (mode != NI && mode != NA)
                return text;
            try
            {
                // The usual reason in a standalone node map: the register behind it has no port.
                if (const NodeImpl* reg = UnconnectedRegister())
                    text += "; no port is connected to the register '" + reg->Name() + "' behind it";
            }
            catch (const ::Ostrel::Exception&)
            {
            }
            return text;
        }

        void Node::NodeImpl::CheckReadable(const SourceLocation& where)
        {
            const EAccessMode mode = GetAccessMode();
            if (!IsReadable(mode))
                Fail(OSTREL_ERR_GENICAM_ACCESS, "is not readable" + AccessHint(mode), where);
        }

        void Node::NodeImpl::CheckWritable(const SourceLocation& where)
        {
            const EAccessMode mode = GetAccessMode();
            if (!IsWritable(mode))
                Fail(OSTREL_ERR_GENICAM_ACCESS, "is not writable" + AccessHint(mode), where);
        }

        // Passes for a write-only node as well as a readable one; any other mode fails with its
        // name in the message.
        void Node::NodeImpl::CheckBoundsAccess(const SourceLocation& where)
        {
            const EAccessMode mode = GetAccessMode();
            if (!IsReadable(mode) && !IsWritable(mode))
                Fail(OSTREL_ERR_GENICAM_ACCESS,
                    "is neither readable nor writable (access mode " + EAccessModeClass::ToString(mode).str() + ")", where);
        }

        int64_t Node::NodeImpl::ReadAsInt(bool ignoreCache)
        {
            if (IsFloatValued())
            {
                const double d = GetFloat(false, ignoreCache);
                // Rounded, not truncated: 2.5 reads as 3 and -2.5 as -3, as GenApi does.
                if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(d) + " does not fit a 64-bit integer", OSTREL_HERE);
                // NaN fails the range test above, as do values from 2^63 upward or below -2^63, so
                // only values that fit reach the rounding here.
                return RoundToInt(d);
            }
            if (m_kind == Kind::Boolean)
                return GetBool(false, ignoreCache) ? 1 : 0;
            return GetInt(false, ignoreCache);
        }

        // The conversion to double is exact only up to 2^53, so a larger integer written to a
        // float node may land on a nearby value.
        void Node::NodeImpl::WriteAsInt(int64_t value, bool verify)
        {
            if (IsFloatValued())
                SetFloat(static_cast<double>(value), verify);
            else if (m_kind == Kind::Boolean)
            {
                // Anything but 0 or 1 would read back as something else than was written.
                if (value != 0 && value != 1)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "value " + std::to_string(value) + " cannot be written to a Boolean node; use 0 or 1", OSTREL_HERE);
                // Only 0 or 1 reach this line, so value == 1 maps them to false and true.
                SetBool(value == 1, verify);
            }
            else
                SetInt(value, verify);
        }

        // Example: 2.5 gives 3, -2.5 gives -3, -DBL_MAX gives the 64-bit minimum and NaN gives 0.
        int64_t Node::NodeImpl::RoundToInt(double value)
        {
            if (std::isnan(value))
                return 0;
            if (value <= -9.2233720368547758e18)
                return std::numeric_limits<int64_t>::min();
            if (value >= 9.2233720368547758e18)
                return std::numeric_limits<int64_t>::max();
            return static_cast<int64_t>(std::llround(value));
        }

        // Non-float nodes go through ReadAsInt, so a boolean reads as 0.0 or 1.0 and an
        // enumeration as its integer value.
        double Node::NodeImpl::ReadAsFloat(bool ignoreCache)
        {
            if (IsFloatValued())
                return GetFloat(false, ignoreCache);
            return static_cast<double>(ReadAsInt(ignoreCache));
        }

        // A node operand is read at the time of the call and passes ignoreCache on; a float node
        // is rounded as ReadAsInt does. A constant operand returns i unchanged.
        int64_t Node::NodeImpl::EvalInt(const detail::Operand& op, bool ignoreCache)
        {
            if (op.node != nullptr)
                return op.node->ReadAsInt(ignoreCache);
            return op.i;
        }

        // The float counterpart: a node operand is read with ReadAsFloat, a constant returns d.
        double Node::NodeImpl::EvalFloat(const detail::Operand& op, bool ignoreCache)
        {
            if (op.node != nullptr)
                return op.node->ReadAsFloat(ignoreCache);
            return op.d;
        }

        void Node::NodeImpl::FailOutOfRange(int64_t value, int64_t lo, int64_t hi, const SourceLocation& where) const
        {
            Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                "value " + std::to_string(value) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi), where);
        }

        // Bounds are printed with six digits through FloatToText, so a bound may show rounded in
        // the message.
        void Node::NodeImpl::FailOutOfRange(double value, double lo, double hi, const SourceLocation& where) const
        {
            Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                "value " + detail::FloatToText(value, fnAutomatic, 6) + " is outside " + detail::FloatToText(lo, fnAutomatic, 6) + " to " +
                    detail::FloatToText(hi, fnAutomatic, 6),
                where);
        }

        // Fails with an invalid-argument error that quotes the text, so an empty or non-numeric
        // string never yields a value.
        int64_t Node::NodeImpl::IntegerFromText(const std::string& text, const SourceLocation& where) const
        {
            int64_t value;
            if (!detail::TextToInteger(text, value))
                Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' is not an integer", where);
            return value;
        }

        double Node::NodeImpl::FloatFromText(const std::string& text, const SourceLocation& where) const
        {
            double value;
            if (!detail::TextToFloat(text, value))
                Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' is not a number", where);
            return value;
        }

        // Example: no own representation and a source that is an IntReg with HexNumber gives
        // HexNumber; an enumeration or boolean source, or none, gives PureNumber.
        ERepresentation Node::NodeImpl::RepresentationFrom(ERepresentation own, NodeImpl* source)
        {
            if (own != _UndefinedRepresentation)
                return own;
            if (source != nullptr && source->GetKind() != Kind::Enumeration && source->GetKind() != Kind::Boolean)
                return source->GetRepresentation();
            return PureNumber;
        }

        // ---------------------------------------------------------------- defaults

        int64_t Node::NodeImpl::GetInt(bool, bool) { WrongKind("an integer", OSTREL_HERE); }
        // These defaults never return; a kind that has the value overrides them. Example: SetInt
        // on a Float node fails with "node 'X': is a Float node, not an integer".
        void Node::NodeImpl::SetInt(int64_t, bool) { WrongKind("an integer", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetIntMin() { WrongKind("an integer", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetIntMax() { WrongKind("an integer", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetIntInc() { WrongKind("an integer", OSTREL_HERE); }
        EIncMode Node::NodeImpl::GetIntIncMode() { WrongKind("an integer", OSTREL_HERE); }
        std::vector<int64_t> Node::NodeImpl::GetIntValidValues(bool) { WrongKind("an integer", OSTREL_HERE); }
        void Node::NodeImpl::ImposeIntMin(int64_t) { WrongKind("an integer", OSTREL_HERE); }
        void Node::NodeImpl::ImposeIntMax(int64_t) { WrongKind("an integer", OSTREL_HERE); }
        double Node::NodeImpl::GetFloat(bool, bool) { WrongKind("a float", OSTREL_HERE); }
        void Node::NodeImpl::SetFloat(double, bool) { WrongKind("a float", OSTREL_HERE); }
        double Node::NodeImpl::GetFloatMin() { WrongKind("a float", OSTREL_HERE); }
        double Node::NodeImpl::GetFloatMax() { WrongKind("a float", OSTREL_HERE); }
        bool Node::NodeImpl::HasFloatInc() { WrongKind("a float", OSTREL_HERE); }
        double Node::NodeImpl::GetFloatInc() { WrongKind("a float", OSTREL_HERE); }
        EIncMode Node::NodeImpl::GetFloatIncMode() { WrongKind("a float", OSTREL_HERE); }
        std::vector<double> Node::NodeImpl::GetFloatValidValues(bool) { WrongKind("a float", OSTREL_HERE); }
        EDisplayNotation Node::NodeImpl::GetDisplayNotation() const { WrongKind("a float", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetDisplayPrecision() const { WrongKind("a float", OSTREL_HERE); }
        void Node::NodeImpl::ImposeFloatMin(double) { WrongKind("a float", OSTREL_HERE); }
        void Node::NodeImpl::ImposeFloatMax(double) { WrongKind("a float", OSTREL_HERE); }
        // Representation and unit are asked of any numeric node, so the message says "a number"
        // rather than a specific kind.
        ERepresentation Node::NodeImpl::GetRepresentation() { WrongKind("a number", OSTREL_HERE); }
        std::string Node::NodeImpl::GetUnit() const { WrongKind("a number", OSTREL_HERE); }
        bool Node::NodeImpl::GetBool(bool, bool) { WrongKind("a boolean", OSTREL_HERE); }
        void Node::NodeImpl::SetBool(bool, bool) { WrongKind("a boolean", OSTREL_HERE); }
        std::string Node::NodeImpl::GetString(bool, bool) { WrongKind("a string", OSTREL_HERE); }
        void Node::NodeImpl::SetString(const std::string&, bool) { WrongKind("a string", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetMaxLength() { WrongKind("a string", OSTREL_HERE); }
        void Node::NodeImpl::Execute(bool) { WrongKind("a command", OSTREL_HERE); }
        bool Node::NodeImpl::IsDone(bool) { WrongKind("a command", OSTREL_HERE); }
        void Node::NodeImpl::GetSymbolics(std::vector<std::string>&) { WrongKind("an enumeration", OSTREL_HERE); }
        void Node::NodeImpl::GetEntries(std::vector<NodeImpl*>&) { WrongKind("an enumeration", OSTREL_HERE); }
        Node::NodeImpl* Node::NodeImpl::GetEntryByName(const char*) { WrongKind("an enumeration", OSTREL_HERE); }
        Node::NodeImpl* Node::NodeImpl::GetEntryByValue(int64_t) { WrongKind("an enumeration", OSTREL_HERE); }
        Node::NodeImpl* Node::NodeImpl::GetCurrentEntry(bool, bool) { WrongKind("an enumeration", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetEntryValue() { WrongKind("an enumeration entry", OSTREL_HERE); }
        std::string Node::NodeImpl::GetSymbolic() const { WrongKind("an enumeration entry", OSTREL_HERE); }
        double Node::NodeImpl::GetNumericValue() { WrongKind("an enumeration entry", OSTREL_HERE); }
        bool Node::NodeImpl::IsSelfClearing() { WrongKind("an enumeration entry", OSTREL_HERE); }
        void Node::NodeImpl::GetFeatures(std::vector<NodeImpl*>&) { WrongKind("a category", OSTREL_HERE); }
        void Node::NodeImpl::GetRegister(uint8_t*, int64_t, bool, bool) { WrongKind("a register", OSTREL_HERE); }
        void Node::NodeImpl::SetRegister(const uint8_t*, int64_t, bool) { WrongKind("a register", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetRegisterLength() { WrongKind("a register", OSTREL_HERE); }
        int64_t Node::NodeImpl::GetRegisterAddress() { WrongKind("a register", OSTREL_HERE); }
        void Node::NodeImpl::PortRead(void*, int64_t, int64_t) { WrongKind("a port", OSTREL_HERE); }
        void Node::NodeImpl::PortWrite(const void*, int64_t, int64_t) { WrongKind("a port", OSTREL_HERE); }

        // Reported as a logical error; example: a Category node gives "node 'X': a Category node
        // has no value to convert to text".
        std::string Node::NodeImpl::ToString(bool, bool)
        {
            Fail(OSTREL_ERR_GENICAM_LOGICAL, std::string("a ") + detail::KindName(m_kind) + " node has no value to convert to text", OSTREL_HERE);
        }

        // The same error for setting from text: only a kind with a value overrides this.
        void Node::NodeImpl::FromString(const std::string&, bool)
        {
            Fail(OSTREL_ERR_GENICAM_LOGICAL, std::string("a ") + detail::KindName(m_kind) + " node has no value to set from text", OSTREL_HERE);
        }
    } // namespace GenApi
} // namespace Ostrel
