// Reading point clouds from PLY files of any of the three encodings. The file is outside
// input: every count and size it declares is checked against the bytes it really holds before
// anything is allocated or read, so that a cut or forged file gives a clear error.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "utility/PointCloudData.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        namespace
        {
            // A header is a few hundred bytes; one that does not end within this is no header.
            constexpr size_t kMaxHeaderBytes = 1 << 20;

            // Set from the header's format line. Ascii is only the default, because ReadHeader
            // refuses a header that has no format line.
            enum class Encoding
            {
                Ascii,
                LittleEndian,
                BigEndian
            };

            // The PLY scalar types. Each has two accepted header spellings, for example "uchar"
            // and "uint8" both give U8. SizeOf gives each type's width in a binary body.
            enum class Scalar
            {
                I8,
                U8,
                I16,
                U16,
                I32,
                U32,
                F32,
                F64
            };

            // One property line of an element. For a list, type is the item type and countType is
            // the type of the length that precedes the items in each record. countType is read
            // only when list is set, and ReadHeader allows only integer count types there.
            struct Property
            {
                std::string name;
                Scalar type = Scalar::F32;
                bool list = false;
                Scalar countType = Scalar::U8;
            };

            // count is the number of records the header declares, and it is not relied on until
            // CheckCount compares it with the bytes left. properties keep header order, which is
            // also the order of the values inside each record.
            struct Element
            {
                std::string name;
                uint64_t count = 0;
                std::vector<Property> properties;
            };

            // bodyStart is the offset just past the end_header line's newline, where the records
            // of the first declared element begin.
            struct Header
            {
                Encoding encoding = Encoding::Ascii;
                std::vector<Element> elements;
                size_t bodyStart = 0;
            };

            // Holds the whole file in memory with one cursor, m_pos, which ReadHeader advances
            // first and the record readers advance after it. Points sets the order: the header,
            // then each element in turn until the vertices are read.
            class PlyFile
            {
              public:
                PlyFile(const std::string& filename, std::string bytes) : m_name(filename), m_bytes(std::move(bytes)) {}

                // Elements are stored one after another, so every element declared before the
                // vertices must be read through to find where the vertex records start. Elements
                // after the vertices are never looked at. m_encoding must be set before
                // SkipElement or ReadVertices runs, because CheckCount, Read and ListLength all
                // consult it.
                std::vector<Stereo3DPoint> Points()
                {
                    const Header header = ReadHeader();
                    m_encoding = header.encoding;
                    m_pos = header.bodyStart;
                    for (const Element& element : header.elements)
                    {
                        if (element.name == "vertex")
                            return ReadVertices(element);
                        SkipElement(element);
                    }
                    return {}; // not reached: the header has a vertex element
                }

              private:
                // Raises and does not return, so a caller can treat every line after a Bad call as
                // reached only on input that passed the check.
                [[noreturn]] void Bad(const std::string& why) const
                {
                    Raise(OSTREL_ERR_STEREO_INVALID_PLY_FILE,
                          "\"" + m_name + "\" is no PLY point cloud that can be read: " + why, OSTREL_HERE);
                }

                // Maps both the short and the sized type names to a Scalar. On an unknown word it
                // returns false and leaves type unchanged.
                static bool ScalarOf(const std::string& word, Scalar& type)
                {
                    static const struct
                    {
                        const char* name;
                        Scalar type;
                    } names[] = {{"char", Scalar::I8},    {"int8", Scalar::I8},     {"uchar", Scalar::U8},
                                 {"uint8", Scalar::U8},   {"short", Scalar::I16},   {"int16", Scalar::I16},
                                 {"ushort", Scalar::U16}, {"uint16", Scalar::U16},  {"int", Scalar::I32},
                                 {"int32", Scalar::I32},  {"uint", Scalar::U32},    {"uint32", Scalar::U32},
                                 {"float", Scalar::F32},  {"float32", Scalar::F32}, {"double", Scalar::F64},
                                 {"float64", Scalar::F64}};
                    for (const auto& n : names)
                        if (word == n.name)
                        {
                            type = n.type;
                            return true;
                        }
                    return false;
                }

                static size_t SizeOf(Scalar type)
                {
                    // The default case covers F64, the only 8-byte type.
                    switch (type)
                    {
                    case Scalar::I8:
                    case Scalar::U8:
                        return 1;
                    case Scalar::I16:
                    case Scalar::U16:
                        return 2;
                    case Scalar::I32:
                    case Scalar::U32:
                    case Scalar::F32:
                        return 4;
                    default:
                        return 8;
                    }
                }

                static bool IsFloat(Scalar type)
                {
                    return type == Scalar::F32 || type == Scalar::F64;
                }

                // Takes the text from m_pos up to the next newline and moves m_pos past that
                // newline. A trailing carriage return is dropped, so CRLF headers parse the same
                // as LF headers. It fails when no newline follows, or when the newline lies at or
                // beyond kMaxHeaderBytes from the start of the file, which bounds the length of a
                // header.
                bool NextHeaderLine(std::string& line)
                {
                    const size_t end = m_bytes.find('\n', m_pos);
                    if (end == std::string::npos || end >= kMaxHeaderBytes)
                        return false;
                    line.assign(m_bytes, m_pos, end - m_pos);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    m_pos = end + 1;
                    return true;
                }

                // Blank, comment and obj_info lines are skipped, and any other unknown keyword is
                // refused rather than ignored. After end_header it requires a format line, a
                // vertex element, and non-list x, y and z on that element, so the body readers can
                // rely on all of them.
                Header ReadHeader()
                {
                    Header header;
                    std::string line;
                    m_pos = 0;
                    if (!NextHeaderLine(line) || line != "ply")
                        Bad("it does not begin with the line \"ply\".");
                    bool haveFormat = false;
                    for (;;)
                    {
                        if (!NextHeaderLine(line))
                            Bad("its header has no \"end_header\" line.");
                        std::istringstream words(line);
                        std::string keyword;
                        // Only the first word decides what kind of line this is; each branch reads
                        // the rest of its words from the same stream.
                        words >> keyword;
                        if (keyword.empty() || keyword == "comment" || keyword == "obj_info")
                            continue;
                        if (keyword == "end_header")
                            break;
                        if (keyword == "format")
                        {
                            std::string encoding, version;
                            // A missing word leaves an empty string, which fails the checks below
                            // and is quoted as empty in the error.
                            words >> encoding >> version;
                            if (encoding == "ascii")
                                header.encoding = Encoding::Ascii;
                            else if (encoding == "binary_little_endian")
                                header.encoding = Encoding::LittleEndian;
                            else if (encoding == "binary_big_endian")
                                header.encoding = Encoding::BigEndian;
                            else
                                Bad("unknown format \"" + encoding + "\".");
                            if (version != "1.0")
                                Bad("unknown format version \"" + version + "\" (1.0 is known).");
                            haveFormat = true;
                        }
                        else if (keyword == "element")
                        {
                            Element element;
                            std::string count;
                            words >> element.name >> count;
                            // strtoull reports overflow only through errno, so errno is cleared
                            // before the call.
                            errno = 0;
                            char* end = nullptr;
                            element.count = std::strtoull(count.c_str(), &end, 10);
                            // strtoull accepts a leading minus and wraps the result modulo 2^64,
                            // so "-1" would become a huge count; the explicit minus check refuses
                            // it. The *end test refuses trailing characters, as in "12abc".
                            if (element.name.empty() || count.empty() || *end != '\0' || count[0] == '-' || errno != 0)
                                Bad("the header line \"" + line + "\" declares no element with a count.");
                            // A repeated element name is kept as a separate element; only the
                            // first element named vertex is ever read as vertices.
                            header.elements.push_back(element);
                        }
                        else if (keyword == "property")
                        {
                            // Properties attach to the most recent element line, so a property
                            // before any element line has no owner.
                            if (header.elements.empty())
                                Bad("the property \"" + line + "\" belongs to no element.");
                            Property property;
                            std::string type;
                            words >> type;
                            if (type == "list")
                            {
                                std::string countType, itemType;
                                words >> countType >> itemType;
                                property.list = true;
                                // Float count types are refused, so a list length is always read
                                // as an integer type.
                                if (!ScalarOf(countType, property.countType) || IsFloat(property.countType) ||
                                    !ScalarOf(itemType, property.type))
                                    Bad("the property \"" + line + "\" has an unknown type.");
                            }
                            else if (!ScalarOf(type, property.type))
                                Bad("the property \"" + line + "\" has an unknown type.");
                            // The name is the last word. For "property list uchar int
                            // vertex_indices" it is vertex_indices.
                            words >> property.name;
                            if (property.name.empty())
                                Bad("the property \"" + line + "\" has no name.");
                            header.elements.back().properties.push_back(property);
                        }
                        else
                            Bad("unknown header line \"" + line + "\".");
                    }
                    if (!haveFormat)
                        Bad("its header has no \"format\" line.");
                    // Only the first vertex element is checked, which is the same one Points
                    // reads.
                    const Element* vertex = nullptr;
                    for (const Element& element : header.elements)
                        if (element.name == "vertex")
                        {
                            vertex = &element;
                            break;
                        }
                    if (vertex == nullptr)
                        Bad("it has no \"vertex\" element.");
                    // A list named x does not count, because ReadVertices gives list properties no
                    // slot.
                    for (const char* coordinate : {"x", "y", "z"})
                    {
                        bool found = false;
                        for (const Property& property : vertex->properties)
                            found = found || (property.name == coordinate && !property.list);
                        if (!found)
                            Bad(std::string("its vertices have no property \"") + coordinate + "\".");
                    }
                    // m_pos now stands just past the end_header newline, where the body begins.
                    header.bodyStart = m_pos;
                    return header;
                }

                // m_pos never exceeds m_bytes.size(), because every reader checks before it
                // advances, so this subtraction does not wrap.
                size_t Remaining() const
                {
                    return m_bytes.size() - m_pos;
                }

                /** The least number of bytes (binary) or tokens (ASCII) a record of the element takes. */
                static size_t LeastRecord(const Element& element, bool binary)
                {
                    size_t least = 0;
                    for (const Property& property : element.properties)
                        least += binary ? SizeOf(property.list ? property.countType : property.type) : 1;
                    return least;
                }

                /** Refuses a count of records that the rest of the file cannot hold. */
                void CheckCount(const Element& element)
                {
                    const bool binary = m_encoding != Encoding::Ascii;
                    // An ASCII value takes at least one character and one separator.
                    const size_t least = LeastRecord(element, binary) * (binary ? 1 : 2);
                    // An element without properties takes no bytes, so any count fits and reading
                    // it consumes nothing.
                    if (least == 0)
                        return;
                    // Dividing instead of multiplying keeps a forged count from overflowing. With
                    // 1000 bytes left and 15-byte records at most 66 records fit, so a declared 67
                    // is refused.
                    if (element.count > Remaining() / least)
                        Bad("it declares " + std::to_string(element.count) + " " + element.name +
                            " records, but holds at most " + std::to_string(Remaining() / least) +
                            " (the file is cut short, or its header is wrong).");
                }

                // Reads one value of the type's width at m_pos and widens it to double. Every 8-,
                // 16- and 32-bit integer and every float is exact as a double.
                double ReadBinary(Scalar type)
                {
                    const size_t size = SizeOf(type);
                    if (Remaining() < size)
                        Bad("it ends in the middle of a record (the file is cut short).");
                    uint8_t bytes[8];
                    std::memcpy(bytes, m_bytes.data() + m_pos, size);
                    m_pos += size;
                    // Reversing big-endian bytes lets one little-endian assembly below serve both
                    // orders, whatever the host's byte order. For an I16 stored big-endian as FF
                    // FE, the reversal gives FE FF, bits becomes 0xFFFE, and the cast yields -2.
                    if (m_encoding == Encoding::BigEndian)
                        std::reverse(bytes, bytes + size);
                    uint64_t bits = 0;
                    for (size_t i = 0; i < size; ++i)
                        bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
                    switch (type)
                    {
                    case Scalar::I8:
                        return static_cast<int8_t>(bits);
                    case Scalar::U8:
                        return static_cast<uint8_t>(bits);
                    case Scalar::I16:
                        return static_cast<int16_t>(bits);
                    case Scalar::U16:
                        return static_cast<uint16_t>(bits);
                    case Scalar::I32:
                        return static_cast<int32_t>(bits);
                    case Scalar::U32:
                        return static_cast<uint32_t>(bits);
                    case Scalar::F32:
                    {
                        // The bit pattern is copied rather than converted, so the float keeps
                        // exactly the value that was stored.
                        const uint32_t word = static_cast<uint32_t>(bits);
                        float value;
                        std::memcpy(&value, &word, sizeof value);
                        return value;
                    }
                    default:
                    {
                        double value;
                        std::memcpy(&value, &bits, sizeof value);
                        return value;
                    }
                    }
                }

                // Skips whitespace, then takes the next run of non-space characters as one token.
                // Line breaks count as whitespace, so records need not sit one per line. The whole
                // token must parse, so "1.5x" is refused. The declared type is not checked: an int
                // property that holds 2.5 reads as 2.5.
                double ReadAscii()
                {
                    while (m_pos < m_bytes.size() && std::isspace(static_cast<unsigned char>(m_bytes[m_pos])))
                        ++m_pos;
                    if (m_pos == m_bytes.size())
                        Bad("it ends in the middle of a record (the file is cut short).");
                    size_t end = m_pos;
                    while (end < m_bytes.size() && !std::isspace(static_cast<unsigned char>(m_bytes[end])))
                        ++end;
                    const std::string token = m_bytes.substr(m_pos, end - m_pos);
                    m_pos = end;
                    char* stop = nullptr;
                    const double value = std::strtod(token.c_str(), &stop);
                    if (stop == token.c_str() || *stop != '\0')
                        Bad("\"" + token + "\" is no number.");
                    return value;
                }

                double Read(Scalar type)
                {
                    // The scalar type matters only for binary bodies.
                    return m_encoding == Encoding::Ascii ? ReadAscii() : ReadBinary(type);
                }

                /** The length of a list, checked against what the file still holds. */
                size_t ListLength(const Property& property)
                {
                    const double length = Read(property.countType);
                    // Each item needs its full width in a binary body, or at least one character
                    // and one separator in ASCII.
                    const size_t least = m_encoding == Encoding::Ascii ? 2 : SizeOf(property.type);
                    // !(length >= 0.0) also catches a NaN read from an ASCII token. With 40 bytes
                    // left and float items the limit is 10, so a length of 11 is refused. The
                    // bound also keeps the cast below within the range of size_t.
                    if (!(length >= 0.0) || length != std::floor(length) || length > static_cast<double>(Remaining() / least))
                        Bad("a list declares " + std::to_string(length) + " items, more than the file holds.");
                    return static_cast<size_t>(length);
                }

                // Record sizes vary with list lengths and with ASCII token widths, so the only way
                // past an element is to read every value and drop it. ListLength bounds each list
                // before its items are walked.
                void SkipElement(const Element& element)
                {
                    CheckCount(element);
                    for (uint64_t i = 0; i < element.count; ++i)
                        for (const Property& property : element.properties)
                        {
                            const size_t items = property.list ? ListLength(property) : 1;
                            for (size_t item = 0; item < items; ++item)
                                Read(property.type);
                        }
                }

                // Maps each property once to a Stereo3DPoint field, then reads the records in
                // header order. Mapped scalars are stored; unmapped values and lists are read and
                // dropped, so the cursor stays aligned with the next record.
                std::vector<Stereo3DPoint> ReadVertices(const Element& element)
                {
                    CheckCount(element);
                    // Where each property goes: 0..2 coordinates, 3..5 colour, 6..7 pixel, -1 nowhere.
                    static const char* const kSlots[] = {"x", "y", "z", "red", "green", "blue", "pixel_u", "pixel_v"};
                    std::vector<int> slots;
                    for (const Property& property : element.properties)
                    {
                        int slot = -1;
                        // Only non-list properties get a slot. If two properties share a name,
                        // both map to the same field and the later one in the record wins.
                        for (int s = 0; s < 8 && !property.list; ++s)
                            if (property.name == kSlots[s])
                                slot = s;
                        slots.push_back(slot);
                    }
                    std::vector<Stereo3DPoint> points;
                    try
                    {
                        // CheckCount has already bounded count by the bytes in the file, so the
                        // cast keeps the value. Reserving can still fail on a large file that is
                        // valid, and that failure is reported as an allocation error, not as an
                        // invalid file.
                        points.reserve(static_cast<size_t>(element.count));
                    }
                    catch (const std::bad_alloc&)
                    {
                        Raise(OSTREL_ERR_STEREO_MALLOC,
                              "Unable to allocate memory for the " + std::to_string(element.count) + " points of \"" +
                                  m_name + "\".",
                              OSTREL_HERE);
                    }
                    for (uint64_t i = 0; i < element.count; ++i)
                    {
                        Stereo3DPoint point;
                        for (size_t p = 0; p < element.properties.size(); ++p)
                        {
                            const Property& property = element.properties[p];
                            if (property.list)
                            {
                                const size_t items = ListLength(property);
                                for (size_t item = 0; item < items; ++item)
                                    Read(property.type);
                                continue;
                            }
                            const double value = Read(property.type);
                            // IsFloat decides whether a colour value is scaled up from the 0 to 1
                            // range.
                            Store(point, slots[p], value, IsFloat(property.type));
                        }
                        points.push_back(point);
                    }
                    return points;
                }

                // Writes one value into the field its slot names. Slot -1, and any slot not
                // listed, drops the value.
                static void Store(Stereo3DPoint& point, int slot, double value, bool isFloat)
                {
                    switch (slot)
                    {
                    case 0:
                        point.x = static_cast<float>(value);
                        break;
                    case 1:
                        point.y = static_cast<float>(value);
                        break;
                    case 2:
                        point.z = static_cast<float>(value);
                        break;
                    case 3:
                    case 4:
                    case 5:
                    {
                        // Colours written as floats run from 0 to 1.
                        double level = isFloat ? value * 255.0 : value;
                        // Clamps to 0..255 and rounds. A float 0.5 becomes 127.5 and then 128, an
                        // integer 300 becomes 255, and a NaN fails level > 0.0 and becomes 0.
                        level = level > 0.0 ? (level < 255.0 ? std::round(level) : 255.0) : 0.0;
                        unsigned char* channel[3] = {&point.r, &point.g, &point.b};
                        *channel[slot - 3] = static_cast<unsigned char>(level);
                        break;
                    }
                    case 6:
                    case 7:
                    {
                        // Pixel indices are rounded and clamped to 0..4294967295, the range of
                        // uint32_t, so -3 gives 0 and a NaN also gives 0.
                        double index = value > 0.0 ? std::round(value) : 0.0;
                        index = index < 4294967295.0 ? index : 4294967295.0;
                        (slot == 6 ? point.pixel.u : point.pixel.v) = static_cast<uint32_t>(index);
                        break;
                    }
                    default:
                        break;
                    }
                }

                // Used only in error messages.
                std::string m_name;
                // The whole file; the header and the records are both parsed from it.
                std::string m_bytes;
                // Set by Points from the header before any record is read.
                Encoding m_encoding = Encoding::Ascii;
                // Offset of the next unread byte, shared by the header reader and the record
                // readers.
                size_t m_pos = 0;
            };
        } // namespace

        // Reads the whole file into memory before parsing, so every size check compares against
        // the exact number of bytes left. An empty name, a failed open, a failed allocation and a
        // stream error each raise their own error code; parse errors come from PlyFile.
        std::vector<Stereo3DPoint> ReadPly(const std::string& filename)
        {
            if (filename.empty())
                Raise(OSTREL_ERR_STEREO_INVALID_FILENAME, "The PLY file name is empty.", OSTREL_HERE);
            std::ifstream in(filename, std::ios::binary);
            if (!in)
                Raise(OSTREL_ERR_STEREO_INVALID_FILENAME,
                      "Cannot open the PLY file \"" + filename + "\": " + std::strerror(errno) + ".", OSTREL_HERE);
            std::string bytes;
            try
            {
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            catch (const std::bad_alloc&)
            {
                Raise(OSTREL_ERR_STEREO_MALLOC, "Unable to allocate memory to read \"" + filename + "\".", OSTREL_HERE);
            }
            // Only bad() is tested, because reaching the end of the file is how the copy is
            // expected to stop.
            if (in.bad())
                Raise(OSTREL_ERR_IO, "Reading the PLY file \"" + filename + "\" failed.", OSTREL_HERE);
            return PlyFile(filename, std::move(bytes)).Points();
        }
    } // namespace UtilityInternal
} // namespace Ostrel
