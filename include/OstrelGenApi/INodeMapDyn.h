#ifndef OSTREL_GENAPI_INODEMAPDYN_H
#define OSTREL_GENAPI_INODEMAPDYN_H

#include <cstddef>
#include <cstdint>

#include "OstrelGenApi/INodeMap.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A node map whose content is loaded from GenICam XML descriptions. */
        class OSTREL_API INodeMapDyn : virtual public INodeMap
        {
          public:
            /** Removes every node; the node map is empty afterwards. */
            virtual void ClearAllNodes() = 0;

            /**
             * Loads a description from an XML file.
             *
             * @param FileName The file's path.
             */
            virtual void LoadXMLFromFile(const GenICam::gcstring& FileName) = 0;

            /**
             * Loads a description from an XML file and injects a second one into it (its
             * nodes are added, nodes of the same name replaced).
             *
             * @param TargetFileName The main description's path.
             * @param InjectFileName The injected description's path.
             */
            virtual void LoadXMLFromFileInject(const GenICam::gcstring& TargetFileName, const GenICam::gcstring& InjectFileName) = 0;

            /**
             * Loads a description from XML text.
             *
             * @param XMLData The XML text.
             */
            virtual void LoadXMLFromString(const GenICam::gcstring& XMLData) = 0;

            /**
             * Loads a description from XML text and injects a second one into it.
             *
             * @param TargetXMLData The main description.
             * @param InjectXMLData The injected description.
             */
            virtual void LoadXMLFromStringInject(const GenICam::gcstring& TargetXMLData, const GenICam::gcstring& InjectXMLData) = 0;

            /**
             * Checks a description and writes it to another file.
             *
             * @param XMLFileName        The description's path.
             * @param StyleSheetFileName An XSL style sheet to apply; must be empty (style
             *                           sheets are not supported).
             * @param OutputFileName     The path of the file to write.
             * @param XMLValidation      The checks to run (EXMLValidation flags).
             */
            virtual void PreprocessXMLFromFile(
                const GenICam::gcstring& XMLFileName,
                const GenICam::gcstring& StyleSheetFileName,
                const GenICam::gcstring& OutputFileName,
                const uint32_t XMLValidation = xvDefault) = 0;

            /**
             * Merges an injected description into a target description and writes the result.
             *
             * @param TargetFileName   The main description's path.
             * @param InjectedFileName The injected description's path.
             * @param OutputFileName   The path of the merged file to write.
             */
            virtual void MergeXMLFiles(
                const GenICam::gcstring& TargetFileName,
                const GenICam::gcstring& InjectedFileName,
                const GenICam::gcstring& OutputFileName) = 0;

            /**
             * Extracts a node and every node it depends on as a description of its own.
             *
             * @param XMLData             The main description.
             * @param InjectXMLData       A description injected into it (may be empty).
             * @param SubTreeRootNodeName The name of the node to extract.
             * @param ExtractedSubtree    Receives the extracted description.
             */
            virtual void ExtractIndependentSubtree(
                const GenICam::gcstring& XMLData,
                const GenICam::gcstring& InjectXMLData,
                const GenICam::gcstring& SubTreeRootNodeName,
                GenICam::gcstring& ExtractedSubtree) = 0;

            /**
             * Lists the schema versions the loader understands ("1.0", "1.1").
             *
             * @param SchemaVersions Receives the versions (appended).
             */
            virtual void GetSupportedSchemaVersions(GenICam::gcstring_vector& SchemaVersions) const = 0;

            /**
             * Loads a description from a zip file holding one XML file.
             *
             * @param ZipFileName The zip file's path.
             */
            virtual void LoadXMLFromZIPFile(const GenICam::gcstring& ZipFileName) = 0;

            /**
             * Loads a description from zip data in memory.
             *
             * @param zipData The zip data.
             * @param zipSize The number of bytes.
             */
            virtual void LoadXMLFromZIPData(const void* zipData, size_t zipSize) = 0;

            /**
             * Checks a zipped description and writes it as XML to another file.
             *
             * @param ZipFileName        The zip file's path.
             * @param StyleSheetFileName An XSL style sheet to apply; must be empty.
             * @param OutputFileName     The path of the file to write.
             * @param XMLValidation      The checks to run (EXMLValidation flags).
             */
            virtual void PreprocessXMLFromZIPFile(
                const GenICam::gcstring& ZipFileName,
                const GenICam::gcstring& StyleSheetFileName,
                const GenICam::gcstring& OutputFileName,
                const uint32_t XMLValidation = xvDefault) = 0;

          protected:
            ~INodeMapDyn() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
