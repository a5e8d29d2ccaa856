/*
 * Implements enumeration nodes and their entry nodes. An enumeration reads and writes an integer
 * through a value source, and each entry gives one permitted value a symbolic name. During
 * loading, each EnumEntry element is matched by a composed name to an entry node, which is linked
 * back and appended to the enumeration; other elements configure the value source. Reads go
 * through GetInt, which may cache the value until InvalidateOwn or a write clears it, and ToString
 * and GetCurrentEntry map that integer back to an entry. Writes go through SetInt, which
 * FromString reaches after turning a symbolic name into its entry's value.
 */
#include "genapi/nodes/EnumerationNodes.h"

#include <cstring>

#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/nodes/NumberText.h"
#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            bool EnumerationImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (Is(el, "EnumEntry"))
                {
                    // The entry node is found by a composed name: for an enumeration named
                    // PixelFormat and an element Name of Mono8, the key is
                    // EnumEntry_PixelFormat_Mono8.
                    const std::string entryName = "EnumEntry_" + m_name + "_" + el.attribute("Name").value();
                    auto* entry = dynamic_cast<EnumEntryImpl*>(loader.Map().FindImpl(entryName));
                    // A name with no matching EnumEntryImpl node is skipped, yet true is still
                    // returned below, so the element counts as handled.
                    if (entry != nullptr)
                    {
                        // The entry is linked to this enumeration, appended in document order and
                        // passed with this node to loader.Reads. Document order is the order that
                        // GetEntryByName and GetEntryByValue scan.
                        entry->SetEnumeration(this);
                        AddEntry(entry);
                        loader.Reads(*this, entry);
                    }
                    return true;
                }
                // Every other element is left to the value source to configure.
                return m_source.Configure(loader, *this, el, false);
            }

            void EnumerationImpl::InvalidateOwn()
            {
                NodeImpl::InvalidateOwn();
                // Dropping the cached value makes the next GetInt read the source again.
                m_valid = false;
            }

            EAccessMode EnumerationImpl::OwnAccessMode()
            {
                // An enumeration none of whose entries is implemented is not implemented either.
                // One whose implemented entries are all unavailable is not available.
                bool anyEntry = false, anyAvailable = false;
                for (EnumEntryImpl* e : m_entries)
                {
                    const EAccessMode m = e->GetAccessMode();
                    anyEntry = anyEntry || m != NI;
                    anyAvailable = anyAvailable || (m != NI && m != NA);
                }
                // The source's access mode is consulted only when some entry is implemented.
                // Example: entries NI and NA with a source reporting RW give anyEntry true and
                // anyAvailable false, so the result is NA.
                if (!anyEntry)
                    return NI;
                const EAccessMode mode = m_source.Access(*this);
                if (!anyAvailable && mode != NI)
                    return NA;
                return mode;
            }

            int64_t EnumerationImpl::GetInt(bool verify, bool ignoreCache)
            {
                // The cache serves only plain reads; verify or ignoreCache always go to the
                // source.
                if (m_valid && !ignoreCache && !verify)
                    return m_cached;
                ValueBusyGuard busy(*this);
                CheckReadable(OSTREL_HERE);
                const Operand* constant = nullptr;
                // Current yields either a node to read or, when it returns null, a constant
                // operand whose integer is taken directly.
                NodeImpl* node = m_source.Current(*this, &constant);
                const int64_t value = node ? node->ReadAsInt(ignoreCache) : constant->i;
                // Verification accepts any entry with this value, even an unavailable or
                // unimplemented one, because GetEntryByValue falls back to those.
                if (verify && GetEntryByValue(value) == nullptr)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " read is not the value of any entry", OSTREL_HERE);
                // A constant is always cached; a node's value is cached only when
                // ValueCacheAllowed permits.
                if (node == nullptr || ValueCacheAllowed())
                {
                    m_cached = value;
                    m_valid = true;
                }
                return value;
            }

            void EnumerationImpl::SetInt(int64_t value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                // The value must belong to some entry whether or not verify is set; only the
                // availability check depends on verify.
                NodeImpl* entry = GetEntryByValue(value);
                if (entry == nullptr)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "no entry has the value " + std::to_string(value), OSTREL_HERE);
                if (verify && !IsAvailable(entry->GetAccessMode()))
                    Fail(OSTREL_ERR_GENICAM_ACCESS, "entry '" + entry->GetSymbolic() + "' is not available", OSTREL_HERE);
                Operand* constant = nullptr;
                // WriteTarget returns the node to write, or returns null and sets constant, in
                // which case the constant operand itself takes the new value.
                if (NodeImpl* node = m_source.WriteTarget(*this, constant))
                    node->SetInt(value, verify);
                else
                    constant->i = value;
                // Each copy node then receives the same value without verification.
                for (NodeImpl* copy : m_source.copies)
                    copy->SetInt(value, false);
                // The cache is cleared after the writes rather than set, so the next read fetches
                // the value back from the source.
                m_valid = false;
                AfterWrite();
            }

            void EnumerationImpl::GetSymbolics(std::vector<std::string>& out)
            {
                // Only available entries are listed, and they are appended to out without clearing
                // it; GetEntries lists every entry regardless of access.
                for (EnumEntryImpl* e : m_entries)
                    if (IsAvailable(e->GetAccessMode()))
                        out.push_back(e->GetSymbolic());
            }

            void EnumerationImpl::GetEntries(std::vector<NodeImpl*>& out)
            {
                out.insert(out.end(), m_entries.begin(), m_entries.end());
            }

            NodeImpl* EnumerationImpl::GetEntryByName(const char* symbolic)
            {
                // The match is exact and case-sensitive, the first entry in load order wins, and
                // its access mode is not checked.
                for (EnumEntryImpl* e : m_entries)
                    if (std::strcmp(e->GetSymbolicRef().c_str(), symbolic) == 0)
                        return e;
                return nullptr;
            }

            NodeImpl* EnumerationImpl::GetEntryByValue(int64_t value)
            {
                // Two passes prefer an implemented entry. With entries A (value 3, NI) and B
                // (value 3, RO), B is returned; if only NI entries match, the first of them is.
                for (EnumEntryImpl* e : m_entries)
                    if (e->GetEntryValue() == value && e->GetAccessMode() != NI)
                        return e;
                for (EnumEntryImpl* e : m_entries)
                    if (e->GetEntryValue() == value)
                        return e;
                return nullptr;
            }

            NodeImpl* EnumerationImpl::GetCurrentEntry(bool verify, bool ignoreCache)
            {
                return GetEntryByValue(GetInt(verify, ignoreCache));
            }

            std::string EnumerationImpl::ToString(bool verify, bool ignoreCache)
            {
                const int64_t value = GetInt(verify, ignoreCache);
                NodeImpl* entry = GetEntryByValue(value);
                // Unlike GetInt without verify, this fails whenever the value read matches no
                // entry.
                if (entry == nullptr)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " is not the value of any entry", OSTREL_HERE);
                return entry->GetSymbolic();
            }

            void EnumerationImpl::FromString(const std::string& text, bool verify)
            {
                NodeImpl* entry = GetEntryByName(text.c_str());
                if (entry == nullptr)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "has no entry '" + text + "'", OSTREL_HERE);
                // Availability is checked here even when verify is false; SetInt checks it again
                // only with verify.
                if (!IsAvailable(entry->GetAccessMode()))
                    Fail(OSTREL_ERR_GENICAM_ACCESS, "entry '" + text + "' is not available", OSTREL_HERE);
                SetInt(entry->GetEntryValue(), verify);
            }

            bool EnumEntryImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Each recognised child element sets one field and returns true, and any other
                // element returns false. A repeated element overwrites the earlier value.
                if (Is(el, "Value"))
                    m_value = loader.Int(*this, el);
                else if (Is(el, "NumericValue"))
                {
                    // The flag records that a NumericValue was given, so GetNumericValue stops
                    // falling back to the integer value.
                    m_numeric = loader.Float(*this, el);
                    m_hasNumeric = true;
                }
                else if (Is(el, "Symbolic"))
                    m_symbolic = el.child_value();
                else if (Is(el, "IsSelfClearing"))
                    m_selfClearing = loader.YesNo(*this, el, false);
                else
                    return false;
                return true;
            }

            std::string EnumEntryImpl::ToString(bool, bool)
            {
                // An entry's text is its integer value in decimal, such as "5", not its symbolic
                // name, given after a readability check.
                CheckReadable(OSTREL_HERE);
                return std::to_string(m_value);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
