/*
 * Builds the nodes of a node map from a parsed GenICam description in two passes. CreateNodes
 * walks the XML, descending through Group elements, and creates one node per recognised element;
 * enumeration entries, struct entries and named embedded IntSwissKnife formulas also become nodes.
 * A definition whose name is already indexed takes over the earlier node's slot in m_nodes. Load
 * then calls Configure on each node it appended, and Finish on each only after all are configured.
 * During Configure, nodes use the parsing helpers to read element text and resolve names, and use
 * Reads and Writes to link children, which also registers the parent.
 */
#include "genapi/xml/NodeLoader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "genapi/xml/ElementReading.h"
#include "genapi/nodes/EnumerationNodes.h"
#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // Consulted by CreateNodes only after Group and every known node kind have been
                // tried, so an Extension element is skipped instead of being rejected as an
                // unknown kind.
                bool IsIgnoredTopLevel(const char* tag)
                {
                    // Elements of the description that are not nodes, or vendor extensions.
                    static const char* const kIgnored[] = {"Extension", "Group"};
                    for (const char* t : kIgnored)
                        if (std::strcmp(tag, t) == 0)
                            return true;
                    return false;
                }

                // Skips leading whitespace only; callers deal with trailing whitespace themselves,
                // either by trimming after the parsed end or by shortening the length.
                const char* Trimmed(const char* text)
                {
                    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
                        ++text;
                    return text;
                }
            } // namespace

            // ------------------------------------------------------------ parsing helpers

            int64_t NodeLoader::Int(const NodeImpl& from, pugi::xml_node element)
            {
                const char* text = Trimmed(element.child_value());
                char* end = nullptr;
                // Cleared so that the ERANGE tests below see only this parse.
                errno = 0;
                int64_t value;
                bool negative = false;
                const char* digits = text;
                if (*digits == '-' || *digits == '+')
                {
                    negative = *digits == '-';
                    ++digits;
                }
                // The sign is removed before the hex prefix is checked, so "-0x10" parses "10" in
                // base 16 to 16 and is then negated to -16.
                if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
                {
                    const unsigned long long u = std::strtoull(digits + 2, &end, 16);
                    value = static_cast<int64_t>(u);
                    if (negative)
                        value = -value;
                    // Covers "0x" with no hex digits: pointing end back at text makes the check
                    // below report the element instead of accepting zero.
                    if (end == digits + 2)
                        end = const_cast<char*>(text);
                }
                else
                {
                    value = std::strtoll(text, &end, 10);
                    // For example, "18446744073709551615" overflows strtoll, reparses as
                    // UINT64_MAX and is stored as -1. A value that overflows strtoull as well
                    // leaves ERANGE set and fails below.
                    if (errno == ERANGE)
                    {
                        // Unsigned 64-bit constants beyond INT64_MAX keep their bit pattern.
                        errno = 0;
                        value = static_cast<int64_t>(std::strtoull(text, &end, 10));
                    }
                }
                const char* rest = end ? Trimmed(end) : text;
                // Rejects text with no number, trailing non-space text such as "12abc", and values
                // out of range. Trailing whitespace such as "12\n" is accepted.
                if (end == text || *rest != '\0' || errno == ERANGE)
                    from.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        std::string("element <") + element.name() + "> holds '" + element.child_value() + "', which is not an integer",
                        OSTREL_HERE);
                return value;
            }

            double NodeLoader::Float(const NodeImpl& from, pugi::xml_node element)
            {
                const char* text = Trimmed(element.child_value());
                char* end = nullptr;
                const double value = std::strtod(text, &end);
                // strtod applies its usual syntax, so " 1.5 " is accepted and "1.5x" is rejected.
                if (end == text || *Trimmed(end) != '\0')
                    from.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        std::string("element <") + element.name() + "> holds '" + element.child_value() + "', which is not a number",
                        OSTREL_HERE);
                return value;
            }

            bool NodeLoader::YesNo(const NodeImpl& from, pugi::xml_node element, bool whenEmpty)
            {
                const char* text = Trimmed(element.child_value());
                if (*text == '\0')
                    return whenEmpty;
                // Compared as a prefix after leading whitespace, so "Yes\n" or "No " still matches
                // without trimming the end.
                if (std::strncmp(text, "Yes", 3) == 0)
                    return true;
                if (std::strncmp(text, "No", 2) == 0)
                    return false;
                from.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                    std::string("element <") + element.name() + "> holds '" + element.child_value() + "'; expected Yes or No",
                    OSTREL_HERE);
            }

            NodeImpl* NodeLoader::Ref(const NodeImpl& from, pugi::xml_node element)
            {
                const char* text = Trimmed(element.child_value());
                size_t len = std::strlen(text);
                // Trailing whitespace is cut because the lookup is exact: "Gain\n" must find the
                // node named "Gain".
                while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\n' || text[len - 1] == '\r' || text[len - 1] == '\t'))
                    --len;
                NodeImpl* node = m_map.FindImpl(std::string_view(text, len));
                if (node == nullptr)
                    from.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        std::string("element <") + element.name() + "> refers to node '" + std::string(text, len) +
                            "', which the description does not define",
                        OSTREL_HERE);
                return node;
            }

            NodeImpl* NodeLoader::ReadRef(NodeImpl& from, pugi::xml_node element)
            {
                NodeImpl* node = Ref(from, element);
                Reads(from, node);
                return node;
            }

            bool NodeLoader::ReadOperand(NodeImpl& from, pugi::xml_node element, const char* name, bool floatValued, Operand& out)
            {
                const char* tag = element.name();
                // With name "Min", a tag of "pMin" makes a node reference and a tag of "Min" makes
                // a constant.
                const bool isReference = tag[0] == 'p' && std::strcmp(tag + 1, name) == 0;
                if (!isReference && std::strcmp(tag, name) != 0)
                    return false;
                Operand op;
                op.present = true;
                if (isReference)
                    op.node = ReadRef(from, element);
                else if (floatValued)
                {
                    // Both fields are filled so the operand works as either type: 2.7 gives i = 2
                    // by truncation.
                    op.d = Float(from, element);
                    op.i = static_cast<int64_t>(op.d);
                }
                else
                {
                    op.i = Int(from, element);
                    op.d = static_cast<double>(op.i);
                }
                // out is written only on a match, so a caller can try several names against one
                // element.
                out = op;
                return true;
            }

            namespace
            {
                // Null children are ignored, and a child already in the list is neither added
                // twice nor given from as a parent again; the check is a linear scan.
                void Link(std::vector<NodeImpl*>& children, NodeImpl& from, NodeImpl* child)
                {
                    if (child == nullptr)
                        return;
                    for (NodeImpl* c : children)
                        if (c == child)
                            return;
                    children.push_back(child);
                    child->AddParent(&from);
                }
            } // namespace

            void NodeLoader::Reads(NodeImpl& from, NodeImpl* child)
            {
                Link(from.m_readChildren, from, child);
            }

            void NodeLoader::Writes(NodeImpl& from, NodeImpl* child)
            {
                Link(from.m_writeChildren, from, child);
            }

            // ------------------------------------------------------------ loading

            void NodeLoader::Create(pugi::xml_node element, Kind kind, pugi::xml_node outer, const std::string& givenName)
            {
                const char* name = element.attribute("Name").value();
                // Any element that becomes a node must carry a Name, and the error names the
                // element's tag instead.
                if (*name == '\0')
                    ThrowForNode(std::string("(unnamed ") + element.name() + ")", OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "the element has no Name attribute", OSTREL_HERE);
                // givenName is set only for embedded formulas, whose node name depends on the
                // enclosing register (EmbeddedName).
                std::string nodeName = givenName.empty() ? std::string(name) : givenName;
                if (kind == Kind::EnumEntry)
                    nodeName = std::string("EnumEntry_") + outer.attribute("Name").value() + "_" + name;
                std::shared_ptr<NodeImpl> impl = CreateNodeImpl(m_map, nodeName, kind);
                // Only struct entries receive their enclosing StructReg element as the second
                // argument; every other kind receives an empty node.
                impl->SetXml(element, kind == Kind::StructEntry ? outer : pugi::xml_node());
                if (kind == Kind::EnumEntry)
                    static_cast<EnumEntryImpl*>(impl.get())->SetSymbolic(name);
                // IndexByName returns the node that previously held this name, if any. The new
                // node takes that node's slot in m_nodes, so order is kept, and the old node is
                // detached.
                if (NodeImpl* replaced = m_map.IndexByName(impl.get()))
                {
                    // A later definition of the same name replaces the earlier one, which is
                    // how injected descriptions override nodes of the target.
                    for (auto& existing : m_nodes)
                        if (existing.get() == replaced)
                        {
                            existing->Detach();
                            existing = impl;
                            break;
                        }
                }
                else
                    m_nodes.push_back(impl);
                // Entries are created after their enumeration, which is therefore indexed before
                // them.
                if (kind == Kind::Enumeration)
                {
                    for (pugi::xml_node entry : element.children("EnumEntry"))
                        Create(entry, Kind::EnumEntry, element);
                }
                CreateEmbedded(element);
            }

            std::string NodeLoader::EmbeddedName(pugi::xml_node element, pugi::xml_node formula)
            {
                // An address formula written inside a register is a node of its own when it
                // has a name; inside a named register the name is qualified by the register's,
                // as the reference GenApi does.
                const char* owner = element.attribute("Name").value();
                // For example, formula "Addr" inside register "Foo" becomes "_Foo_Addr", while
                // inside a StructReg or an unnamed register it stays "Addr".
                if (std::strcmp(element.name(), "StructReg") == 0 || *owner == '\0')
                    return formula.attribute("Name").value();
                return std::string("_") + owner + "_" + formula.attribute("Name").value();
            }

            void NodeLoader::CreateEmbedded(pugi::xml_node element)
            {
                // Unnamed formulas are not created as nodes here.
                for (pugi::xml_node sk : element.children("IntSwissKnife"))
                    if (*sk.attribute("Name").value() != '\0')
                        Create(sk, Kind::IntSwissKnife, pugi::xml_node(), EmbeddedName(element, sk));
            }

            void NodeLoader::CreateNodes(pugi::xml_node parent, int depth)
            {
                // Groups only label nodes; a description nesting them this deep is broken, and
                // refusing it keeps the stack safe.
                if (depth > 64)
                    ThrowForNode(parent.attribute("Comment").value(), OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "groups are nested more than 64 levels deep", OSTREL_HERE);
                for (pugi::xml_node element : parent.children())
                {
                    // Comments, text and processing instructions between elements are skipped.
                    if (element.type() != pugi::node_element)
                        continue;
                    const char* tag = element.name();
                    if (std::strcmp(tag, "Group") == 0)
                    {
                        CreateNodes(element, depth + 1);
                        continue;
                    }
                    // The StructReg element itself is not turned into a node; its named formulas
                    // and each StructEntry are.
                    if (std::strcmp(tag, "StructReg") == 0)
                    {
                        CreateEmbedded(element);
                        for (pugi::xml_node entry : element.children("StructEntry"))
                            Create(entry, Kind::StructEntry, element);
                        continue;
                    }
                    Kind kind;
                    if (TopLevelKind(tag, kind))
                    {
                        Create(element, kind, pugi::xml_node());
                        continue;
                    }
                    if (IsIgnoredTopLevel(tag))
                        continue;
                    const char* name = element.attribute("Name").value();
                    // An unrecognised tag fails the whole load instead of being skipped.
                    ThrowForNode(*name ? name : std::string("(unnamed)"), OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        std::string("unknown node kind <") + tag + ">; the description is not valid GenICam XML (schema 1.0 or 1.1)",
                        OSTREL_HERE);
                }
            }

            void NodeLoader::Embed(NodeImpl& node, pugi::xml_node element)
            {
                // Runs the same Configure-then-Finish sequence as Load, but immediately and for
                // this one node, after pointing it at the given element.
                node.SetXml(element);
                node.Configure(*this);
                node.Finish();
            }

            void NodeLoader::Load(pugi::xml_node root)
            {
                // Only slots from first onward, the ones this call appends, go through the passes
                // below, so a later Load does not configure earlier nodes again.
                const size_t first = m_nodes.size();
                CreateNodes(root);
                // Every node must exist before any Configure runs, because Configure resolves
                // names through Ref, which fails on a name not yet created.
                for (size_t i = first; i < m_nodes.size(); ++i)
                    m_nodes[i]->Configure(*this);
                // Finish runs only after every new node is configured, so it sees the links made
                // by all Configure calls, including parents added by other nodes.
                for (size_t i = first; i < m_nodes.size(); ++i)
                    m_nodes[i]->Finish();
            }
        } // namespace detail

    } // namespace GenApi
} // namespace Ostrel
