// Mutated GenICam descriptions fed to a standalone node map. Whatever the text, loading either
// succeeds or throws Ostrel::Exception; after a successful load every node is visited, read and
// (over a memory port) written, and each call either returns or throws Ostrel::Exception. No
// input may crash the process, hang, or leave memory behind once its node map is gone.
//
// The inputs start from the project's test descriptions and from slices of real devices'
// descriptions (a few nodes and everything they refer to), then get one to three mutations:
// byte flips, truncation, elements deleted, duplicated or moved into another node, attributes
// and texts changed, numbers replaced by extremes, formulas garbled, references pointed at
// missing nodes, at their own node or at each other so that they form cycles, and nodes nested
// in groups far deeper than any real description.
//
// The run is deterministic (seed below; OSTREL_FUZZ_SEED and OSTREL_FUZZ_INPUTS change it for an
// exploratory run). Inputs run in child processes, so that a crash or a hang is reported like
// any other failure and the run goes on: each failure prints the seed, the input number and its
// mutations, and the first few inputs are written to genapi_xml_fuzz_failure_<n>.xml in the
// working directory.

#include <malloc.h> // malloc_usable_size
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "OstrelException.h"
#include "OstrelGenApi/GenApi.h"
#include "OstrelGenApi/MemoryPort.h"
#include "test_genapi_support.h"

using namespace Ostrel::GenApi;
using Ostrel::GenICam::gcstring;

// Every C++ allocation of the process (the SDK's included) is counted, so that a node map that
// leaves anything behind shows up exactly, without the allocator's own caching in the way.
namespace
{
    // Count of blocks handed out by the replaced operators below and not yet freed. Relaxed
    // ordering is enough because only the totals read at the end of a pass are used; nothing else
    // is ordered by them.
    std::atomic<int64_t> g_liveBlocks{0};
    // Bytes are counted with malloc_usable_size, so the figure includes the allocator's rounding.
    // Allocation and free both measure the same block, so each block adds and later subtracts
    // exactly the same amount.
    std::atomic<int64_t> g_liveBytes{0};

    // The plain operators pass alignment 0, which goes to malloc like any alignment up to
    // max_align_t. A zero-size request becomes one byte, so each new still returns its own
    // non-null block. Larger alignments use aligned_alloc, whose size must be a multiple of the
    // alignment: 100 bytes at alignment 64 becomes (100 + 63) / 64 * 64 = 128.
    void* CountedAlloc(size_t size, size_t alignment)
    {
        void* p = alignment <= alignof(std::max_align_t) ? std::malloc(size ? size : 1)
                                                         : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        // Throwing keeps the contract of the throwing forms of operator new; the nothrow forms
        // below catch this and return null instead.
        if (p == nullptr)
            throw std::bad_alloc();
        g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
        // Counters change only after a successful allocation, so a failed request leaves the live
        // figures as they were.
        g_liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
        return p;
    }

    // Blocks from malloc and from aligned_alloc are both released by std::free, so this one path
    // serves every form of delete. A null pointer returns before the counters are touched, because
    // deleting null must change nothing.
    void CountedFree(void* p) noexcept
    {
        if (p == nullptr)
            return;
        g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
        g_liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
        std::free(p);
    }
} // namespace

