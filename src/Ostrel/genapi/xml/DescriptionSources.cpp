/*
 * Turns the places a GenICam description can come from into XML text and parsed pugixml documents,
 * and edits those documents. Files are read as raw bytes, and zip archives on disk or in memory
 * are opened with libzip, which yields their first .xml entry; ParseDescription turns that text
 * into a document. DescriptionRoot and FindNamed locate the RegisterDescription root and named
 * nodes through nested Group elements, and InjectDescription and ExtractSubtree build on them.
 * Errors are raised with the origin in the message, and each archive opened here is discarded on
 * both the success and the failure paths.
 */
#include "genapi/xml/DescriptionSources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <zip.h>

#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // Descriptions larger than this are refused before they are unpacked.
                constexpr zip_uint64_t kMaxUnzippedSize = 256ULL * 1024 * 1024;

                // The XML file inside a zipped description: the first entry ending in ".xml".
                std::string Unzip(zip_t* archive, const std::string& origin)
                {
                    // Entries are tried in archive order and the match ignores case, so
                    // "Camera.XML" qualifies; entries whose stat or name cannot be read are
                    // skipped.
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
                        // The limit is checked against the size the stat declares, before the
                        // buffer is allocated, so a huge declared size costs no memory.
                        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxUnzippedSize)
                            Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the entry '" + name + "' of " + origin + " is too large or of unknown size", OSTREL_HERE);
                        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
                        if (file == nullptr)
                            Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                                "cannot open the entry '" + name + "' of " + origin + ": " + zip_strerror(archive), OSTREL_HERE);
                        std::string data(static_cast<size_t>(st.size), '\0');
                        // An empty entry is not read at all, so &data[0] is only taken when the
                        // string has room.
                        const zip_int64_t got = data.empty() ? 0 : zip_fread(file, &data[0], st.size);
                        zip_fclose(file);
                        // A short read counts as failure: an entry declared as 1000 bytes that
                        // yields 900 is refused.
                        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
                            Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot read the entry '" + name + "' of " + origin, OSTREL_HERE);
                        return data;
                    }
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, origin + " holds no .xml file", OSTREL_HERE);
                }

                // Turns a libzip error code, such as the one zip_open reports, into text for the
                // message.
                std::string ZipError(int code)
                {
                    zip_error_t error;
                    zip_error_init_with_code(&error, code);
                    std::string text = zip_error_strerror(&error);
                    zip_error_fini(&error);
                    return text;
                }
            } // namespace

            std::unique_ptr<pugi::xml_document> ParseDescription(const char* data, size_t size, const std::string& origin)
            {
                auto doc = std::make_unique<pugi::xml_document>();
                // encoding_auto lets pugixml detect the encoding from the bytes, for example from
                // a byte order mark; a failure reports pugixml's reason and the byte offset where
                // parsing stopped.
                pugi::xml_parse_result result = doc->load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
                if (!result)
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "cannot parse the GenICam description " + origin + ": " + result.description() + " at byte offset " +
                            std::to_string(result.offset),
                        OSTREL_HERE);
                return doc;
            }

            std::string ReadDescriptionFile(const std::string& path)
            {
                // Binary mode keeps the bytes exactly as stored; an empty file yields an empty
                // string, and it is up to the parser to refuse it.
                std::ifstream in(path, std::ios::binary);
                if (!in)
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot open the file '" + path + "'", OSTREL_HERE);
                std::ostringstream data;
                data << in.rdbuf();
                return data.str();
            }

            std::string UnzipDescriptionFile(const std::string& path)
            {
                int code = 0;
                zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
                if (archive == nullptr)
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot open the zip file '" + path + "': " + ZipError(code), OSTREL_HERE);
                // zip_discard closes the read-only archive without writing anything back, and it
                // runs on both the return path and the rethrow path.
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

            std::string UnzipDescriptionData(const void* data, size_t size)
            {
                if (data == nullptr || size == 0)
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "no zip data given (null pointer or zero size)", OSTREL_HERE);
                zip_error_t error;
                zip_error_init(&error);
                // The last argument, 0, tells libzip not to free data, which stays the caller's;
                // it is used only until this function returns.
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
                    // When opening fails the source is still ours to free; once the archive is
                    // open it owns the source, and zip_discard frees both.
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
                // A document with no element at all gives an empty root and an error that names
                // <>.
                pugi::xml_node root = doc.document_element();
                if (!root || std::strcmp(root.name(), "RegisterDescription") != 0)
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        origin + " is not a GenICam description: its root element is <" + std::string(root ? root.name() : "") +
                            ">, not <RegisterDescription>",
                        OSTREL_HERE);
                return root;
            }

            pugi::xml_node FindNamed(pugi::xml_node parent, const char* name, int depth)
            {
                // Groups nested deeper than 64 levels are not searched, which bounds the
                // recursion.
                if (depth > 64)
                    return pugi::xml_node();
                for (pugi::xml_node el : parent.children())
                {
                    // A Group is searched inside rather than matched by its own name, so a node is
                    // found wherever grouping puts it; the first match in document order wins.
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
            void InjectDescription(pugi::xml_document& target, pugi::xml_document& inject)
            {
                pugi::xml_node root = DescriptionRoot(target, "the target description");
                pugi::xml_node injectRoot = DescriptionRoot(inject, "the injected description");
                for (pugi::xml_node el : injectRoot.children())
                {
                    if (el.type() != pugi::node_element)
                        continue;
                    const char* name = el.attribute("Name").value();
                    // An element with no Name, or with a name the target lacks, is appended at the
                    // end of the root, not inside any group.
                    if (*name != '\0')
                        if (pugi::xml_node existing = FindNamed(root, name))
                        {
                            // Inserting the copy beside the old element before removing the old
                            // one keeps the node in its place, inside the same Group if it had
                            // one.
                            existing.parent().insert_copy_after(el, existing);
                            existing.parent().remove_child(existing);
                            continue;
                        }
                    root.append_copy(el);
                }
            }

            std::string SerializeDescription(const pugi::xml_document& doc)
            {
                std::ostringstream out;
                // The output uses two-space indentation and UTF-8, whatever the encoding of the
                // parsed input was.
                doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
                return out.str();
            }

            void SaveDescription(const pugi::xml_document& doc, const std::string& path)
            {
                // pugixml reports only success or failure here, so the message can name just the
                // path.
                if (!doc.save_file(path.c_str(), "  "))
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "cannot write the file '" + path + "'", OSTREL_HERE);
            }

            std::string ExtractSubtree(pugi::xml_document& doc, const std::string& rootName)
            {
                pugi::xml_node root = DescriptionRoot(doc, "the XML");
                // Only the requested root must exist; names it refers to that the description
                // lacks are skipped below.
                if (!FindNamed(root, rootName.c_str()))
                    Raise(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "the description has no node '" + rootName + "' to extract", OSTREL_HERE);
                // Collect the node and, transitively, every node its elements name.
                std::vector<std::string> names{rootName};
                std::vector<pugi::xml_node> picked;
                // names is both the worklist and the record of what is already queued, so a node
                // referred to twice is picked once and reference cycles come to an end.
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
                        // Every child element is pushed, so references nested inside inner
                        // elements are found too.
                        for (pugi::xml_node c : cur.children())
                        {
                            if (c.type() != pugi::node_element)
                                continue;
                            stack.push_back(c);
                            // A reference element's tag is a lowercase p followed by a capital,
                            // such as pValue or pPort, and its text names another node. Example:
                            // Width holding <pValue>WidthReg</pValue> queues WidthReg, whose
                            // <pPort>Device</pPort> then queues Device.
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
                // The output keeps the root's attributes but none of its Groups: each picked node
                // is copied straight under the new root, in the order it was found.
                for (pugi::xml_attribute a : root.attributes())
                    outRoot.append_attribute(a.name()) = a.value();
                for (pugi::xml_node el : picked)
                    outRoot.append_copy(el);
                return SerializeDescription(out);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
