/*
 * Walks every combination of the values of the selectors that select a feature, like an odometer.
 * Each selector is one digit, and the innermost digit advances fastest. The constructor collects
 * the selectors through GetSelectingFeatures, including the selectors of selectors. SetFirst saves
 * the current values and sets each selector to its first valid value. SetNext advances with carry
 * and refills the inner value lists, and Restore writes the saved values back. The changed flags
 * record which selectors the last step set, so that GetSelectorList can report only those.
 */
#include "OstrelGenApi/SelectorSet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "OstrelGenApi/Pointer"
#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace
        {
            // Selector values are walked at most this many per selector: a selector with a
            // wider range (an index into a large table, say) is walked over its first values.
            constexpr int64_t kMaxValuesPerSelector = 4096;

            // Fills out with the values the selector can take right now. It is left empty when the
            // selector is not both readable and writable, or is not an enumeration, integer or
            // boolean.
            void ValidValues(IValue* selector, std::vector<std::string>& out)
            {
                out.clear();
                if (!IsReadable(selector->GetAccessMode()) || !IsWritable(selector->GetAccessMode()))
                    return;
                if (auto* e = dynamic_cast<IEnumeration*>(selector))
                {
                    GenICam::gcstring_vector symbolics;
                    e->GetSymbolics(symbolics);
                    for (size_t i = 0; i < symbolics.size(); ++i)
                        out.push_back(symbolics[i].str());
                }
                else if (auto* i = dynamic_cast<IInteger*>(selector))
                {
                    // The increment is raised to at least 1, so a zero or negative Inc cannot loop
                    // forever. For example, Min 0, Max 10 and Inc 4 give "0", "4" and "8".
                    const int64_t lo = i->GetMin(), hi = i->GetMax(), inc = std::max<int64_t>(1, i->GetInc());
                    for (int64_t v = lo, n = 0; v <= hi && n < kMaxValuesPerSelector; v += inc, ++n)
                    {
                        out.push_back(std::to_string(v));
                        // Stops before v += inc would overflow int64_t, which would wrap v below
                        // hi and keep the loop going.
                        if (v > INT64_MAX - inc)
                            break;
                    }
                }
                else if (dynamic_cast<IBoolean*>(selector) != nullptr)
                {
                    // Booleans are listed as "0" then "1", the text form FromString is given.
                    out.push_back("0");
                    out.push_back("1");
                }
            }
        } // namespace

        // One Digit per selector, in walk order. position indexes values, saved holds the value
        // from before the walk, and changed marks digits set by the last SetFirst or SetNext.
        // started says that saved is filled.
        struct CSelectorSet::Digits
        {
            struct Digit
            {
                IValue* selector = nullptr;
                std::vector<std::string> values;
                size_t position = 0;
                std::string saved;
                bool changed = false;
            };
            std::vector<Digit> digits;
            bool started = false;
        };

        CSelectorSet::CSelectorSet(IBase* pBase) : m_pDigits(new Digits)
        {
            INode* feature = dynamic_cast<INode*>(pBase);
            if (feature == nullptr)
                OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "CSelectorSet: the feature is null or not a node");
            if (Node* node = dynamic_cast<Node*>(feature))
                SetNodeHandle(node->GetNodeHandle());
            // Every selector that selects the feature, and the selectors of those selectors,
            // outermost first.
            std::vector<IValue*> found;
            std::vector<INode*> stack{feature};
            while (!stack.empty())
            {
                INode* n = stack.back();
                stack.pop_back();
                FeatureList_t selecting;
                n->GetSelectingFeatures(selecting);
                for (size_t i = 0; i < selecting.size(); ++i)
                {
                    IValue* s = selecting[i];
                    // Skips null entries and the feature itself. It also skips selectors already
                    // found, so one reached through two paths or a cycle appears once and the walk
                    // terminates.
                    if (s == nullptr || std::find(found.begin(), found.end(), s) != found.end() || s->GetNode() == feature)
                        continue;
                    found.push_back(s);
                    stack.push_back(s->GetNode());
                }
            }
            // A selector found through another one is always found after it, so reversing puts it
            // first.
            std::reverse(found.begin(), found.end());
            for (IValue* s : found)
            {
                Digits::Digit d;
                d.selector = s;
                m_pDigits->digits.push_back(d);
            }
        }

        CSelectorSet::~CSelectorSet()
        {
            delete m_pDigits;
        }

        bool CSelectorSet::IsEmpty()
        {
            return m_pDigits->digits.empty();
        }

        bool CSelectorSet::SetFirst()
        {
            for (auto& d : m_pDigits->digits)
            {
                // The original values are saved only on the first SetFirst after construction or
                // Restore. A repeated SetFirst therefore keeps them. An unreadable selector saves
                // an empty string, which Restore skips.
                if (!m_pDigits->started)
                    d.saved = IsReadable(d.selector->GetAccessMode()) ? d.selector->ToString().str() : std::string();
                d.position = 0;
                d.changed = true;
            }
            m_pDigits->started = true;
            for (auto& d : m_pDigits->digits)
            {
                // Values are taken after the outer selectors are set: they may depend on them.
                ValidValues(d.selector, d.values);
                // Returns false as soon as a selector has no valid value. The selectors before it
                // have already been written, and Restore still applies because started is set.
                if (d.values.empty())
                    return false;
                d.selector->FromString(d.values[0].c_str());
            }
            return true;
        }

        bool CSelectorSet::SetNext(bool Tick)
        {
            auto& digits = m_pDigits->digits;
            for (auto& d : digits)
                d.changed = false;
            if (digits.empty())
                return false;
            // With Tick false, the current positions are written again without advancing, and no
            // digit is marked changed.
            if (!Tick)
            {
                for (auto& d : digits)
                    if (d.position < d.values.size())
                        d.selector->FromString(d.values[d.position].c_str());
                return true;
            }
            // Advance the innermost selector; carry outwards when it wraps.
            size_t i = digits.size();
            // Example: digits {A,B} and {0,1} at positions (0,1). The inner digit cannot advance,
            // so i drops to 1 and the outer moves to B. The inner list is then refilled and set to
            // 0, giving (1,0). At (1,1) nothing can advance and the method returns false.
            while (i > 0)
            {
                auto& d = digits[i - 1];
                if (d.position + 1 < d.values.size())
                {
                    ++d.position;
                    d.changed = true;
                    d.selector->FromString(d.values[d.position].c_str());
                    // The inner selectors start over with the values valid now.
                    for (size_t j = i; j < digits.size(); ++j)
                    {
                        ValidValues(digits[j].selector, digits[j].values);
                        digits[j].position = 0;
                        digits[j].changed = true;
                        // The walk stops when an inner selector has no valid value under the new
                        // outer value.
                        if (digits[j].values.empty())
                            return false;
                        digits[j].selector->FromString(digits[j].values[0].c_str());
                    }
                    return true;
                }
                --i;
            }
            return false;
        }

        void CSelectorSet::Restore()
        {
            // Does nothing before SetFirst or a second time, because started is cleared at the
            // end.
            if (!m_pDigits->started)
                return;
            for (auto& d : m_pDigits->digits)
                if (!d.saved.empty() && IsWritable(d.selector->GetAccessMode()))
                {
                    try
                    {
                        d.selector->FromString(d.saved.c_str());
                    }
                    catch (const Exception&)
                    {
                        // A selector value that is not valid any more stays as it is.
                    }
                }
            m_pDigits->started = false;
        }

        GenICam::gcstring CSelectorSet::ToString()
        {
            // Builds "Name=value" pairs separated by spaces, with the value left blank when
            // unreadable, for example "GainSelector=All LUTIndex=".
            std::string text;
            for (auto& d : m_pDigits->digits)
            {
                if (!text.empty())
                    text += ' ';
                text += d.selector->GetNode()->GetName().str();
                text += '=';
                if (IsReadable(d.selector->GetAccessMode()))
                    text += d.selector->ToString().str();
            }
            return GenICam::gcstring(text);
        }

        // Appends without clearing SelectorList. Incremental mode gives only the selectors set by
        // the last SetFirst or SetNext.
        void CSelectorSet::GetSelectorList(FeatureList_t& SelectorList, bool Incremental)
        {
            for (auto& d : m_pDigits->digits)
                if (!Incremental || d.changed)
                    SelectorList.push_back(d.selector);
        }
    } // namespace GenApi
} // namespace Ostrel