// Every global form of new and delete is replaced, so no C++ allocation of the process escapes the
// counters. A form left out would allocate or free through the default operators and unbalance the
// totals.
void* operator new(size_t size) { return CountedAlloc(size, 0); }
void* operator new[](size_t size) { return CountedAlloc(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return CountedAlloc(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return CountedAlloc(size, static_cast<size_t>(a)); }
// The nothrow forms turn the bad_alloc from CountedAlloc into a null return, as the language
// requires of them.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try { return CountedAlloc(size, 0); } catch (...) { return nullptr; }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try { return CountedAlloc(size, 0); } catch (...) { return nullptr; }
}
// Sized, aligned and nothrow deletes ignore their extra arguments, because std::free needs neither
// the size nor the alignment.
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace
{
    // Default seed of the mutation sequence. The main fuzz test lets OSTREL_FUZZ_SEED replace it,
    // and the memory test XORs it with a constant to get inputs of its own.
    constexpr uint64_t kDefaultSeed = 0x6E1CA3F0u;
    // Number of mutated inputs the main test runs unless OSTREL_FUZZ_INPUTS says otherwise.
    constexpr size_t kDefaultInputs = 4000;
    // A load and a full visit of one input takes milliseconds; anything near this is a hang.
    constexpr auto kHangLimit = std::chrono::seconds(10);
    // Limit on the nodes a slice may hold. Once the breadth-first walk reaches it, a node can
    // still need one that was never taken; the completeness pass in Slice then removes that node,
    // so slices stay loadable but may come out smaller.
    constexpr size_t kSliceMaxNodes = 48;

    // ------------------------------------------------------------------ a small XML tree

    // Just enough XML to take a GenICam description apart and write it back: elements,
    // attributes and leaf text; comments, processing instructions and the prolog are dropped.
    struct Element
    {
        // Tag exactly as read, with no namespace handling.
        std::string tag;
        // Attributes kept in document order; a name may occur twice, and Attribute returns the
        // first match.
        std::vector<std::pair<std::string, std::string>> attributes;
        // Every text run and CDATA section directly inside the element, concatenated. Where the
        // text stood among the children is lost, and Write puts it before them.
        std::string text;
        // Children held by value. Adding or removing a child can reallocate the vector and
        // invalidate any pointer to a sibling, which is why the mutators collect sites again
        // before each change.
        std::vector<Element> children;

        // Linear search that returns a pointer into attributes, or null when the name is absent.
        // The pointer becomes invalid once that vector changes.
        const std::string* Attribute(const std::string& name) const
        {
            for (const auto& a : attributes)
                if (a.first == name)
                    return &a.second;
            return nullptr;
        }
    };

    class XmlReader
    {
      public:
        // Keeps a reference to text, not a copy, so the string must outlive the reader. Every call
        // site builds the reader and calls Document in the same expression.
        explicit XmlReader(const std::string& text) : m_s(text) {}

        // If the text holds no '<', the position is set to the end and ParseElement fails with
        // "expected an element". Otherwise any text before the first '<' is skipped.
        Element Document()
        {
            // A file may carry a line of text before its XML (one of the real descriptions does).
            m_pos = std::min(m_s.find('<'), m_s.size());
            // Skips declarations, comments and DOCTYPE in any order before the root. "<!--" is
            // tested before "<!" because a comment can contain '>', which would end the bare "<!"
            // form too early.
            for (;;)
            {
                SkipSpace();
                if (StartsWith("<?"))
                    SkipPast("?>");
                else if (StartsWith("<!--"))
                    SkipPast("-->");
                else if (StartsWith("<!"))
                    SkipPast(">");
                else
                    break;
            }
            return ParseElement();
        }

      private:
        // A runtime_error with the offset. The Fuzzer constructor catches it to skip a broken test
        // description, while the Description constructor lets it pass through.
        [[noreturn]] void Fail(const char* what) const
        {
            throw std::runtime_error(std::string("seed XML: ") + what + " at offset " + std::to_string(m_pos));
        }

        // Compares from m_pos without moving. Near the end of the text the compared range is
        // shorter than the prefix, so the result is false.
        bool StartsWith(const char* prefix) const
        {
            return m_s.compare(m_pos, std::strlen(prefix), prefix) == 0;
        }

        // Moves just past the end marker, so "<?xml ... ?>" leaves m_pos on the character after
        // "?>".
        void SkipPast(const char* end)
        {
            const size_t at = m_s.find(end, m_pos);
            if (at == std::string::npos)
                Fail("unterminated markup");
            m_pos = at + std::strlen(end);
        }

        void SkipSpace()
        {
            while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos])))
                ++m_pos;
        }

        // A name ends at whitespace, '/', '>' or '='. Nothing else is checked, so "<a<b>" yields
        // the tag "a<b". Zero characters, as in "</>" or "< a", is an error.
        std::string Name()
        {
            const size_t start = m_pos;
            while (m_pos < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_pos])) && m_s[m_pos] != '/' &&
                   m_s[m_pos] != '>' && m_s[m_pos] != '=')
                ++m_pos;
            if (m_pos == start)
                Fail("empty name");
            return m_s.substr(start, m_pos - start);
        }

        // Decodes the five named entities and numeric references. A numeric reference outside
        // 1..127 becomes '?', so no multi-byte character is produced: "&#60;" gives '<' and
        // "&#233;" gives '?'. An unknown entity is kept verbatim, and an '&' with no later ';' is
        // copied as it is.
        static std::string Decode(const std::string& raw)
        {
            std::string out;
            for (size_t i = 0; i < raw.size(); ++i)
            {
                if (raw[i] != '&')
                {
                    out += raw[i];
                    continue;
                }
                // The next ';' anywhere later is taken as the end. In "&x &lt;" the entity name is
                // "x &lt", which is unknown, so all seven characters are kept verbatim.
                const size_t semi = raw.find(';', i);
                if (semi == std::string::npos)
                {
                    out += raw[i];
                    continue;
                }
                const std::string entity = raw.substr(i + 1, semi - i - 1);
                static const std::map<std::string, char> kNamed{{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
                auto named = kNamed.find(entity);
                if (named != kNamed.end())
                    out += named->second;
                else if (entity.size() > 1 && entity[0] == '#')
                {
                    // strtol stops at the first character it cannot use. "#x" with no digits, or
                    // any non-numeric text, yields 0 and so '?'.
                    const long code = entity[1] == 'x' ? std::strtol(entity.c_str() + 2, nullptr, 16) : std::strtol(entity.c_str() + 1, nullptr, 10);
                    out += code > 0 && code < 128 ? static_cast<char>(code) : '?';
                }
                else
                {
                    out += raw.substr(i, semi - i + 1);
                }
                // Setting i to the ';' lets the loop's increment continue with the character after
                // the entity.
                i = semi;
            }
            return out;
        }

        // Recursion goes one level per nesting depth. This reader parses only the seed files and
        // the real descriptions; mutated text is written out and never read back here.
        Element ParseElement()
        {
            if (!StartsWith("<"))
                Fail("expected an element");
            ++m_pos;
            Element e;
            e.tag = Name();
            for (;;)
            {
                SkipSpace();
                // A self-closing element returns with empty text and no children.
                if (StartsWith("/>"))
                {
                    m_pos += 2;
                    return e;
                }
                if (StartsWith(">"))
                {
                    ++m_pos;
                    break;
                }
                std::string name = Name();
                SkipSpace();
                // Each attribute must be name, optional whitespace, '=', optional whitespace, then
                // a quoted value.
                if (!StartsWith("="))
                    Fail("attribute without value");
                ++m_pos;
                SkipSpace();
                const char quote = m_pos < m_s.size() ? m_s[m_pos] : '\0';
                if (quote != '"' && quote != '\'')
                    Fail("unquoted attribute");
                // The value ends at the next quote of the same kind, so the other kind may appear
                // inside it unescaped.
                const size_t end = m_s.find(quote, m_pos + 1);
                if (end == std::string::npos)
                    Fail("unterminated attribute");
                // The attribute value is entity-decoded, and Escape re-encodes it when the tree is
                // written.
                e.attributes.emplace_back(std::move(name), Decode(m_s.substr(m_pos + 1, end - m_pos - 1)));
                m_pos = end + 1;
            }
            // Content loop: collects text, CDATA and children until the matching end tag. Running
            // past the end of the text is an error, which is how an unclosed element is refused.
            for (;;)
            {
                if (m_pos >= m_s.size())
                    Fail("unterminated element");
                if (StartsWith("</"))
                {
                    m_pos += 2;
                    // The end tag must name the same tag exactly; whitespace is allowed before its
                    // '>'.
                    if (Name() != e.tag)
                        Fail("mismatched end tag");
                    SkipSpace();
                    if (!StartsWith(">"))
                        Fail("bad end tag");
                    ++m_pos;
                    return e;
                }
                // Comments and processing instructions inside content are dropped, so they never
                // reach the written output.
                if (StartsWith("<!--"))
                    SkipPast("-->");
                else if (StartsWith("<![CDATA["))
                {
                    const size_t end = m_s.find("]]>", m_pos);
                    if (end == std::string::npos)
                        Fail("unterminated CDATA");
                    // CDATA contents are appended raw without decoding; 9 is the length of
                    // "<![CDATA[".
                    e.text += m_s.substr(m_pos + 9, end - m_pos - 9);
                    m_pos = end + 3;
                }
                else if (StartsWith("<?"))
                    SkipPast("?>");
                else if (StartsWith("<"))
                    e.children.push_back(ParseElement());
                else
                {
                    // A text run goes up to the next '<'. When there is none it takes the rest of
                    // the text, and the next iteration fails as unterminated.
                    const size_t end = m_s.find('<', m_pos);
                    e.text += Decode(m_s.substr(m_pos, end - m_pos));
                    m_pos = end == std::string::npos ? m_s.size() : end;
                }
            }
        }

        // Reference member, so the string the reader was built from must stay alive while it
        // parses.
        const std::string& m_s;
        size_t m_pos = 0;
    };

    // '&', '<' and '>' are always escaped. '"' is escaped only in attributes, because Write quotes
    // attribute values with '"'. The apostrophe is never escaped since it is never used as a
    // quote.
    std::string Escape(const std::string& s, bool attribute)
    {
        std::string out;
        out.reserve(s.size());
        for (char c : s)
        {
            switch (c)
            {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute)
                {
                    out += "&quot;";
                    break;
                }
                out += c;
                break;
            default: out += c;
            }
        }
        return out;
    }

    // An empty string counts as blank, as all_of over an empty range is true.
    bool IsBlank(const std::string& s)
    {
        return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    }

    // Leaf elements get their text inline with no added whitespace, so leaf text, which holds
    // names, numbers and formulas, round-trips exactly. Parents get their start tag and
    // indentation, then children at two more spaces per level: depth 2 writes four spaces.
    void Write(const Element& e, std::string& out, int depth)
    {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += '<';
        out += e.tag;
        for (const auto& a : e.attributes)
            out += " " + a.first + "=\"" + Escape(a.second, true) + "\"";
        // A leaf is always written with an explicit end tag, even when its text is empty, never as
        // "<x/>".
        if (e.children.empty())
        {
            out += '>';
            out += Escape(e.text, false);
            out += "</" + e.tag + ">\n";
            return;
        }
        out += ">\n";
        // Blank text between children is the source's indentation and is dropped, so repeated
        // write and parse would not pile up whitespace.
        if (!IsBlank(e.text))
            out += Escape(e.text, false);
        for (const Element& child : e.children)
            Write(child, out, depth + 1);
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += "</" + e.tag + ">\n";
    }

    std::string Write(const Element& root)
    {
        // Declares utf-8 although the bytes are written as they are stored, so a junk text with
        // other bytes ends up in a document declared utf-8.
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
        Write(root, out, 0);
        return out;
    }

    std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps the bytes unchanged, so an unmutated input is byte for byte the file
        // on disk.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string BaseName(const std::string& path)
    {
        // Without a '/', rfind returns npos, and npos + 1 wraps to 0, so the whole path is
        // returned.
        return path.substr(path.rfind('/') + 1);
    }

    // ------------------------------------------------------------------ what a description holds

    const std::set<std::string>& NodeTags()
    {
        // Tags treated as nodes when they also carry a Name attribute. Group and StructReg are not
        // among them; Description handles those two itself.
        static const std::set<std::string> tags{"Category", "Integer", "IntReg", "MaskedIntReg", "IntConverter",
            "IntSwissKnife", "Float", "FloatReg", "Converter", "SwissKnife", "Boolean", "Command", "Enumeration",
            "EnumEntry", "String", "StringReg", "Register", "StructEntry", "Port", "ConfRom", "TextDesc", "IntKey",
            "AdvFeatureLock", "SmartFeature", "Node"};
        return tags;
    }

    bool IsNodeElement(const Element& e)
    {
        // A node tag without a Name does not count, so a Name attribute removed by a mutation
        // stops an element from being a node for later mutations.
        return NodeTags().count(e.tag) != 0 && e.Attribute("Name") != nullptr;
    }

    // pValue, pFeature, pVariable, pIsAvailable ...: the text names another node.
    bool IsReference(const Element& e)
    {
        // "<pValue>Width</pValue>" qualifies. "<Port>" does not, because its second letter is
        // lowercase. A reference must be a leaf with non-blank text, so a pValue emptied by a
        // mutation is no longer retargeted.
        return e.tag.size() > 1 && e.tag[0] == 'p' && std::isupper(static_cast<unsigned char>(e.tag[1])) && e.children.empty() &&
               !IsBlank(e.text);
    }

    bool IsFormula(const Element& e)
    {
        // Elements whose text is an arithmetic expression, the only ones MutateFormula edits.
        return e.tag == "Formula" || e.tag == "FormulaTo" || e.tag == "FormulaFrom" || e.tag == "Expression";
    }

    // An optional sign, then a digit first. Hex after "0x" is checked with strtoull, anything else
    // with strtod, and only whitespace may follow. "  -12 ", "0x1F" and "1e3" pass; ".5", "nan"
    // and "12px" fail.
    bool IsNumber(const std::string& text)
    {
        const char* s = text.c_str();
        while (std::isspace(static_cast<unsigned char>(*s)))
            ++s;
        if (*s == '-' || *s == '+')
            ++s;
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
        char* end = nullptr;
        if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
            std::strtoull(s + 2, &end, 16);
        else
            std::strtod(s, &end);
        while (std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        return *end == '\0';
    }

    // An element together with the node it belongs to (for the description of a mutation).
    struct Site
    {
        // Pointers into the tree. Any insertion or removal in a children vector invalidates them,
        // so each mutation collects fresh sites and makes a single structural change before they
        // are used again.
        Element* element;
        // The element holding element in its children, or null for the root. Delete and duplicate
        // need it to find the sibling vector.
        Element* parent;
        // Name of the nearest enclosing node, or of the element itself if it is a node; empty
        // outside every node.
        std::string owner;
    };

    // Preorder walk. A node element becomes its own owner and passes its name to all its
    // descendants.
    void CollectSites(Element& e, Element* parent, const std::string& owner, std::vector<Site>& out)
    {
        // The reference binds either to the element's Name attribute or to the caller's owner;
        // both outlive the recursive calls that use it.
        const std::string& own = IsNodeElement(e) ? *e.Attribute("Name") : owner;
        out.push_back({&e, parent, own});
        for (Element& child : e.children)
            CollectSites(child, &e, own, out);
    }

    std::vector<Site> Sites(Element& root)
    {
        std::vector<Site> sites;
        CollectSites(root, nullptr, "", sites);
        return sites;
    }

    // For example "<pValue> of 'Width'", or just "<Formula>" when the element sits outside every
    // node.
    std::string Describe(const Site& site)
    {
        std::string d = "<" + site.element->tag + ">";
        if (!site.owner.empty())
            d += " of '" + site.owner + "'";
        return d;
    }

    // ------------------------------------------------------------------ slices of real descriptions

    // A real device's description split into its top-level nodes, with the names each refers to,
    // so that a slice can take a few nodes and everything they need.
    class Description
    {
      public:
        // Reads and parses the file, lists its top-level nodes, maps every node name inside them
        // to the top-level node that holds it, and records what each node needs. A parse error
        // propagates out, so one unreadable real description stops the Fuzzer's construction.
        // m_nodes points into m_root, so a Description must stay where it was built; the Fuzzer
        // holds each through unique_ptr.
        explicit Description(const std::string& path) : m_file(BaseName(path))
        {
            const std::string text = ReadFile(path);
            m_root = XmlReader(text).Document();
            Flatten(m_root);
            for (size_t i = 0; i < m_nodes.size(); ++i)
            {
                Index(*m_nodes[i], i);
                std::vector<std::string> needs;
                Needs(*m_nodes[i], needs);
                m_needs.push_back(std::move(needs));
            }
        }

        // A few seed nodes and, breadth first, the nodes they need (up to a size limit). What
        // a node merely mentions (selected features, invalidators, availability, category
        // features) stays only where its target made it into the slice; a node that still
        // needs a missing one is left out, so that a slice loads as it is.
        Element Slice(std::mt19937_64& rng, std::string& what) const
        {
            // Indices into m_nodes; std::set keeps them unique and in ascending order.
            std::set<size_t> chosen;
            std::vector<size_t> queue;
            // One to three seed nodes. A seed drawn twice is named twice in the log but inserted
            // once.
            const size_t seeds = 1 + rng() % 3;
            what = "slice of " + m_file + " from";
            for (size_t k = 0; k < seeds; ++k)
            {
                const size_t i = rng() % m_nodes.size();
                what += " '" + Label(*m_nodes[i]) + "'";
                if (chosen.insert(i).second)
                    queue.push_back(i);
            }
            // Breadth first: queue grows as needed nodes are added, and q walks it until the queue
            // is exhausted or kSliceMaxNodes is reached.
            for (size_t q = 0; q < queue.size() && chosen.size() < kSliceMaxNodes; ++q)
            {
                for (const std::string& ref : m_needs[queue[q]])
                {
                    auto it = m_byName.find(ref);
                    // A name with no node in this file, such as a node defined elsewhere or an
                    // EnumEntry, is skipped here. The node that needs it then fails the
                    // completeness pass below.
                    if (it == m_byName.end() || !chosen.insert(it->second).second)
                        continue;
                    queue.push_back(it->second);
                    if (chosen.size() >= kSliceMaxNodes)
                        break;
                }
            }
            // Repeated until nothing changes, because removing one node can make another
            // incomplete. With A needing B, B needing C, and C missing, and A listed before B: the
            // first sweep keeps A and removes B, the second removes A, and the third changes
            // nothing.
            for (bool changed = true; changed;)
            {
                changed = false;
                for (auto it = chosen.begin(); it != chosen.end();)
                {
                    // A node needing nothing is complete, since all_of over an empty list is true.
                    const bool complete = std::all_of(m_needs[*it].begin(), m_needs[*it].end(), [&](const std::string& ref) {
                        auto target = m_byName.find(ref);
                        return target != m_byName.end() && chosen.count(target->second) != 0;
                    });
                    if (complete)
                        ++it;
                    else
                    {
                        it = chosen.erase(it);
                        changed = true;
                    }
                }
            }
            // The slice keeps the root's tag and attributes, so it is the same kind of document.
            // Its nodes sit directly under it, taken out of whatever groups held them.
            Element root;
            root.tag = m_root.tag;
            root.attributes = m_root.attributes;
            for (size_t i : chosen) // std::set: document order
            {
                // A copy, so m_root stays intact for the next slice.
                Element node = *m_nodes[i];
                DropMentions(node, chosen);
                root.children.push_back(std::move(node));
            }
            what += " (" + std::to_string(chosen.size()) + " nodes)";
            return root;
        }

      private:
        static std::string Label(const Element& e)
        {
            // A node without a Name, such as a StructReg, is labelled by its tag, as in
            // "<StructReg>".
            const std::string* name = e.Attribute("Name");
            return name ? *name : "<" + e.tag + ">";
        }

        static std::string Trim(const std::string& s)
        {
            // Only space, tab, CR and LF are trimmed; text that is all of them becomes empty.
            const size_t a = s.find_first_not_of(" \t\r\n");
            if (a == std::string::npos)
                return "";
            return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
        }

        // Groups are descended at any depth, and their contents count as top-level nodes.
        // StructReg is taken although it is not in NodeTags; other elements at this level are
        // ignored.
        void Flatten(const Element& parent)
        {
            for (const Element& e : parent.children)
            {
                if (e.tag == "Group")
                    Flatten(e);
                else if (e.tag == "StructReg" || IsNodeElement(e))
                    m_nodes.push_back(&e);
            }
        }

        // Maps every named node inside a top-level node to that node's index, so the names of a
        // StructReg's entries lead to the StructReg. emplace keeps the first node when a name
        // repeats.
        void Index(const Element& e, size_t node)
        {
            // Entries are reached through their enumeration, not by name.
            if (IsNodeElement(e) && e.tag != "EnumEntry")
                m_byName.emplace(*e.Attribute("Name"), node);
            for (const Element& child : e.children)
                Index(child, node);
        }

        // References a node can lose and still be whole.
        static bool IsMention(const Element& e)
        {
            // These references are dropped from a slice when their target is absent, instead of
            // keeping the referring node out of it.
            static const std::set<std::string> kMentions{"pSelected", "pInvalidator", "pIsAvailable", "pIsImplemented",
                "pIsLocked", "pFeature", "pAlias", "pCastAlias"};
            return kMentions.count(e.tag) != 0;
        }

        // Collects every non-mention reference at any depth, trimmed. A name may appear more than
        // once, which changes nothing in Slice.
        static void Needs(const Element& e, std::vector<std::string>& out)
        {
            if (IsReference(e) && !IsMention(e))
                out.push_back(Trim(e.text));
            for (const Element& child : e.children)
                Needs(child, out);
        }

        // At every depth, removes mention references whose target is unknown or not chosen. Other
        // references are kept, because the completeness pass has already made sure their targets
        // are present.
        void DropMentions(Element& e, const std::set<size_t>& chosen) const
        {
            e.children.erase(std::remove_if(e.children.begin(), e.children.end(),
                                 [&](const Element& c) {
                                     if (!IsReference(c) || !IsMention(c))
                                         return false;
                                     auto target = m_byName.find(Trim(c.text));
                                     return target == m_byName.end() || chosen.count(target->second) == 0;
                                 }),
                e.children.end());
            for (Element& child : e.children)
                DropMentions(child, chosen);
        }

        // File name without directories, used in slice labels.
        std::string m_file;
        // Whole parsed document, kept alive because m_nodes points into it.
        Element m_root;
        // Top-level nodes in document order, with groups flattened; Slice indexes them by
        // position.
        std::vector<const Element*> m_nodes;
        // Parallel to m_nodes: the names each node needs.
        std::vector<std::vector<std::string>> m_needs;
        // Node name to the index of the top-level node that defines it.
        std::map<std::string, size_t> m_byName;
    };

    // ------------------------------------------------------------------ mutations

    const char* const kExtremeNumbers[] = {"9223372036854775807", "-9223372036854775808", "9223372036854775808",
        "-9223372036854775809", "18446744073709551615", "18446744073709551616", "0xFFFFFFFFFFFFFFFF", "0x8000000000000000",
        "0x7FFFFFFFFFFFFFFF", "0x10000000000000000", "0", "-0", "-1", "1", "4294967295", "4294967296", "2147483648",
        "-2147483649", "1e308", "-1e308", "1e309", "4.9e-324", "nan", "inf", "-inf", "0x", "1.5", "-0.5",
        "99999999999999999999999999999999999999", "  7  ", "+5", "007", "0x7fffffff"};

    // Drawn with sizeof - 1, so the terminating null is never picked. The letters include Q, which
    // is the Name AddElement gives a pVariable.
    const char kFormulaAlphabet[] = "0123456789xXeE.+-*/%<>=&|^~!?:(),ABCDXYZ \tPISGNRQTOUDLC_";

    // Pieces inserted whole into a formula: unbalanced parentheses, division and modulo by zero,
    // extreme literals and an unknown name.
    const char* const kFormulaPieces[] = {"(", ")", "?", ":", "**", "<<", ">>", "&&", "||", "/0", "%0", "~~", "- -",
        "SGN(", "ROUND(", "ATAN(", ",", "0x8000000000000000", "9223372036854775807", "-9223372036854775808", "/-1",
        "1e308", "NoSuchVariable", "PI", "E", "((((((((((", "))))))))))", ">=", "<>", "!", "= ", "3.5"};

    // Values that are valid in other fields of a description, put where they do not belong, along
    // with empty, whitespace-only, non-ASCII and markup-character texts.
    const char* const kJunkTexts[] = {"", " ", "\t\n", "NaN", "Yes", "No", "RW", "RO", "WO", "NA", "NI", "Beginner",
        "Guru", "Invisible", "BigEndian", "LittleEndian", "Signed", "Unsigned", "NoCache", "WriteThrough", "WriteAround",
        "Linear", "Logarithmic", "HexNumber", "IPV4Address", "MACAddress", "Increasing", "Decreasing", "Varying",
        "Automatic", "Fixed", "Scientific", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\x01\x02", "Device", "Root",
        "Width", "&<>\"'"};

    class Mutator
    {
      public:
        // Holds references to the caller's generator and log, so both must outlive the Mutator.
        // Each mutation that changes anything appends one line to the log.
        Mutator(std::mt19937_64& rng, std::vector<std::string>& log) : m_rng(rng), m_log(log) {}

        // One structural mutation of the tree; returns false when the tree offered nothing to it.
        bool Tree(Element& root)
        {
            // Eleven cases; 5 and 6 both give ExtremeNumber, making it twice as likely as the
            // others (2 in 11). Several mutations fall back to another kind when the tree has
            // nothing for them, and a false return leaves the tree and the log unchanged.
            switch (m_rng() % 11)
            {
            case 0: return DeleteElement(root);
            case 1: return DuplicateElement(root);
            case 2: return MoveElement(root);
            case 3: return MutateAttribute(root);
            case 4: return MutateText(root);
            case 5:
            case 6: return ExtremeNumber(root);
            case 7: return MutateFormula(root);
            case 8: return RetargetReference(root);
            case 9: return ReferenceCycle(root);
            default: return AddElement(root);
            }
        }

        // One byte-level mutation of the written text.
        void Bytes(std::string& text)
        {
            // One time in three the text is truncated; otherwise one to eight bytes change.
            if (text.empty())
                return;
            if (m_rng() % 3 == 0)
            {
                // at is below the size, so truncation keeps between 0 and size - 1 bytes; at 0 the
                // input becomes empty.
                const size_t at = m_rng() % text.size();
                m_log.push_back("truncated at byte " + std::to_string(at) + " of " + std::to_string(text.size()));
                text.resize(at);
                return;
            }
            // Characters that matter to XML, to numbers and to hex prefixes, plus a null byte and
            // 0xFF.
            static const char kNasty[] = {'<', '>', '&', '"', '\'', '/', '=', '\0', '\xFF', ' ', '0', '-', 'x'};
            const size_t flips = 1 + m_rng() % 8;
            std::string what = "bytes changed at";
            for (size_t k = 0; k < flips; ++k)
            {
                const size_t at = m_rng() % text.size();
                // Either one random bit of the byte is flipped or the byte is replaced by one of
                // kNasty; positions may repeat.
                if (m_rng() % 2)
                    text[at] = static_cast<char>(text[at] ^ (1 << (m_rng() % 8)));
                else
                    text[at] = kNasty[m_rng() % sizeof kNasty];
                what += " " + std::to_string(at);
            }
            m_log.push_back(what);
        }

        // Every node of the description wrapped in nested groups, from a few to far deeper
        // than any real description (a loader that recurses per level would overflow its stack).
        void Nest(std::string& text)
        {
            // Three depths, each drawn with equal chance.
            static const size_t kDepths[] = {3, 1000, 100000};
            const size_t depth = kDepths[m_rng() % (sizeof kDepths / sizeof kDepths[0])];
            // The '>' that ends the RegisterDescription start tag. If that tag is absent, find
            // gives npos, and find('>', npos) gives npos too, so nothing is nested.
            const size_t open = text.find('>', text.find("<RegisterDescription"));
            const size_t close = text.rfind("</RegisterDescription>");
            // Text without a root start tag or end tag, or with the end before the start, is left
            // as it is and logs nothing.
            if (open == std::string::npos || close == std::string::npos || close < open)
                return;
            m_log.push_back("nodes nested in " + std::to_string(depth) + " groups");
            // The closing groups go in first, at the later position, so open still points to the
            // same place when the opening groups are inserted.
            text.insert(close, Repeat("</Group>", depth));
            text.insert(open + 1, Repeat("<Group Comment=\"nest\">", depth));
        }

      private:
        // Uniform choice among the sites that satisfy pred, or null. The pointer goes into sites,
        // so it is valid only while that vector lives.
        template <class Pred>
        Site* PickSite(std::vector<Site>& sites, Pred pred)
        {
            std::vector<Site*> fit;
            for (Site& s : sites)
                if (pred(s))
                    fit.push_back(&s);
            return fit.empty() ? nullptr : fit[m_rng() % fit.size()];
        }

        std::string NodeName(Element& root)
        {
            // Collects its own sites, so calling it does not disturb the caller's vector; "Root"
            // is used when the tree holds no node.
            std::vector<Site> sites = Sites(root);
            Site* s = PickSite(sites, [](const Site& x) { return IsNodeElement(*x.element); });
            return s ? *s->element->Attribute("Name") : std::string("Root");
        }

        bool DeleteElement(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            // The root has no parent and is never deleted.
            Site* s = PickSite(sites, [](const Site& x) { return x.parent != nullptr; });
            if (!s)
                return false;
            m_log.push_back("deleted " + Describe(*s));
            auto& siblings = s->parent->children;
            // The element's index is its distance from the start of its parent's children, since
            // the element lives in that vector.
            siblings.erase(siblings.begin() + (s->element - siblings.data()));
            return true;
        }

        bool DuplicateElement(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            // Root excluded again: duplicating it would need a second root.
            Site* s = PickSite(sites, [](const Site& x) { return x.parent != nullptr; });
            if (!s)
                return false;
            m_log.push_back("duplicated " + Describe(*s));
            auto& siblings = s->parent->children;
            const size_t at = static_cast<size_t>(s->element - siblings.data());
            // The copy is taken before the insertion, because insert can reallocate siblings and
            // invalidate s->element.
            Element copy = siblings[at];
            // The copy goes somewhere after the original, up to the end. With 4 siblings and the
            // original at index 1, rng % 3 gives 0..2, so the copy lands at index 2, 3 or 4.
            siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at + 1 + m_rng() % (siblings.size() - at)), std::move(copy));
            return true;
        }

        // A child element of one node placed into another (a <Formula> in an Integer, a
        // <pValue> in a Category, an <EnumEntry> in a register ...).
        bool MoveElement(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            // Only non-node leaves are moved, such as a pValue or a Formula. The original stays
            // where it was, so this copies rather than moves, as the log says.
            Site* from = PickSite(sites, [](const Site& x) { return x.parent != nullptr && !IsNodeElement(*x.element) && x.element->children.empty(); });
            // The target may be the source's own node, which then gets the element twice.
            Site* to = PickSite(sites, [](const Site& x) { return IsNodeElement(*x.element); });
            if (!from || !to)
                return false;
            m_log.push_back("copied " + Describe(*from) + " into " + Describe(*to));
            Element copy = *from->element;
            to->element->children.push_back(std::move(copy));
            return true;
        }

        bool AddElement(Element& root)
        {
            // Child tags that nodes use, added to any node regardless of whether that node's kind
            // accepts them.
            static const char* const kTags[] = {"Value", "Min", "Max", "Inc", "pValue", "pMin", "pMax", "pInc", "Address",
                "Length", "pAddress", "pIndex", "Endianess", "Sign", "LSB", "MSB", "Bit", "AccessMode", "Cachable",
                "Representation", "pIsAvailable", "pIsImplemented", "pIsLocked", "pSelected", "pInvalidator", "pPort",
                "Formula", "pVariable", "ValueCopy", "pValueCopy", "ImposedAccessMode", "Visibility", "PollingTime",
                "EnumEntry", "CommandValue", "OnValue", "OffValue", "pAlias", "pCastAlias", "Streamable", "Mask"};
            std::vector<Site> sites = Sites(root);
            Site* to = PickSite(sites, [](const Site& x) { return IsNodeElement(*x.element); });
            if (!to)
                return false;
            Element e;
            e.tag = kTags[m_rng() % (sizeof kTags / sizeof kTags[0])];
            // A reference tag names either the node it is added to, making a self-reference, or a
            // random node.
            if (e.tag[0] == 'p')
                e.text = m_rng() % 2 ? *to->element->Attribute("Name") : NodeName(root);
            else if (m_rng() % 2)
                e.text = kExtremeNumbers[m_rng() % (sizeof kExtremeNumbers / sizeof kExtremeNumbers[0])];
            else
                e.text = kJunkTexts[m_rng() % (sizeof kJunkTexts / sizeof kJunkTexts[0])];
            // pVariable and EnumEntry get a Name so that they are well formed; an EnumEntry added
            // this way is itself a named node element.
            if (e.tag == "pVariable" || e.tag == "EnumEntry")
                e.attributes.emplace_back("Name", "Q");
            m_log.push_back("added <" + e.tag + ">" + e.text + "</" + e.tag + "> to " + Describe(*to));
            to->element->children.push_back(std::move(e));
            return true;
        }

        bool MutateAttribute(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            // Any element with attributes qualifies, including the root.
            Site* s = PickSite(sites, [](const Site& x) { return !x.element->attributes.empty(); });
            if (!s)
                return false;
            auto& attrs = s->element->attributes;
            // A reference into attrs, used for its name in every log line before case 0 erases it.
            auto& attr = attrs[m_rng() % attrs.size()];
            switch (m_rng() % 5)
            {
            case 0:
                m_log.push_back("removed attribute " + attr.first + " of " + Describe(*s));
                attrs.erase(attrs.begin() + (&attr - attrs.data()));
                break;
            case 1:
            {
                const std::string other = NodeName(root);
                m_log.push_back("attribute " + attr.first + " of " + Describe(*s) + " set to node name '" + other + "'");
                attr.second = other;
                break;
            }
            case 2:
            {
                const std::string junk = kJunkTexts[m_rng() % (sizeof kJunkTexts / sizeof kJunkTexts[0])];
                m_log.push_back("attribute " + attr.first + " of " + Describe(*s) + " set to '" + junk + "'");
                attr.second = junk;
                break;
            }
            case 3:
            {
                const std::string n = kExtremeNumbers[m_rng() % (sizeof kExtremeNumbers / sizeof kExtremeNumbers[0])];
                m_log.push_back("attribute " + attr.first + " of " + Describe(*s) + " set to " + n);
                attr.second = n;
                break;
            }
            default:
                m_log.push_back("attribute " + attr.first + " of " + Describe(*s) + " repeated 2000 times");
                // An empty value becomes 2000 "x"; a four-character Name becomes 8000 characters.
                attr.second = Repeat(attr.second.empty() ? "x" : attr.second, 2000);
            }
            return true;
        }

        static std::string Repeat(const std::string& s, size_t n)
        {
            std::string out;
            // Reserved once, so 3000 or 100000 repetitions do not reallocate as they grow.
            out.reserve(s.size() * n);
            for (size_t i = 0; i < n; ++i)
                out += s;
            return out;
        }

        bool MutateText(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            // A leaf with text; numbers, names, formulas and enumerated values all qualify.
            Site* s = PickSite(sites, [](const Site& x) { return x.element->children.empty() && !x.element->text.empty(); });
            if (!s)
                return false;
            std::string& text = s->element->text;
            switch (m_rng() % 4)
            {
            case 0:
            {
                const std::string junk = kJunkTexts[m_rng() % (sizeof kJunkTexts / sizeof kJunkTexts[0])];
                m_log.push_back("text of " + Describe(*s) + " '" + text + "' -> '" + junk + "'");
                text = junk;
                break;
            }
            case 1:
            {
                // Never null, because s itself matches. It may be s, in which case the text stays
                // the same.
                Site* other = PickSite(sites, [](const Site& x) { return x.element->children.empty() && !x.element->text.empty(); });
                m_log.push_back("text of " + Describe(*s) + " '" + text + "' -> text of " + Describe(*other) + " '" + other->element->text + "'");
                text = other->element->text;
                break;
            }
            case 2:
                m_log.push_back("text of " + Describe(*s) + " repeated 5000 times");
                // A two-character text becomes 10000 characters.
                text = Repeat(text, 5000);
                break;
            default:
            {
                // Drawn over size + 1 positions, so the character can also be appended at the end.
                const size_t at = m_rng() % (text.size() + 1);
                const char c = kFormulaAlphabet[m_rng() % (sizeof kFormulaAlphabet - 1)];
                m_log.push_back("text of " + Describe(*s) + " '" + text + "': '" + std::string(1, c) + "' inserted at " + std::to_string(at));
                text.insert(at, 1, c);
            }
            }
            return true;
        }

        bool ExtremeNumber(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            Site* s = PickSite(sites, [](const Site& x) { return x.element->children.empty() && IsNumber(x.element->text); });
            // With no numeric leaf in the tree, the mutation becomes a text mutation instead.
            if (!s)
                return MutateText(root);
            const std::string n = kExtremeNumbers[m_rng() % (sizeof kExtremeNumbers / sizeof kExtremeNumbers[0])];
            m_log.push_back("number in " + Describe(*s) + " '" + s->element->text + "' -> '" + n + "'");
            s->element->text = n;
            return true;
        }

        bool MutateFormula(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            Site* s = PickSite(sites, [](const Site& x) { return IsFormula(*x.element); });
            // Trees without formulas fall back to ExtremeNumber, which in turn may fall back to
            // MutateText.
            if (!s)
                return ExtremeNumber(root);
            std::string& text = s->element->text;
            const std::string before = text;
            // One to three edits on the same text. Each position is drawn against the text's
            // current length, so earlier edits move later ones.
            const int edits = 1 + static_cast<int>(m_rng() % 3);
            for (int k = 0; k < edits; ++k)
            {
                const size_t at = m_rng() % (text.size() + 1);
                switch (m_rng() % 5)
                {
                case 0:
                    // Erasing or replacing at the end position changes nothing.
                    if (at < text.size())
                        text.erase(at, 1);
                    break;
                case 1:
                    if (at < text.size())
                        text[at] = kFormulaAlphabet[m_rng() % (sizeof kFormulaAlphabet - 1)];
                    break;
                case 2:
                    text.insert(at, kFormulaPieces[m_rng() % (sizeof kFormulaPieces / sizeof kFormulaPieces[0])]);
                    break;
                case 3:
                    // The whole formula divided by zero or taken modulo -1.
                    text = "(" + text + ")" + (m_rng() % 2 ? "/0" : "%-1");
                    break;
                default:
                    // 3000 levels of parentheses around the formula, enough to test whether
                    // evaluation or parsing recurses once per level.
                    text = Repeat("(", 3000) + text + Repeat(")", 3000);
                }
            }
            m_log.push_back("formula " + Describe(*s) + " '" + Cut(before) + "' -> '" + Cut(text) + "'");
            return true;
        }

        static std::string Cut(const std::string& s)
        {
            // Keeps log lines readable: a 6000-character formula shows its first 60 and last 60
            // characters around "...".
            return s.size() <= 120 ? s : s.substr(0, 60) + "..." + s.substr(s.size() - 60);
        }

        bool RetargetReference(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            Site* s = PickSite(sites, [](const Site& x) { return IsReference(*x.element); });
            if (!s)
                return false;
            std::string target;
            // A missing node, the reference's own node, or a random node, which may also be its
            // own.
            switch (m_rng() % 3)
            {
            case 0: target = "NoSuchNode"; break;
            // A reference outside any node points at "Root" instead of its owner.
            case 1: target = s->owner.empty() ? "Root" : s->owner; break;
            default: target = NodeName(root);
            }
            m_log.push_back("reference " + Describe(*s) + " '" + s->element->text + "' -> '" + target + "'");
            s->element->text = target;
            return true;
        }

        // Two nodes made to refer to each other through one reference each.
        bool ReferenceCycle(Element& root)
        {
            std::vector<Site> sites = Sites(root);
            // Only references inside nodes, since a cycle needs two owners.
            Site* a = PickSite(sites, [](const Site& x) { return IsReference(*x.element) && !x.owner.empty(); });
            if (!a)
                return false;
            // b must lie in a different node from a. When only one node holds references, a single
            // retargeting is done instead.
            Site* b = PickSite(sites, [&](const Site& x) { return IsReference(*x.element) && !x.owner.empty() && x.owner != a->owner; });
            if (!b)
                return RetargetReference(root);
            m_log.push_back("cycle: " + Describe(*a) + " -> '" + b->owner + "' and " + Describe(*b) + " -> '" + a->owner + "'");
            const std::string ownerA = a->owner, ownerB = b->owner;
            // Each reference now names the other's node, so a reads b's node and b reads a's node.
            a->element->text = ownerB;
            b->element->text = ownerA;
            return true;
        }

        std::mt19937_64& m_rng;
        std::vector<std::string>& m_log;
    };

    // ------------------------------------------------------------------ visiting a loaded map

    // Calls each read (and, over a port, write) of every node. SDK failures are expected; the
    // step names the call for a report when anything else comes out.
    class Visitor
    {
      public:
        // Keeps a reference to the caller's step string. Call writes into it before each call, so
        // after a foreign exception the caller can tell which call threw.
        explicit Visitor(std::string& step) : m_step(step) {}

        void Map(NodeMap& map, bool write)
        {
            // Each group of calls runs in its own Call, so an Ostrel::Exception from one does not
            // skip the others.
            Call("NodeMap info", [&] {
                (void)map.GetNumNodes();
                (void)map.GetModelName();
                (void)map.GetVendorName();
                (void)map.GetDeviceName();
            });
            NodeList_t nodes;
            // If GetNodes throws an Ostrel::Exception, nodes stays empty and the per-node visit
            // and final checks are skipped.
            Call("GetNodes", [&] { map.GetNodes(nodes); });
            for (size_t i = 0; i < nodes.size(); ++i)
                Node(nodes[i], write);
            // Poll, invalidation and a second access-mode query run after every node has been read
            // and written, so values cached by those reads are thrown away and worked out again.
            Call("Poll", [&] { map.Poll(1000); });
            Call("InvalidateNodes", [&] { map.InvalidateNodes(); });
            for (size_t i = 0; i < nodes.size(); ++i)
                Call("GetAccessMode after invalidation", [&] { (void)nodes[i]->GetAccessMode(); });
        }

      private:
        template <class F>
        void Call(const char* step, F&& f)
        {
            // Only Ostrel::Exception is swallowed. Anything else leaves Map with m_step still
            // naming the call, and Run records it as the failure.
            m_step = step;
            try
            {
                f();
            }
            catch (const Ostrel::Exception&)
            {
            }
        }

        void Node(INode* node, bool write)
        {
            // Thrown as a logic_error on purpose: Call does not catch it, so Run reports it as a
            // failure.
            if (node == nullptr)
                throw std::logic_error("GetNodes returned a null node");
            std::string name;
            // If GetName throws, name stays empty. m_node is set for every node, so a report never
            // names a previously visited node.
            Call("GetName", [&] { name = node->GetName().c_str(); });
            m_node = name;
            Call("GetAccessMode", [&] { (void)node->GetAccessMode(); });
            Call("GetVisibility", [&] { (void)node->GetVisibility(); });
            Call("GetCachingMode", [&] { (void)node->GetCachingMode(); });
            Call("IsAccessModeCacheable", [&] { (void)node->IsAccessModeCacheable(); });
            Call("GetPrincipalInterfaceType", [&] { (void)node->GetPrincipalInterfaceType(); });
            Call("GetAlias", [&] { (void)node->GetAlias(); (void)node->GetCastAlias(); });
            // One list is reused for every query; the test checks only that each call returns or
            // throws Ostrel::Exception, not what it returns.
            Call("GetChildren", [&] {
                NodeList_t list;
                node->GetChildren(list, ctReadingChildren);
                node->GetChildren(list, ctWritingChildren);
                node->GetChildren(list, ctInvalidatingChildren);
                node->GetChildren(list, ctDependingNodes);
                node->GetChildren(list, ctTerminalNodes);
                node->GetParents(list);
                node->GetLockNodes(list);
            });
            Call("GetSelectedFeatures", [&] {
                FeatureList_t list;
                node->GetSelectedFeatures(list);
                node->GetSelectingFeatures(list);
            });
            Call("GetPropertyNames", [&] {
                StringList_t props;
                node->GetPropertyNames(props);
                for (size_t k = 0; k < props.size(); ++k)
                {
                    gcstring value, attribute;
                    node->GetProperty(props[k], value, attribute);
                }
            });
            // dynamic_cast because a node may implement several interfaces; each matching block
            // runs, so a node that is both an IInteger and an IRegister gets both kinds of calls.
            if (auto* v = dynamic_cast<IValue*>(node))
            {
                gcstring text;
                Call("ToString", [&] { text = v->ToString(); });
                Call("ToString(verify, ignore cache)", [&] { text = v->ToString(true, true); });
                Call("IsValueCacheValid", [&] { (void)v->IsValueCacheValid(); });
                // The node's own text is written back only over a port and only when a read
                // produced some text.
                if (write && !text.empty())
                    Call("FromString of its own text", [&] { v->FromString(text); });
            }
            if (auto* n = dynamic_cast<IInteger*>(node))
                Integer(n, write);
            if (auto* n = dynamic_cast<IFloat*>(node))
                Float(n, write);
            if (auto* n = dynamic_cast<IEnumeration*>(node))
                Enumeration(n, write);
            if (auto* n = dynamic_cast<IEnumEntry*>(node))
                Call("IEnumEntry", [&] {
                    (void)n->GetSymbolic();
                    (void)n->IsSelfClearing();
                    (void)n->GetValue();
                    (void)n->GetNumericValue();
                });
            if (auto* n = dynamic_cast<IBoolean*>(node))
            {
                bool value = false;
                Call("IBoolean::GetValue", [&] { value = n->GetValue(); });
                if (write)
                    Call("IBoolean::SetValue", [&] { n->SetValue(!value); });
            }
            if (auto* n = dynamic_cast<IString*>(node))
            {
                Call("IString::GetValue", [&] { (void)n->GetValue(); });
                Call("IString::GetMaxLength", [&] { (void)n->GetMaxLength(); });
                if (write)
                    Call("IString::SetValue", [&] { n->SetValue("fuzz"); });
            }
            if (auto* n = dynamic_cast<ICommand*>(node))
            {
                Call("ICommand::IsDone", [&] { (void)n->IsDone(); });
                if (write)
                    Call("ICommand::Execute", [&] { n->Execute(); });
            }
            if (auto* n = dynamic_cast<ICategory*>(node))
                Call("ICategory::GetFeatures", [&] {
                    FeatureList_t features;
                    n->GetFeatures(features);
                });
            if (auto* n = dynamic_cast<IRegister*>(node))
                Register(n, write);
        }

        void Integer(IInteger* n, bool write)
        {
            // min and max stay 0 when their reads throw, and 0 is then written in their place.
            int64_t min = 0, max = 0;
            Call("IInteger::GetValue", [&] { (void)n->GetValue(); });
            Call("IInteger::GetValue(verify)", [&] { (void)n->GetValue(true, true); });
            Call("IInteger::GetMin", [&] { min = n->GetMin(); });
            Call("IInteger::GetMax", [&] { max = n->GetMax(); });
            Call("IInteger::GetInc", [&] { (void)n->GetInc(); });
            Call("IInteger::GetIncMode", [&] { (void)n->GetIncMode(); });
            Call("IInteger::GetRepresentation", [&] { (void)n->GetRepresentation(); });
            Call("IInteger::GetListOfValidValues", [&] { (void)n->GetListOfValidValues(); });
            Call("IInteger::GetUnit", [&] { (void)n->GetUnit(); });
            if (!write)
                return;
            // Writes the node's own bounds, then zero and both ends of int64_t; each write may
            // throw independently.
            for (int64_t value : {min, max, int64_t(0), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
                Call("IInteger::SetValue", [&] { n->SetValue(value); });
        }

        void Float(IFloat* n, bool write)
        {
            double min = 0, max = 0;
            Call("IFloat::GetValue", [&] { (void)n->GetValue(); });
            Call("IFloat::GetValue(verify)", [&] { (void)n->GetValue(true, true); });
            Call("IFloat::GetMin", [&] { min = n->GetMin(); });
            Call("IFloat::GetMax", [&] { max = n->GetMax(); });
            Call("IFloat::HasInc", [&] { (void)n->HasInc(); });
            Call("IFloat::GetInc", [&] { (void)n->GetInc(); });
            Call("IFloat::GetIncMode", [&] { (void)n->GetIncMode(); });
            Call("IFloat::GetRepresentation", [&] { (void)n->GetRepresentation(); });
            Call("IFloat::GetDisplayNotation", [&] { (void)n->GetDisplayNotation(); (void)n->GetDisplayPrecision(); });
            Call("IFloat::GetListOfValidValues", [&] { (void)n->GetListOfValidValues(); });
            if (!write)
                return;
            // Besides the bounds, writes zero, a huge negative value, NaN and infinity.
            for (double value : {min, max, 0.0, -1e308, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
                Call("IFloat::SetValue", [&] { n->SetValue(value); });
        }

        void Enumeration(IEnumeration* n, bool write)
        {
            // The entries are checked for null and for being IEnumEntry; either one failing is
            // reported as a failure.
            NodeList_t entries;
            Call("IEnumeration::GetEntries", [&] { n->GetEntries(entries); });
            Call("IEnumeration::GetSymbolics", [&] {
                StringList_t symbolics;
                n->GetSymbolics(symbolics);
            });
            Call("IEnumeration::GetIntValue", [&] { (void)n->GetIntValue(); });
            Call("IEnumeration::GetCurrentEntry", [&] { (void)n->GetCurrentEntry(); });
            Call("IEnumeration::GetEntryByName", [&] { (void)n->GetEntryByName("NoSuchEntry"); });
            // The smallest int64_t, a value an entry is unlikely to hold, to test lookup of an
            // absent value.
            Call("IEnumeration::GetEntry", [&] { (void)n->GetEntry(std::numeric_limits<int64_t>::min()); });
            for (size_t i = 0; i < entries.size(); ++i)
            {
                INode* entry = entries[i];
                if (entry == nullptr)
                    throw std::logic_error("GetEntries returned a null entry");
                Call("entry GetAccessMode", [&] { (void)entry->GetAccessMode(); });
                auto* e = dynamic_cast<IEnumEntry*>(entry);
                if (e == nullptr)
                    throw std::logic_error("an entry of GetEntries is not an IEnumEntry");
                int64_t value = 0;
                Call("entry GetValue", [&] { value = e->GetValue(); });
                // Looks the entry up by the value just read; when GetValue threw, value 0 is used.
                Call("GetEntry by value", [&] { (void)n->GetEntry(value); });
                if (write)
                    Call("IEnumeration::SetIntValue", [&] { n->SetIntValue(value); });
            }
        }

        void Register(IRegister* n, bool write)
        {
            // -1 stays when GetLength throws, which skips the buffer calls below.
            int64_t length = -1;
            Call("IRegister::GetLength", [&] { length = n->GetLength(); });
            Call("IRegister::GetAddress", [&] { (void)n->GetAddress(); });
            // Lengths over 64 KiB are skipped, matching the memory port's size.
            if (length < 0 || length > 65536)
                return;
            // One byte longer than the length, so a length of 0 still gives a non-empty vector
            // with valid data().
            std::vector<uint8_t> buffer(static_cast<size_t>(length) + 1);
            Call("IRegister::Get", [&] { n->Get(buffer.data(), length); });
            // Writes back exactly what was read, or zeros when Get threw.
            if (write)
                Call("IRegister::Set", [&] { n->Set(buffer.data(), length); });
        }

        // Owned by the caller, Run, which reads it after a failure.
        std::string& m_step;
        // Name of the node being visited; empty before the first node and when GetName throws.
        std::string m_node;

      public:
        const std::string& CurrentNode() const
        {
            return m_node;
        }
    };

    // ------------------------------------------------------------------ inputs

    struct Input
    {
        // The description to load. With inject set, it is the text passed as the second argument
        // of LoadXMLFromStringInject.
        std::string xml;
        std::string inject; // non-empty: xml is injected into this description
        // When true, the loaded map is connected to a 64 KiB MemoryPort and the visit also writes.
        bool port = false;
        // Seed, input number and mutation log, printed with any failure.
        std::string what;
    };

    struct Outcome
    {
        // True only when the load call returned without throwing.
        bool loaded = false;
        // GetNumNodes after the visit; the first pass sums these into Batch::nodes.
        size_t nodes = 0;
        std::string failure; // empty when the input behaved
    };

    class Fuzzer
    {
      public:
        // Every XML file in the test data directory that this reader can parse becomes a seed; one
        // it refuses is skipped. Real descriptions are parsed by Description, whose errors
        // propagate out of this constructor.
        explicit Fuzzer(uint64_t seed) : m_seed(seed)
        {
            for (const std::string& path : genapi_test::XmlFilesIn(genapi_test::DataPath("")))
            {
                const std::string text = ReadFile(path);
                try
                {
                    // Keeps both the parsed tree, for mutation, and the original text, for
                    // unmutated runs and for injection.
                    m_seeds.push_back({BaseName(path), XmlReader(text).Document(), text});
                }
                catch (const std::runtime_error&)
                {
                    // A deliberately broken test description is no seed for mutations.
                }
            }
            for (const std::string& path : genapi_test::SharedXmlFiles())
                m_devices.emplace_back(new Description(path));
        }

        size_t SeedFiles() const
        {
            return m_seeds.size();
        }

        size_t DeviceFiles() const
        {
            return m_devices.size();
        }

        // The original bytes, not the tree written back through Write.
        Input Unmutated(size_t seedFile) const
        {
            Input in;
            in.xml = m_seeds[seedFile].text;
            in.what = m_seeds[seedFile].file + " as it is";
            return in;
        }

        // Input number index of this seed's sequence; the same number always gives the same input.
        Input Make(size_t index, bool mutate = true) const
        {
            // A fresh generator per input, seeded from both halves of the seed and the low 32 bits
            // of the index. An input can therefore be rebuilt without generating the ones before
            // it, which Report relies on.
            std::seed_seq seq{static_cast<uint32_t>(m_seed), static_cast<uint32_t>(m_seed >> 32), static_cast<uint32_t>(index)};
            std::mt19937_64 rng(seq);
            Input in;
            std::vector<std::string> log;
            Element root;
            // Without seed files every input is a slice; without real descriptions none is. With
            // both, each is chosen half the time.
            const bool fromDevice = !m_devices.empty() && (m_seeds.empty() || rng() % 2 == 0);
            if (fromDevice)
            {
                std::string what;
                // Slice draws from the same generator, so every later choice for this input
                // depends on the draws the slice made.
                root = m_devices[rng() % m_devices.size()]->Slice(rng, what);
                log.push_back(what);
            }
            else
            {
                const SeedFile& s = m_seeds[rng() % m_seeds.size()];
                root = s.root;
                log.push_back(s.file);
                // One seed-file input in eight: the tree, mutated or not, is injected into the
                // unmutated text of the same file.
                if (rng() % 8 == 0)
                {
                    in.inject = s.text;
                    log.push_back("injected into the unmutated " + s.file);
                }
            }
            // Decided before mutation, so an unmutated input built with the same index gets the
            // same port choice.
            in.port = rng() % 2 == 0;
            if (in.port)
                log.push_back("over a 64 KiB memory port, with writes");
            if (mutate)
            {
                Mutator mutator(rng, log);
                // Mostly changes of the tree, which keep the XML well-formed and so reach the
                // engine; sometimes raw bytes, which mostly test the parser's refusals.
                const size_t structural = 1 + rng() % 3;
                // One to three tree mutations. Their results are ignored, so an input can end up
                // with fewer changes than were drawn.
                for (size_t k = 0; k < structural; ++k)
                    mutator.Tree(root);
                in.xml = Write(root);
                // One input in 30 gets nested groups, and one in 6 then gets byte changes. Nesting
                // comes first, so bytes may land inside the inserted groups.
                if (rng() % 30 == 0)
                    mutator.Nest(in.xml);
                if (rng() % 6 == 0)
                    mutator.Bytes(in.xml);
            }
            else
                in.xml = Write(root);
            std::ostringstream what;
            // For example "seed <n> input #17:", followed by one indented line per log entry.
            what << "seed " << m_seed << " input #" << index << (mutate ? "" : " unmutated") << ":";
            for (const std::string& l : log)
                what << "\n    - " << l;
            in.what = what.str();
            return in;
        }

        // Loads and visits one input in this process.
        static Outcome Run(const Input& in)
        {
            // The port is declared before the map, so the map is destroyed first while the port it
            // may be connected to still exists.
            Outcome out;
            std::string step = "LoadXMLFromString";
            Visitor visitor(step);
            try
            {
                MemoryPort port(0x10000);
                NodeMap map;
                try
                {
                    // A successful load is recorded, and an Ostrel::Exception only means the input
                    // was refused. Any other exception type skips the inner catch and becomes a
                    // failure.
                    if (in.inject.empty())
                        map.LoadXMLFromString(gcstring(in.xml.c_str()));
                    else
                        map.LoadXMLFromStringInject(gcstring(in.inject.c_str()), gcstring(in.xml.c_str()));
                    out.loaded = true;
                }
                catch (const Ostrel::Exception&)
                {
                }
                // Loaded maps are visited even without a port; their reads then raise Ostrel
                // errors, which Call swallows.
                if (out.loaded)
                {
                    if (in.port)
                    {
                        step = "Connect";
                        try
                        {
                            // A refused connection is swallowed, and the visit still runs with
                            // writes enabled.
                            map.Connect(&port);
                        }
                        catch (const Ostrel::Exception&)
                        {
                        }
                    }
                    visitor.Map(map, in.port);
                    out.nodes = map.GetNumNodes();
                }
                // Named before the scope ends, where the map and the port are destroyed.
                step = "~NodeMap";
            }
            catch (const std::exception& e)
            {
                // typeid(e).name() names the dynamic type in the implementation's own form.
                out.failure = std::string("threw ") + typeid(e).name() + " (not Ostrel::Exception): " + e.what();
            }
            catch (...)
            {
                out.failure = "threw an exception of unknown type";
            }
            if (!out.failure.empty())
                out.failure += "\n  during " + step + (visitor.CurrentNode().empty() ? "" : " of node '" + visitor.CurrentNode() + "'");
            return out;
        }

      private:
        struct SeedFile
        {
            // File name without directories, used in logs.
            std::string file;
            Element root;
            // Original file contents, unchanged.
            std::string text;
        };

        // Seed of every input this fuzzer makes; Make combines it with the input number.
        uint64_t m_seed;
        std::vector<SeedFile> m_seeds;
        std::vector<std::unique_ptr<Description>> m_devices;
    };

    // ------------------------------------------------------------------ running in a child process

    // Inputs run in a child process, so that a crash or a hang ends only the child: the parent
    // knows which input the child was on, records it, and a new child goes on with the next.
    // The child reports on a pipe, one line per event:
    //   I <pos>            about to run input <pos>
    //   L <pos> <nodes>    it loaded (first pass only)
    //   F <pos> <length>   it misbehaved; <length> bytes of explanation follow
    //   H <bytes>          heap in use after a pass
    //   D                  all done
    struct Batch
    {
        // Count of "I" lines received, over all children and all passes.
        size_t ran = 0;
        // Loads reported in the first pass; later passes send no "L".
        size_t loaded = 0;
        size_t nodes = 0;
        // Positions are indices into the list given to RunBatch. For the memory test these are
        // positions in the clean list, not input numbers.
        std::vector<std::pair<size_t, std::string>> failures; // position in the list, what went wrong
        // One entry per completed pass, only when several passes are run.
        std::vector<std::pair<int64_t, int64_t>> heap; // live blocks and bytes after each pass
    };

    void Send(int fd, const std::string& text)
    {
        // write may accept only part of the data, so the loop carries on from where it stopped.
        const char* data = text.data();
        size_t size = text.size();
        while (size > 0)
        {
            const ssize_t n = ::write(fd, data, size);
            // On an error or a zero-length write, the rest of the message is dropped.
            if (n <= 0)
                return;
            data += n;
            size -= static_cast<size_t>(n);
        }
    }

    void ChildLoop(int fd, const std::function<Input(size_t)>& make, size_t count, size_t from, int passes)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            // The first pass resumes at from, after the input that ended the previous child; later
            // passes start at 0.
            for (size_t pos = pass == 0 ? from : 0; pos < count; ++pos)
            {
                const Input in = make(pos);
                // Sent before the run, so if the child crashes or hangs, the parent already knows
                // which input it was on.
                Send(fd, "I " + std::to_string(pos) + "\n");
                const Outcome out = Fuzzer::Run(in);
                if (!out.failure.empty())
                    Send(fd, "F " + std::to_string(pos) + " " + std::to_string(out.failure.size()) + "\n" + out.failure);
                if (out.loaded && pass == 0)
                    Send(fd, "L " + std::to_string(pos) + " " + std::to_string(out.nodes) + "\n");
            }
            if (passes > 1)
                Send(fd, "H " + std::to_string(g_liveBlocks.load()) + " " + std::to_string(g_liveBytes.load()) + "\n");
        }
        // _exit skips static destructors and the test framework's exit handlers, which belong to
        // the parent.
        Send(fd, "D\n");
        ::_exit(0);
    }

    [[noreturn]] void ChildRuns(int fd, const std::function<Input(size_t)>& make, size_t count, size_t from, int passes)
    {
        // Nothing may leave this function: the child would go on running the test program.
        try
        {
            // An exception from make or from a send leaves the loop, and exit status 1 tells the
            // parent the child did not finish.
            ChildLoop(fd, make, count, from, passes);
        }
        catch (...)
        {
        }
        ::_exit(1);
    }

    // Forks a child for the remaining inputs and reads its reports. When a child dies or hangs,
    // the input it was on is recorded and a new child starts at the next one, until a child
    // reports "D" and exits with 0.
    Batch RunBatch(const std::function<Input(size_t)>& make, size_t count, int passes = 1)
    {
        Batch batch;
        size_t from = 0;
        while (from < count)
        {
            int fds[2];
            // One pipe per child: it writes to fds[1], the parent reads fds[0].
            if (::pipe(fds) != 0)
                throw std::runtime_error("pipe failed");
            // Output still buffered at the fork would be printed once by each process.
            std::fflush(nullptr);
            const pid_t child = ::fork();
            if (child < 0)
                throw std::runtime_error("fork failed");
            if (child == 0)
            {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the test
                ::close(fds[0]);
                // ChildRuns never returns, so the child never reaches the parent's code below.
                ChildRuns(fds[1], make, count, from, passes);
            }
            ::close(fds[1]);
            // Bytes received but not yet parsed, which may end in a partial line.
            std::string buffer;
            // Last input the child announced; a crash or hang is charged to it.
            size_t current = from;
            bool done = false, hung = false;
            // Reset at each "I" line, so the time limit applies to each input, not to the whole
            // batch.
            auto started = std::chrono::steady_clock::now();
            for (;;)
            {
                const auto left = kHangLimit - (std::chrono::steady_clock::now() - started);
                pollfd pfd{fds[0], POLLIN, 0};
                // The remaining time converted to milliseconds, never negative, so an input
                // already over the limit gets a zero timeout.
                const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
                // poll timed out: the child has sent nothing for kHangLimit since its last input
                // started.
                if (ready == 0)
                {
                    hung = true;
                    ::kill(child, SIGKILL);
                    break;
                }
                char chunk[4096];
                const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
                // A read interrupted by a signal is retried.
                if (n < 0 && errno == EINTR)
                    continue;
                // End of file, once the child has exited and the pipe's write end is closed, or an
                // error ends reading.
                if (n <= 0)
                    break;
                buffer.append(chunk, static_cast<size_t>(n));
                // Handles every complete line in the buffer; a partial line waits for the next
                // read.
                for (;;)
                {
                    const size_t eol = buffer.find('\n');
                    if (eol == std::string::npos)
                        break;
                    std::istringstream line(buffer.substr(0, eol));
                    char kind = 0;
                    line >> kind;
                    if (kind == 'F')
                    {
                        size_t pos = 0, length = 0;
                        line >> pos >> length;
                        // The explanation may arrive over several reads. Breaking here leaves the
                        // "F" header in the buffer to be parsed again once more bytes are in.
                        if (buffer.size() < eol + 1 + length)
                            break; // the explanation has not all arrived yet
                        batch.failures.emplace_back(pos, buffer.substr(eol + 1, length));
                        // Removes the header and the explanation together.
                        buffer.erase(0, eol + 1 + length);
                        continue;
                    }
                    buffer.erase(0, eol + 1);
                    if (kind == 'I')
                    {
                        // Updates current and restarts the timer for the new input.
                        line >> current;
                        started = std::chrono::steady_clock::now();
                        ++batch.ran;
                    }
                    else if (kind == 'L')
                    {
                        size_t pos = 0, nodes = 0;
                        line >> pos >> nodes;
                        ++batch.loaded;
                        batch.nodes += nodes;
                    }
                    else if (kind == 'H')
                    {
                        int64_t blocks = 0, bytes = 0;
                        line >> blocks >> bytes;
                        batch.heap.emplace_back(blocks, bytes);
                    }
                    else if (kind == 'D')
                        done = true;
                }
            }
            ::close(fds[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            // Success needs both "D" and exit status 0. A child that said "D" and then crashed
            // while exiting still counts as a failure.
            if (done && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                break;
            std::ostringstream why;
            // The reason reported for the input the child was on.
            if (hung)
                why << "HANG: no result within " << std::chrono::duration_cast<std::chrono::seconds>(kHangLimit).count() << " s";
            else if (WIFSIGNALED(status))
                why << "CRASH: killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
            else
                why << "the process ended with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << " before finishing";
            // If the child died before its first "I", current is still from, so that input is the
            // one recorded and skipped.
            batch.failures.emplace_back(current, why.str());
            // The next child starts after the input that failed.
            from = current + 1;
            if (passes > 1)
                break; // the heap figures of an interrupted run mean nothing
        }
        return batch;
    }

    uint64_t EnvNumber(const char* name, uint64_t fallback)
    {
        const char* v = std::getenv(name);
        // Base 0 accepts decimal, "0x" hex and leading-zero octal: "0x10" gives 16. Unset or empty
        // gives the fallback, and text that is not a number gives 0.
        return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
    }

    // Prints each failure with its input, and keeps the first few inputs as files to replay.
    void Report(const Batch& batch, const std::function<Input(size_t)>& make)
    {
        // Rebuilds each failing input with make, which gives the same input for the same position.
        size_t written = 0;
        for (const auto& f : batch.failures)
        {
            const Input in = make(f.first);
            std::string file;
            if (written < 20)
            {
                // Numbered by order of failure, not by input number, and only the first 20 are
                // written.
                file = "genapi_xml_fuzz_failure_" + std::to_string(written++) + ".xml";
                std::ofstream(file, std::ios::binary) << in.xml;
            }
            // ADD_FAILURE does not stop the test, so every failure is printed.
            ADD_FAILURE() << in.what << "\n  " << f.second << (file.empty() ? "" : "\n  input written to " + file)
                          << (in.inject.empty() ? "" : " (inject it into the unmutated file named above)");
        }
    }
} // namespace

TEST(GenApiXmlFuzz, UnmutatedInputsLoad)
{
    // The mutations start from inputs that load: every test description, and most slices of
    // the real ones (a slice cut at its size limit may lack a node it refers to).
    Fuzzer fuzzer(kDefaultSeed);
    // Without seed files the later expectations would test nothing.
    ASSERT_GT(fuzzer.SeedFiles(), 0u) << "no test descriptions in " << genapi_test::DataPath("");
    // Unmutated returns the file's own text, not a rewritten tree, so this checks the files
    // themselves.
    const auto seeds = [&](size_t i) { return fuzzer.Unmutated(i); };
    // Each seed file runs in a child process, so a crash on one of them is reported like any other
    // failure.
    const Batch files = RunBatch(seeds, fuzzer.SeedFiles());
    Report(files, seeds);
    // loaded counts loads reported in the first pass, so every seed file must have loaded once.
    EXPECT_EQ(files.loaded, fuzzer.SeedFiles()) << "a test description does not load";
}

TEST(GenApiXmlFuzz, UnmutatedSlicesOfRealDescriptionsLoad)
{
    SKIP_WITHOUT_SHARED_XML();
    Fuzzer fuzzer(kDefaultSeed);
    ASSERT_GT(fuzzer.DeviceFiles(), 0u) << "no real devices' descriptions in " << genapi_test::SharedXmlDir();
    constexpr size_t kSlices = 200;
    // Input i as the main test would build it, but with no mutation: a slice or a seed file's tree
    // written back through Write.
    const auto slices = [&](size_t i) { return fuzzer.Make(i, false); };
    const Batch sliced = RunBatch(slices, kSlices);
    Report(sliced, slices);
    size_t fromDevices = 0;
    // The inputs are rebuilt to count the slices; because Make is deterministic, these are the
    // same inputs that ran.
    for (size_t i = 0; i < kSlices; ++i)
        fromDevices += fuzzer.Make(i, false).what.find("slice of") != std::string::npos;
    std::cout << "[          ] " << sliced.loaded << " of " << kSlices << " unmutated inputs load (" << fromDevices
              << " of them slices of real descriptions)\n";
    // With 200 inputs, loaded * 10 > 1600 means at least 161 of them must load.
    EXPECT_GT(sliced.loaded * 10, kSlices * 8) << "most slices should load, or the mutations test little but the loader's refusals";
}

TEST(GenApiXmlFuzz, MutatedInputsLoadOrThrowAndEveryNodeReadsOrThrows)
{
    const uint64_t seed = EnvNumber("OSTREL_FUZZ_SEED", kDefaultSeed);
    // The environment value is narrowed to size_t.
    const size_t inputs = EnvNumber("OSTREL_FUZZ_INPUTS", kDefaultInputs);
    std::cout << "[          ] seed " << seed << ", " << inputs << " inputs (OSTREL_FUZZ_SEED and OSTREL_FUZZ_INPUTS change them)\n";
    Fuzzer fuzzer(seed);
    // At least one source of inputs is needed; Make draws from seed files or real descriptions.
    ASSERT_GT(fuzzer.SeedFiles() + fuzzer.DeviceFiles(), 0u);
    const auto make = [&](size_t i) { return fuzzer.Make(i); };
    const auto start = std::chrono::steady_clock::now();
    // Each child runs inputs from the position after the last one that crashed or hung, so one bad
    // input does not hide the rest.
    const Batch batch = RunBatch(make, inputs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[          ] " << batch.ran << " inputs run, " << batch.loaded << " loaded, " << batch.nodes
              << " nodes visited, " << batch.failures.size() << " failures, " << seconds << " s\n";
    Report(batch, make);
    // Mutations that leave nothing loadable would test only the loader's refusals, and
    // mutations that never break anything would test nothing.
    EXPECT_GT(batch.loaded * 5, inputs);
    // With the default 4000 inputs, these two expectations together require between 801 and 3999
    // loads.
    EXPECT_LT(batch.loaded, inputs);
}

TEST(GenApiXmlFuzz, RepeatedInputsLeaveNoMemoryBehind)
{
    // The same inputs run three times in one process: once to settle anything built on first
    // use, then twice more. Whatever a node map holds goes with it, so the allocations alive
    // after the third pass are exactly those alive after the second. Inputs that crash or hang
    // are reported by the test above and left out here.
    constexpr size_t kInputs = 300;
    // A seed of its own, so these 300 inputs differ from the first 300 of the main test.
    Fuzzer fuzzer(kDefaultSeed ^ 0x5A5Au);
    const auto make = [&](size_t i) { return fuzzer.Make(i); };
    // A first run in one pass only to find the inputs that crash, hang or fail.
    const Batch first = RunBatch(make, kInputs);
    std::set<size_t> bad;
    for (const auto& f : first.failures)
        bad.insert(f.first);
    std::vector<size_t> clean;
    for (size_t i = 0; i < kInputs; ++i)
        if (bad.count(i) == 0)
            clean.push_back(i);
    // Maps a position in the clean list to the original input number, so Report rebuilds the same
    // input the child ran.
    const auto makeClean = [&](size_t i) { return fuzzer.Make(clean[i]); };
    // Three passes in one child, so every node map of the three passes is made and destroyed in
    // the same process and the heap counters stay comparable.
    const Batch repeated = RunBatch(makeClean, clean.size(), 3);
    Report(repeated, makeClean);
    // Fewer than three figures means the child stopped before finishing, and RunBatch does not
    // restart it when several passes are run.
    ASSERT_EQ(repeated.heap.size(), 3u);
    std::cout << "[          ] allocations alive after each pass:";
    for (const auto& h : repeated.heap)
        std::cout << " " << h.first << " (" << h.second << " bytes)";
    std::cout << "; " << repeated.loaded << " of " << clean.size() << " inputs load\n";
    // Compares live block counts after the second and third passes; the byte difference appears
    // only in the message.
    EXPECT_EQ(repeated.heap[2].first, repeated.heap[1].first)
        << (repeated.heap[2].second - repeated.heap[1].second) << " bytes more are alive after " << clean.size()
        << " inputs that had run twice before";
}
