/*
 * Reads the description elements that node kinds share. Configure reads a node's outer element,
 * when there is one, and then its own element, handles the base node's elements itself and hands
 * every other tag to ConfigureElement. ReadNumberFormat and ReadFloatDisplay return whether they
 * consumed an element, so a caller can chain them and fall back to its own tags when they return
 * false.
 */
#include "genapi/xml/ElementReading.h"

#include <cstring>
#include <string>

#include "genapi/xml/NodeLoader.h"

// The elements that every node kind, or several of them, read alike: those of the base node
// (availability, locks, selection, visibility, aliases ...), number formats and float display.

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            bool ReadNumberFormat(const NodeImpl& node, pugi::xml_node el, ERepresentation& representation, std::string& unit,
                const SourceLocation& where)
            {
                // True means the element was consumed, even when an empty Representation left the
                // value unchanged.
                if (Is(el, "Representation"))
                    ReadEnumText<ERepresentationClass>(node, el, representation, "representation", where);
                else if (Is(el, "Unit"))
                    unit = el.child_value();
                else
                    return false;
                return true;
            }

            bool ReadFloatDisplay(NodeLoader& loader, const NodeImpl& node, pugi::xml_node el, EDisplayNotation& notation,
                int64_t& precision, const SourceLocation& where)
            {
                if (Is(el, "DisplayNotation"))
                    ReadEnumText<EDisplayNotationClass>(node, el, notation, "display notation", where);
                else if (Is(el, "DisplayPrecision"))
                    precision = loader.Int(node, el);
                else
                    return false;
                return true;
            }
        } // namespace detail

        void Node::NodeImpl::Configure(detail::NodeLoader& loader)
        {
            pugi::xml_node own = m_xml;
            const char* ns = own.attribute("NameSpace").value();
            // Any value other than Standard, including an absent attribute, makes the node Custom.
            m_nameSpace = std::strcmp(ns, "Standard") == 0 ? Standard : Custom;
            // The outer element is read first, so a single-valued element in the node's own
            // element overwrites the outer one, while list elements from both accumulate.
            for (pugi::xml_node source : {m_xmlOuter, own})
            {
                if (!source)
                    continue;
                for (pugi::xml_node el : source.children())
                {
                    if (el.type() != pugi::node_element)
                        continue;
                    const char* tag = el.name();
                    // Tags not matched below go to ConfigureElement one by one, in document order;
                    // StructEntry and Extension are skipped and never passed on.
                    if (std::strcmp(tag, "pIsImplemented") == 0)
                        m_pIsImplemented = loader.ReadRef(*this, el);
                    else if (std::strcmp(tag, "pIsAvailable") == 0)
                        m_pIsAvailable = loader.ReadRef(*this, el);
                    else if (std::strcmp(tag, "pIsLocked") == 0)
                    {
                        // Each pIsLocked is also added to m_lockNodes, so with several of them the
                        // last one becomes m_pIsLocked while all of them are kept.
                        m_pIsLocked = loader.ReadRef(*this, el);
                        m_lockNodes.push_back(m_pIsLocked);
                    }
                    else if (std::strcmp(tag, "pInvalidator") == 0)
                    {
                        NodeImpl* inv = loader.Ref(*this, el);
                        m_invalidators.push_back(inv);
                        // Links both ways: this node records its invalidator, and the invalidator
                        // lists this node among those it invalidates.
                        inv->m_invalidates.push_back(this);
                    }
                    else if (std::strcmp(tag, "pSelected") == 0)
                    {
                        NodeImpl* sel = loader.Ref(*this, el);
                        m_selected.push_back(sel);
                        // The selector learns of this node through AddSelecting, so the relation
                        // is recorded on both sides.
                        sel->AddSelecting(this);
                    }
                    else if (std::strcmp(tag, "Visibility") == 0)
                        detail::ReadEnumText<EVisibilityClass>(*this, el, m_visibility, "visibility", OSTREL_HERE);
                    else if (std::strcmp(tag, "ImposedAccessMode") == 0)
                        detail::ReadEnumText<EAccessModeClass>(*this, el, m_xmlImposedAccess, "access mode", OSTREL_HERE);
                    else if (std::strcmp(tag, "Streamable") == 0)
                        m_streamable = loader.YesNo(*this, el, false);
                    else if (std::strcmp(tag, "IsDeprecated") == 0)
                        m_deprecated = loader.YesNo(*this, el, false);
                    else if (std::strcmp(tag, "PollingTime") == 0)
                        m_pollingTime = loader.Int(*this, el);
                    else if (std::strcmp(tag, "pAlias") == 0)
                        m_pAlias = loader.Ref(*this, el);
                    else if (std::strcmp(tag, "pCastAlias") == 0)
                        m_pCastAlias = loader.Ref(*this, el);
                    else if (std::strcmp(tag, "StructEntry") == 0 || std::strcmp(tag, "Extension") == 0)
                        continue;
                    else
                        ConfigureElement(loader, el);
                }
            }
        }

        const Node::NodeImpl* Node::NodeImpl::UnconnectedRegister() const
        {
            // The base node reports no unconnected register.
            return nullptr;
        }
    } // namespace GenApi
} // namespace Ostrel
