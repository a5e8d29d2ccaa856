#ifndef OSTREL_GENAPI_XML_NODELOADER_H
#define OSTREL_GENAPI_XML_NODELOADER_H

// The loader turns a parsed GenICam description into the nodes of a node map: it creates every
// node first, then lets each read its own elements, resolving references by name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "genapi/nodes/NodeImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            class NodeMapImpl;

            /** Parses GenICam XML into nodes of a node map. */
            class NodeLoader
            {
              public:
                NodeLoader(NodeMapImpl& map, std::vector<std::shared_ptr<Node::NodeImpl>>& nodes) : m_map(map), m_nodes(nodes) {}

                /** Creates the nodes of a description (first pass) and configures them (second pass). */
                void Load(pugi::xml_node root);

                /** The node an element names; throws naming both nodes when it does not exist. */
                Node::NodeImpl* Ref(const Node::NodeImpl& from, pugi::xml_node element);
                /** Reads an element holding an integer. */
                int64_t Int(const Node::NodeImpl& from, pugi::xml_node element);
                /** Reads an element holding a floating-point number. */
                double Float(const Node::NodeImpl& from, pugi::xml_node element);
                /**
                 * Reads an element holding Yes or No. An empty element stands for the schema's
                 * default, whenEmpty: one odd element must not make a device's description unusable.
                 */
                bool YesNo(const Node::NodeImpl& from, pugi::xml_node element, bool whenEmpty);
                /** The node an element names, linked as a reading child of from. */
                Node::NodeImpl* ReadRef(Node::NodeImpl& from, pugi::xml_node element);
                /**
                 * Reads the operand of an element called name (a constant, read as a float or an
                 * integer) or "p" + name (a node, linked as a reading child: pMin for Min ...).
                 * False, with out unchanged, for any other element.
                 */
                bool ReadOperand(Node::NodeImpl& from, pugi::xml_node element, const char* name, bool floatValued, Operand& out);
                /** Links a reading child. */
                void Reads(Node::NodeImpl& from, Node::NodeImpl* child);
                /** Links a writing child. */
                void Writes(Node::NodeImpl& from, Node::NodeImpl* child);
                NodeMapImpl& Map() { return m_map; }
                /** Configures a node written inside another node's element (an address formula). */
                void Embed(Node::NodeImpl& node, pugi::xml_node element);

              private:
                void CreateNodes(pugi::xml_node parent, int depth = 0);
                void CreateEmbedded(pugi::xml_node element);
                void Create(pugi::xml_node element, Kind kind, pugi::xml_node outer, const std::string& givenName = std::string());
              public:
                /** The node name of a named IntSwissKnife written inside a register element. */
                static std::string EmbeddedName(pugi::xml_node element, pugi::xml_node formula);

              private:
                NodeMapImpl& m_map;
                std::vector<std::shared_ptr<Node::NodeImpl>>& m_nodes;
                std::unordered_map<std::string_view, Node::NodeImpl*> m_created;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
