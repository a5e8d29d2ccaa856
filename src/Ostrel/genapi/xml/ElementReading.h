#ifndef OSTREL_GENAPI_ENGINE_ELEMENTREADING_H
#define OSTREL_GENAPI_ENGINE_ELEMENTREADING_H

// Reading the elements of a node's description that several node kinds have in common.

#include <cstdint>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "OstrelGenApi/EnumClasses.h"
#include "genapi/nodes/NodeImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            class NodeLoader;

            /** True when the element's tag is the given one. */
            inline bool Is(pugi::xml_node el, const char* tag)
            {
                return std::strcmp(el.name(), tag) == 0;
            }

            /** True when the element holds nothing but white space. */
            inline bool IsEmptyElement(pugi::xml_node el)
            {
                for (const char* c = el.child_value(); *c != '\0'; ++c)
                    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                        return false;
                return true;
            }

            /**
             * Reads an element whose text names a value of an enumeration ("Signed",
             * "BigEndian" ...) through its EnumClass; an unknown text fails naming what the
             * element holds ("sign", "byte order" ...). An empty element leaves out as it is,
             * the schema's default: one odd element must not make a description unusable.
             */
            template <class EnumClass, class E>
            void ReadEnumText(const Node::NodeImpl& node, pugi::xml_node el, E& out, const char* what, const SourceLocation& where)
            {
                if (IsEmptyElement(el))
                    return;
                if (!EnumClass::FromString(GenICam::gcstring(el.child_value()), &out))
                    node.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, std::string("unknown ") + what + " '" + el.child_value() + "'", where);
            }

            /** Reads Representation or Unit, elements of every number kind; false for any other element. */
            bool ReadNumberFormat(const Node::NodeImpl& node, pugi::xml_node el, ERepresentation& representation, std::string& unit,
                const SourceLocation& where);

            /** Reads DisplayNotation or DisplayPrecision, elements of the float kinds; false for any other element. */
            bool ReadFloatDisplay(NodeLoader& loader, const Node::NodeImpl& node, pugi::xml_node el, EDisplayNotation& notation,
                int64_t& precision, const SourceLocation& where);
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
