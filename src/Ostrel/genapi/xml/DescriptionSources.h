#ifndef OSTREL_GENAPI_XML_DESCRIPTIONSOURCES_H
#define OSTREL_GENAPI_XML_DESCRIPTIONSOURCES_H

// Where a GenICam description comes from and what is done to it before it is loaded: files,
// text, zip archives in a file or in memory, one description injected into another, a node's
// subtree extracted, a description written back to a file. Every failure names its origin.

#include <cstddef>
#include <memory>
#include <string>

#include <pugixml.hpp>

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** Parses XML text; origin says where it came from in the error ("'file.xml'", "given as text"). */
            std::unique_ptr<pugi::xml_document> ParseDescription(const char* data, size_t size, const std::string& origin);
            /** The bytes of a file. */
            std::string ReadDescriptionFile(const std::string& path);
            /** The XML inside a zip file: its first entry ending in ".xml". */
            std::string UnzipDescriptionFile(const std::string& path);
            /** The XML inside zip data held in memory. */
            std::string UnzipDescriptionData(const void* data, size_t size);
            /** The RegisterDescription element of a parsed description; refuses any other root. */
            pugi::xml_node DescriptionRoot(pugi::xml_document& doc, const std::string& origin);
            /** The element of the node called name, looked for through groups. */
            pugi::xml_node FindNamed(pugi::xml_node parent, const char* name, int depth = 0);
            /** Adds the nodes of inject to target: a node of the same name replaces the target's. */
            void InjectDescription(pugi::xml_document& target, pugi::xml_document& inject);
            /** The description as indented XML text. */
            std::string SerializeDescription(const pugi::xml_document& doc);
            /** Writes the description to a file. */
            void SaveDescription(const pugi::xml_document& doc, const std::string& path);
            /** A description holding the node rootName and every node it refers to, transitively. */
            std::string ExtractSubtree(pugi::xml_document& doc, const std::string& rootName);
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
