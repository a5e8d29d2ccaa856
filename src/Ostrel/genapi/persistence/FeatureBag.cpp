/*
 * Captures the readable and writable values of a node map as an ordered list of name/value text
 * pairs. The list can be written to and read from a line-based text format, and replayed into a
 * node map. StoreToBag steps through every selector combination of a selected feature, so each
 * value follows the selector lines it depends on. LoadFromBag writes entries back strictly in list
 * order, which is what makes that interleaving work. Each bag owns its entries and info text
 * behind a pointer, and the stream operators pass values through Escape and Unescape.
 */
#include "OstrelGenApi/Persistence.h"

#include <string>
#include <utility>
#include <vector>

#include "OstrelGenApi/ICategory.h"
#include "OstrelGenApi/ICommand.h"
#include "OstrelGenApi/IRegister.h"
#include "OstrelGenApi/SelectorSet.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace
        {
            const char kHeader[] = "# Ostrel feature bag";
            const char kInfoPrefix[] = "# Info: ";

            // Values are written one per line after a tab; a value's own backslashes, tabs and
            // line breaks are escaped so that any text survives the round trip.
            std::string Escape(const std::string& text)
            {
                std::string out;
                for (char c : text)
                {
                    // The backslash is doubled first, so a literal backslash followed by t (two
                    // characters) becomes three characters and is not read back as a tab.
                    if (c == '\\')
                        out += "\\\\";
                    else if (c == '\t')
                        out += "\\t";
                    else if (c == '\n')
                        out += "\\n";
                    else if (c == '\r')
                        out += "\\r";
                    else
                        out += c;
                }
                return out;
            }

            std::string Unescape(const std::string& text)
            {
                std::string out;
                for (size_t i = 0; i < text.size(); ++i)
                {
                    // A lone backslash at the very end is kept as is, since there is nothing after
                    // it to decode.
                    if (text[i] != '\\' || i + 1 == text.size())
                    {
                        out += text[i];
                        continue;
                    }
                    const char c = text[++i];
                    // Only t, n and r map to control characters; any other escaped character
                    // stands for itself, so "\\\\" gives one backslash.
                    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
                }
                return out;
            }

            // The features a bag stores: values a user set and can set again.
            bool IsPersistable(INode* node)
            {
                if (node == nullptr || !node->IsStreamable())
                    return false;
                // Commands, categories and enum entries are excluded by type before the IValue
                // check, even though they may be streamable.
                if (dynamic_cast<ICommand*>(node) || dynamic_cast<ICategory*>(node) || dynamic_cast<IEnumEntry*>(node))
                    return false;
                if (dynamic_cast<IValue*>(node) == nullptr)
                    return false;
                const EAccessMode mode = node->GetAccessMode();
                // A value must be both readable now, to be stored, and writable now, to be loaded
                // back.
                return IsReadable(mode) && IsWritable(mode);
            }
        } // namespace

        struct CFeatureBag::Entries
        {
            std::vector<std::pair<std::string, std::string>> items;
            GenICam::gcstring info;
        };

        CFeatureBag::CFeatureBag() : m_pEntries(new Entries) {}
        // Deep-copies the entries, so two bags never share one Entries object.
        CFeatureBag::CFeatureBag(const CFeatureBag& FeatureBag) : m_pEntries(new Entries(*FeatureBag.m_pEntries)) {}
        // Assigns contents into this bag's own Entries; the pointer itself never changes after
        // construction.
        CFeatureBag& CFeatureBag::operator=(const CFeatureBag& FeatureBag)
        {
            *m_pEntries = *FeatureBag.m_pEntries;
            return *this;
        }
        CFeatureBag::~CFeatureBag()
        {
            delete m_pEntries;
        }

        void CFeatureBag::SetInfo(GenICam::gcstring& Info)
        {
            m_pEntries->info = Info;
        }

        const GenICam::gcstring& CFeatureBag::GetInfo() const
        {
            return m_pEntries->info;
        }

        void CFeatureBag::PersistFeature(IValue& item)
        {
            m_pEntries->items.emplace_back(item.GetNode()->GetName().str(), item.ToString().str());
        }

        size_t CFeatureBag::GetNumEntries() const
        {
            return m_pEntries->items.size();
        }

        void CFeatureBag::AddEntry(const GenICam::gcstring& Name, const GenICam::gcstring& Value)
        {
            m_pEntries->items.emplace_back(Name.str(), Value.str());
        }

        void CFeatureBag::GetEntry(size_t Index, GenICam::gcstring& Name, GenICam::gcstring& Value) const
        {
            if (Index >= m_pEntries->items.size())
                OSTREL_THROW(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "CFeatureBag::GetEntry: index past the last entry");
            Name = GenICam::gcstring(m_pEntries->items[Index].first);
            Value = GenICam::gcstring(m_pEntries->items[Index].second);
        }

        void CFeatureBag::Clear()
        {
            // Empties only the entries; the info text stays until SetInfo replaces it.
            m_pEntries->items.clear();
        }

        bool CFeatureBag::operator==(const CFeatureBag& FeatureBag) const
        {
            return m_pEntries->items == FeatureBag.m_pEntries->items && m_pEntries->info == FeatureBag.m_pEntries->info;
        }

        void* CFeatureBag::GetFeatureBagHandle()
        {
            // The handle is the bag object itself.
            return this;
        }

        int64_t CFeatureBag::StoreToBag(INodeMap* pNodeMap, const int MaxNumPersistSkriptEntries)
        {
            if (pNodeMap == nullptr)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "StoreToBag: the node map is a null pointer");
            auto& items = m_pEntries->items;
            items.clear();
            // A negative limit means no limit; 0 stores nothing, but the loops below still start.
            const size_t limit = MaxNumPersistSkriptEntries < 0 ? SIZE_MAX : static_cast<size_t>(MaxNumPersistSkriptEntries);
            auto add = [&](const std::string& name, const std::string& value) {
                // Once the bag is full, further lines are dropped; the return value is not checked
                // by the callers below.
                if (items.size() >= limit)
                    return false;
                items.emplace_back(name, value);
                return true;
            };
            NodeList_t nodes;
            pNodeMap->GetNodes(nodes);
            // The limit is checked again here, so the node walk stops as soon as the bag is full.
            for (size_t n = 0; n < nodes.size() && items.size() < limit; ++n)
            {
                INode* node = nodes[n];
                if (!IsPersistable(node))
                    continue;
                IValue* value = dynamic_cast<IValue*>(node);
                const std::string name = node->GetName().str();
                // Each feature gets its own selector set, built from the node it governs.
                CSelectorSet selectors(node);
                if (selectors.IsEmpty())
                {
                    add(name, value->ToString().str());
                    continue;
                }
                // Walk every combination of selector values; a selector line goes into the bag
                // only when its value changes, right before the values it applies to.
                std::vector<std::pair<IValue*, std::string>> written;
                bool more = selectors.SetFirst();
                bool first = true;
                try
                {
                    while (more && items.size() < limit)
                    {
                        FeatureList_t changed;
                        // On the first pass the second argument is false and every selector is
                        // listed; later passes list only the selectors that changed.
                        selectors.GetSelectorList(changed, !first);
                        first = false;
                        // Access is checked per combination, since a selector setting can make the
                        // feature read-only or unavailable; in that case neither its selector
                        // lines nor its value are stored.
                        if (IsReadable(node->GetAccessMode()) && IsWritable(node->GetAccessMode()))
                        {
                            for (size_t i = 0; i < changed.size(); ++i)
                            {
                                const std::string text = changed[i]->ToString().str();
                                add(changed[i]->GetNode()->GetName().str(), text);
                                written.emplace_back(changed[i], text);
                            }
                            // With a limit of 3 and two selector lines per combination, one
                            // combination fills the bag exactly and the outer loop stops.
                            add(name, value->ToString().str());
                        }
                        more = selectors.SetNext();
                    }
                }
                catch (...)
                {
                    // Puts the device selectors back before the exception goes on, so a failure
                    // mid-walk does not leave the device in some other combination.
                    selectors.Restore();
                    throw;
                }
                selectors.Restore();
                // Put the selectors back to what they were, in the bag as in the device.
                FeatureList_t all;
                selectors.GetSelectorList(all);
                for (size_t i = 0; i < all.size(); ++i)
                {
                    bool touched = false;
                    for (auto& w : written)
                        touched = touched || w.first == all[i];
                    // Only selectors that were written to the bag get a closing line, so that
                    // loading ends with them at their restored values.
                    if (touched && IsReadable(all[i]->GetAccessMode()))
                        add(all[i]->GetNode()->GetName().str(), all[i]->ToString().str());
                }
            }
            // The count of stored lines includes the selector lines, not only the features.
            return static_cast<int64_t>(items.size());
        }

        bool CFeatureBag::LoadFromBag(INodeMap* pNodeMap, bool Verify, GenICam::gcstring_vector* pErrorList)
        {
            if (pNodeMap == nullptr)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "LoadFromBag: the node map is a null pointer");
            bool allWritten = true;
            for (const auto& item : m_pEntries->items)
            {
                std::string error;
                // Entries are applied in stored order, so each selector line is set before the
                // values that depend on it.
                INode* node = pNodeMap->GetNode(GenICam::gcstring(item.first));
                IValue* value = dynamic_cast<IValue*>(node);
                if (value == nullptr)
                    error = item.first + ": the node map has no such feature";
                else
                {
                    try
                    {
                        value->FromString(GenICam::gcstring(item.second), Verify);
                    }
                    catch (const Exception& e)
                    {
                        error = item.first + ": " + e.GetErrorMessage();
                    }
                }
                if (!error.empty())
                {
                    // The result is false if any entry failed, whether or not an error list was
                    // given.
                    allWritten = false;
                    if (pErrorList != nullptr)
                        pErrorList->push_back(GenICam::gcstring(error));
                }
            }
            return allWritten;
        }

        std::istream& EatComments(std::istream& _is)
        {
            while (_is.good())
            {
                const int c = _is.peek();
                // Skips whole lines that start with '#' and empty lines, and stops at the first
                // other character or when the stream is no longer good.
                if (c == '#' || c == '\n' || c == '\r')
                {
                    std::string line;
                    std::getline(_is, line);
                    continue;
                }
                break;
            }
            return _is;
        }

        std::ostream& operator<<(std::ostream& os, const CFeatureBag& FeatureBag)
        {
            os << kHeader << '\n';
            const GenICam::gcstring& info = FeatureBag.GetInfo();
            // An empty info text writes no info line at all.
            if (!info.empty())
                os << kInfoPrefix << Escape(info.str()) << '\n';
            GenICam::gcstring name, value;
            for (size_t i = 0; i < FeatureBag.GetNumEntries(); ++i)
            {
                FeatureBag.GetEntry(i, name, value);
                // Names are written unescaped, so a name must not contain a tab or a line break.
                os << name.str() << '\t' << Escape(value.str()) << '\n';
            }
            return os;
        }

        std::istream& operator>>(std::istream& _is, CFeatureBag& FeatureBag)
        {
            FeatureBag.Clear();
            std::string line;
            while (std::getline(_is, line))
            {
                // Strips the carriage return of CRLF files; an escaped "\\r" inside a value is not
                // affected.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Checked before the comment skip, because the info prefix itself starts with '#'.
                if (line.compare(0, sizeof(kInfoPrefix) - 1, kInfoPrefix) == 0)
                {
                    GenICam::gcstring info(Unescape(line.substr(sizeof(kInfoPrefix) - 1)));
                    FeatureBag.SetInfo(info);
                    continue;
                }
                if (line.empty() || line[0] == '#')
                    continue;
                // The split is at the first tab, so the value may hold further raw tabs, while
                // escaped ones come back through Unescape.
                const size_t tab = line.find('\t');
                if (tab == std::string::npos)
                {
                    const std::string msg = "feature bag line '" + line + "' has no tab between name and value";
                    // A malformed line throws, leaving the bag with the entries read before it.
                    OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, msg.c_str());
                }
                FeatureBag.AddEntry(GenICam::gcstring(line.substr(0, tab)), GenICam::gcstring(Unescape(line.substr(tab + 1))));
            }
            // getline sets failbit as well as eofbit on the last read; keeping only eofbit lets
            // the caller see the read as successful.
            if (_is.eof())
                _is.clear(std::ios::eofbit);
            return _is;
        }
    } // namespace GenApi
} // namespace Ostrel
