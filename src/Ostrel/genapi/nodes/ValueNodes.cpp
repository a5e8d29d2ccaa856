/*
 * Implements the value nodes Category, Integer and Float (through the NumberImpl<T> template),
 * Boolean, Command, Enumeration with EnumEntry, and String. Most of them take their value through
 * a ValueSource. It holds a local Value, a pValue node, or ValueIndexed choices picked by pIndex
 * with a ValueDefault, plus pValueCopy nodes that receive each write. Each node's access mode is
 * derived from that source in SourceAccess and, for numbers, lowered by their bound nodes in
 * BoundsAccess. A number with no Min, Max or Inc of its own borrows them from a single pValue node
 * that has them.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "genapi/xml/ElementReading.h"
#include "genapi/nodes/NodeKinds.h"
#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/nodes/NumberText.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            // ------------------------------------------------------------ ValueSource

            bool ValueSource::Configure(NodeLoader& loader, NodeImpl& owner, pugi::xml_node el, bool floatValued)
            {
                // The node a value comes from is written as well as read.
                Operand op;
                // Value fills the plain operand directly; ValueIndexed is read into op first
                // because each one is stored with its Index. Every value node found is passed to
                // loader.Writes.
                if (loader.ReadOperand(owner, el, "Value", floatValued, value))
                    loader.Writes(owner, value.node);
                else if (loader.ReadOperand(owner, el, "ValueIndexed", floatValued, op))
                {
                    loader.Writes(owner, op.node);
                    // The Index attribute is parsed with base 0, so "0x10" gives 16 and "010"
                    // gives 8.
                    const int64_t idx = std::strtoll(el.attribute("Index").value(), nullptr, 0);
                    indexed.emplace_back(idx, op);
                }
                else if (loader.ReadOperand(owner, el, "ValueDefault", floatValued, indexDefault))
                    loader.Writes(owner, indexDefault.node);
                else if (Is(el, "pValueCopy"))
                {
                    // Copies are kept in document order; Boolean and Enumeration repeat each write
                    // to every one of them.
                    NodeImpl* copy = loader.Ref(owner, el);
                    loader.Writes(owner, copy);
                    copies.push_back(copy);
                }
                else if (Is(el, "pIndex"))
                    index = loader.ReadRef(owner, el);
                else
                    return false;
                return true;
            }

            // Returns the node that now holds the value, or null with *constant pointing at the
            // constant operand that holds it. With pIndex, the index is read and matched against
            // the ValueIndexed entries in load order, and the first match wins; e.g. entries for 0
            // and 2 with index 2 pick the second. An index with no match falls back to
            // ValueDefault and fails when there is none. Without pIndex the pValue node or the
            // local Value is used, and a node with neither fails.
            NodeImpl* ValueSource::Current(NodeImpl& owner, const Operand** constant)
            {
                *constant = nullptr;
                if (index != nullptr)
                {
                    // Passes false, so a cached index value may be used.
                    const int64_t i = index->ReadAsInt(false);
                    for (auto& entry : indexed)
                        if (entry.first == i)
                        {
                            if (entry.second.node)
                                return entry.second.node;
                            *constant = &entry.second;
                            return nullptr;
                        }
                    if (!indexDefault.present)
                        owner.Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            "index " + std::to_string(i) + " (from '" + index->Name() + "') has no value and there is no default",
                            __func__);
                    if (indexDefault.node)
                        return indexDefault.node;
                    *constant = &indexDefault;
                    return nullptr;
                }
                if (value.node)
                    return value.node;
                if (!value.present)
                    owner.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "has neither Value nor pValue", __func__);
                *constant = &value;
                return nullptr;
            }

            // Fails with an access error for a write that would reach a constant chosen through
            // pIndex.
            void ValueSource::RefuseConstantWrite(const NodeImpl& owner, const char* func)
            {
                owner.Fail(OSTREL_ERR_GENICAM_ACCESS, "the selected indexed value is a constant and cannot be written", func);
            }

            // Only the pValue node and the index node are searched; ValueIndexed, default and copy
            // nodes are not.
            const NodeImpl* ValueSource::UnconnectedRegister(const NodeImpl& owner) const
            {
                DepthGuard depth(owner);
                for (const NodeImpl* n : {value.node, index})
                    if (n != nullptr)
                        if (const NodeImpl* r = n->UnconnectedRegister())
                            return r;
                return nullptr;
            }

            namespace
            {
                // Access from the source. Any unimplemented copy makes the node NI. A source for
                // which IsLocal() holds is RW. An unreadable index gives NA, since no value can be
                // chosen. A chosen indexed constant is RO and a plain constant RW. Otherwise the
                // mode is that of the current source node.
                EAccessMode SourceAccess(ValueSource& source, NodeImpl& owner)
                {
                    // A value written on to copies is as implemented as the least of them.
                    for (NodeImpl* copy : source.copies)
                        if (copy->GetAccessMode() == NI)
                            return NI;
                    if (source.IsLocal())
                        return RW;
                    if (source.index != nullptr && !IsReadable(source.index->GetAccessMode()))
                        return NA;
                    const Operand* constant = nullptr;
                    // Current reads the index node, so this can fail as Current does when the
                    // index matches no entry and there is no default.
                    NodeImpl* node = source.Current(owner, &constant);
                    if (node == nullptr)
                        return source.index != nullptr ? RO : RW;
                    return node->GetAccessMode();
                }

                // A number whose bounds cannot be read cannot be used either.
                EAccessMode BoundsAccess(EAccessMode mode, std::initializer_list<NodeImpl*> bounds)
                {
                    if (mode == NI || mode == _CycleDetectAccesMode)
                        return mode;
                    EAccessMode result = mode;
                    for (NodeImpl* b : bounds)
                        if (b != nullptr)
                        {
                            const EAccessMode m = b->GetAccessMode();
                            if (m == NI || m == _CycleDetectAccesMode)
                                return m;
                            if (!IsReadable(m))
                                result = NA;
                        }
                    return result;
                }
            } // namespace

            // ------------------------------------------------------------ Category

            bool CategoryImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Only pFeature children belong to a category; each is appended in document order
                // and duplicates are kept.
                if (!Is(el, "pFeature"))
                    return false;
                m_features.push_back(loader.Ref(*this, el));
                return true;
            }

            // An empty category counts as readable; a feature caught in a cycle counts like an
            // unimplemented one.
            EAccessMode CategoryImpl::OwnAccessMode()
            {
                // A category is usable while at least one of its features is implemented.
                if (m_features.empty())
                    return RO;
                for (NodeImpl* f : m_features)
                {
                    const EAccessMode m = f->GetAccessMode();
                    if (m != NI && m != _CycleDetectAccesMode)
                        return RO;
                }
                return NI;
            }

            // m_visibilityBusy stops a category that reaches itself through its features from
            // recursing; the inner call falls back to the node's own visibility. Starting from
            // Invisible, the smallest feature visibility wins.
            EVisibility CategoryImpl::GetVisibility() const
            {
                // A category is as visible as its most visible feature.
                if (m_features.empty() || m_visibilityBusy)
                    return NodeImpl::GetVisibility();
                m_visibilityBusy = true;
                EVisibility v = Invisible;
                for (NodeImpl* f : m_features)
                {
                    const EVisibility fv = f->GetVisibility();
                    if (fv < v)
                        v = fv;
                }
                m_visibilityBusy = false;
                // A visibility the user set is combined with the computed one.
                if (m_userVisibility != _UndefinedVisibility)
                    v = Combine(v, m_userVisibility);
                return v;
            }

            std::string CategoryImpl::ToString(bool, bool)
            {
                CheckReadable(__func__);
                // A category's text is its display name.
                return GetDisplayName().str();
            }

            void CategoryImpl::GetFeatures(std::vector<NodeImpl*>& out)
            {
                out.insert(out.end(), m_features.begin(), m_features.end());
            }

            // ------------------------------------------------------------ Integer and Float

            namespace
            {
                // An operand holding a node is read through NumberTraits with the cache allowed; a
                // constant operand gives its stored number.
                template <class T>
                T Evaluate(const Operand& op)
                {
                    return op.node != nullptr ? NumberTraits<T>::Read(*op.node, false) : NumberTraits<T>::Of(op);
                }
            } // namespace

            template <class T>
            bool NumberImpl<T>::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Integer and Float share this parser; floatValued tells ReadOperand which kind of
                // number to expect.
                constexpr bool floatValued = NumberTraits<T>::kFloat;
                // Value-source elements are tried first, then Min, Max and Inc, then the number
                // format, and last ValidValueSet.
                if (m_source.Configure(loader, *this, el, floatValued))
                    return true;
                if (loader.ReadOperand(*this, el, "Min", floatValued, m_min) || loader.ReadOperand(*this, el, "Max", floatValued, m_max) ||
                    loader.ReadOperand(*this, el, "Inc", floatValued, m_inc))
                    return true;
                if (ReadNumberFormat(*this, el, m_representation, m_unit, __func__))
                    return true;
                if (!Is(el, "ValidValueSet"))
                    return false;
                // Values separated by semicolons; an item that is not a number is passed over.
                std::string set = el.child_value();
                size_t pos = 0;
                // pos <= size lets a trailing ';' still pass an empty last item to FromText; e.g.
                // "1;2;3" adds 1, 2 and 3 in that order.
                while (pos <= set.size())
                {
                    size_t end = set.find(';', pos);
                    T v;
                    if (NumberTraits<T>::FromText(set.substr(pos, end == std::string::npos ? std::string::npos : end - pos), v))
                        m_validValues.push_back(v);
                    if (end == std::string::npos)
                        break;
                    pos = end + 1;
                }
                return true;
            }

            template <class T>
            void NumberImpl<T>::InvalidateOwn()
            {
                NodeImpl::InvalidateOwn();
                // Also clears the number's own cached value.
                m_valid = false;
            }

            template <class T>
            NodeImpl* NumberImpl<T>::BoundsSource() const
            {
                // Without bounds of its own a number has those of the single node (not an
                // indexed one) its value comes from, when that node has bounds of this type.
                NodeImpl* node = m_source.index == nullptr ? m_source.value.node : nullptr;
                // Bounds come only from a plain pValue node that gives bounds of this type; a node
                // chosen by pIndex never lends its bounds.
                return node != nullptr && NumberTraits<T>::GivesBounds(*node) ? node : nullptr;
            }

            template <class T>
            NodeImpl* NumberImpl<T>::IntegerIncSource() const
            {
                // Only an integer's increment carries over (a float source steps by any amount),
                // also when the number narrows the source's bounds with its own, as GenApi does.
                NodeImpl* source = m_inc.present ? nullptr : BoundsSource();
                // An Inc of the node's own always wins; otherwise only an integer source's
                // increment is inherited.
                return source != nullptr && source->GetPrincipalInterfaceType() == intfIInteger ? source : nullptr;
            }

            // Starts from the lowest T, takes Min if present or else the bounds source's minimum,
            // and never goes below m_imposedMin; e.g. Min 10 with an imposed minimum of 16 gives
            // 16.
            template <class T>
            T NumberImpl<T>::LowerBound(const char* func)
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(func);
                T lo = std::numeric_limits<T>::lowest();
                if (m_min.present)
                    lo = Evaluate<T>(m_min);
                else if (NodeImpl* source = BoundsSource())
                    lo = NumberTraits<T>::Min(*source);
                return std::max(lo, m_imposedMin);
            }

            template <class T>
            T NumberImpl<T>::UpperBound(const char* func)
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(func);
                T hi = std::numeric_limits<T>::max();
                if (m_max.present)
                    hi = Evaluate<T>(m_max);
                else if (NodeImpl* source = BoundsSource())
                    hi = NumberTraits<T>::Max(*source);
                // Capped by m_imposedMax, so Max 100 with an imposed maximum of 64 gives 64.
                return std::min(hi, m_imposedMax);
            }

            // Keeps list order and duplicates; both bounds are inclusive.
            template <class T>
            std::vector<T> NumberImpl<T>::ValidValuesWithin(T lo, T hi) const
            {
                std::vector<T> out;
                for (T v : m_validValues)
                    if (v >= lo && v <= hi)
                        out.push_back(v);
                return out;
            }

            // ------------------------------------------------------------ Integer

            template <>
            void NumberImpl<int64_t>::VerifyRead(int64_t value, const char* func)
            {
                // A read value equal to either bound passes; one outside fails, with both bounds
                // in the message.
                const int64_t lo = GetIntMin(), hi = GetIntMax();
                if (value < lo || value > hi)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "value " + std::to_string(value) + " read is outside " + std::to_string(lo) + " to " + std::to_string(hi), func);
            }

            // Explicit instantiation, so the template members defined here exist for int64_t.
            template class NumberImpl<int64_t>;

            EAccessMode IntegerImpl::OwnAccessMode()
            {
                DepthGuard depth(*this);
                // Integer access is its source's access, lowered by that of its Min, Max and Inc
                // nodes.
                return BoundsAccess(SourceAccess(m_source, *this), {m_min.node, m_max.node, m_inc.node});
            }

            void IntegerImpl::SetInt(int64_t value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(__func__);
                // Range, list and increment are checked only with verify; without it the value
                // goes straight to Put.
                if (verify)
                {
                    const int64_t lo = GetIntMin(), hi = GetIntMax();
                    RequireInRange(value, lo, hi, __func__);
                    // Only an increment above 1 is checked, counted from the lower bound; e.g. Min
                    // 4 and Inc 8 accept 12 and 20 and refuse 16. An increment of 0 or less is not
                    // checked.
                    const int64_t inc = GetIntInc();
                    // With a ValidValueSet the value must be one of the listed values and the
                    // increment is not checked; a listed value outside the bounds has already
                    // failed RequireInRange.
                    if (GetIntIncMode() == listIncrement)
                    {
                        if (std::find(m_validValues.begin(), m_validValues.end(), value) == m_validValues.end())
                            Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " is not in the list of valid values", __func__);
                    }
                    else if (inc > 1 && (value - lo) % inc != 0)
                        Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            "value " + std::to_string(value) + " does not match the increment " + std::to_string(inc) + " from " +
                                std::to_string(lo),
                            __func__);
                }
                Put(value, verify, __func__);
            }

            int64_t IntegerImpl::GetIntInc()
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(__func__);
                if (m_inc.present)
                    return EvalInt(m_inc, false); // reported as the device gives it, even when not positive
                // Without an Inc, an integer pValue's increment is inherited; with no such source
                // the increment is 1.
                if (NodeImpl* source = IntegerIncSource())
                    return source->GetIntInc();
                return 1;
            }

            EIncMode IntegerImpl::GetIntIncMode()
            {
                // Any ValidValueSet makes the increment a list, whatever Inc says.
                return m_validValues.empty() ? fixedIncrement : listIncrement;
            }

            std::vector<int64_t> IntegerImpl::GetIntValidValues(bool bounded)
            {
                // Unbounded returns the whole parsed list; bounded keeps only the values within
                // the current bounds.
                if (!bounded)
                    return m_validValues;
                const int64_t lo = GetIntMin(), hi = GetIntMax();
                return ValidValuesWithin(lo, hi);
            }

            ERepresentation IntegerImpl::GetRepresentation()
            {
                DepthGuard depth(*this);
                // A float's representation does not carry over to an integer.
                NodeImpl* source = m_source.value.node;
                // With a float source or no source, RepresentationFrom gets null, so only the
                // node's own element counts.
                return RepresentationFrom(m_representation, source != nullptr && !source->IsFloatValued() ? source : nullptr);
            }

            std::string IntegerImpl::ToString(bool verify, bool ignoreCache)
            {
                return IntegerToText(GetInt(verify, ignoreCache), GetRepresentation());
            }

            void IntegerImpl::FromString(const std::string& text, bool verify)
            {
                // IntegerFromText parses the text or fails; SetInt then checks the value when
                // verify is set.
                SetInt(IntegerFromText(text, __func__), verify);
            }

            // ------------------------------------------------------------ Float

            template <>
            void NumberImpl<double>::VerifyRead(double value, const char* func)
            {
                // Unlike the integer check, the message leaves out the bounds and prints the value
                // with six digits.
                if (value < GetFloatMin() || value > GetFloatMax())
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + FloatToText(value, fnAutomatic, 6) + " read is outside its range", func);
            }

            template class NumberImpl<double>;

            bool FloatImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Display elements, notation and precision, are tried before the shared number
                // elements.
                return ReadFloatDisplay(loader, *this, el, m_notation, m_precision, __func__) || NumberImpl::ConfigureElement(loader, el);
            }

            EAccessMode FloatImpl::OwnAccessMode()
            {
                // Same rule as for Integer: the source's access, lowered by the Min, Max and Inc
                // nodes.
                return BoundsAccess(SourceAccess(m_source, *this), {m_min.node, m_max.node, m_inc.node});
            }

            void FloatImpl::SetFloat(double value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(__func__);
                if (verify)
                {
                    // A float is only range-checked here; its increment and valid values are not
                    // enforced on write.
                    const double lo = GetFloatMin(), hi = GetFloatMax();
                    RequireInRange(value, lo, hi, __func__);
                }
                Put(value, verify, __func__);
            }

            double FloatImpl::GetFloatInc()
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(__func__);
                if (m_inc.present)
                    return EvalFloat(m_inc, false);
                // An integer source's increment is converted to double; a float without Inc or
                // such a source fails.
                if (NodeImpl* source = IntegerIncSource())
                    return static_cast<double>(source->GetIntInc());
                Fail(OSTREL_ERR_GENICAM_RUN_TIME, "has no increment", __func__);
            }

            EIncMode FloatImpl::GetFloatIncMode()
            {
                if (!m_validValues.empty())
                    return listIncrement;
                // noIncrement in exactly the case where GetFloatInc fails, with neither Inc nor an
                // integer source.
                return m_inc.present || IntegerIncSource() != nullptr ? fixedIncrement : noIncrement;
            }

            std::vector<double> FloatImpl::GetFloatValidValues(bool bounded)
            {
                if (!bounded)
                    return m_validValues;
                const double lo = GetFloatMin(), hi = GetFloatMax();
                return ValidValuesWithin(lo, hi);
            }

            ERepresentation FloatImpl::GetRepresentation()
            {
                DepthGuard depth(*this);
                // Unlike Integer, any source node lends its representation, integer or float.
                return RepresentationFrom(m_representation, m_source.value.node);
            }

            std::string FloatImpl::ToString(bool verify, bool ignoreCache)
            {
                return FloatToText(GetFloat(verify, ignoreCache), m_notation, m_precision);
            }

            void FloatImpl::FromString(const std::string& text, bool verify)
            {
                SetFloat(FloatFromText(text, __func__), verify);
            }

            // ------------------------------------------------------------ Boolean

            bool BooleanImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // The local Value is stored as 1 or 0 in the source operand; the match is
                // case-sensitive, so "True" fails.
                if (Is(el, "Value"))
                {
                    // A local Boolean holds true or false (schema xs:boolean).
                    const std::string text = el.child_value();
                    m_source.value.present = true;
                    if (text == "true" || text == "1")
                        m_source.value.i = 1;
                    else if (text == "false" || text == "0")
                        m_source.value.i = 0;
                    else
                        Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "Value '" + text + "' is not true or false", __func__);
                    return true;
                }
                // The other value elements are read as integer operands.
                if (m_source.Configure(loader, *this, el, false))
                    return true;
                // OnValue and OffValue map the source's integer to true and false.
                if (Is(el, "OnValue"))
                    m_onValue = loader.Int(*this, el);
                else if (Is(el, "OffValue"))
                    m_offValue = loader.Int(*this, el);
                else
                    return false;
                return true;
            }

            EAccessMode BooleanImpl::OwnAccessMode()
            {
                return SourceAccess(m_source, *this);
            }

            // A local constant is true when non-zero, while an indexed constant is true only when
            // it equals OnValue. A node's value must equal OnValue or OffValue, or the read fails;
            // e.g. On 1, Off 0 and a read 2 fails.
            bool BooleanImpl::GetBool(bool verify, bool ignoreCache)
            {
                ValueBusyGuard busy(*this);
                CheckReadable(__func__);
                const Operand* constant = nullptr;
                NodeImpl* node = m_source.Current(*this, &constant);
                if (node == nullptr)
                    return m_source.IsLocal() ? constant->i != 0 : constant->i == m_onValue;
                const int64_t value = node->ReadAsInt(ignoreCache);
                if (value == m_onValue)
                    return true;
                if (value == m_offValue)
                    return false;
                Fail(OSTREL_ERR_GENICAM_LOGICAL,
                    "value '" + std::to_string(value) + "' is neither true (" + std::to_string(m_onValue) + ") nor false (" +
                        std::to_string(m_offValue) + ")",
                    __func__);
            }

            int64_t BooleanImpl::GetInt(bool verify, bool ignoreCache)
            {
                return GetBool(verify, ignoreCache) ? 1 : 0;
            }

            void BooleanImpl::SetBool(bool value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(__func__);
                // The raw value written to a node is OnValue or OffValue, but a local Value stores
                // 1 or 0.
                const int64_t raw = value ? m_onValue : m_offValue;
                // When WriteTarget gives no node, the local operand takes the value.
                if (NodeImpl* node = m_source.WriteTarget(*this, __func__))
                    node->SetInt(raw, verify);
                else
                    m_source.value.i = value ? 1 : 0;
                // Each pValueCopy gets the same raw value, written without verify.
                for (NodeImpl* copy : m_source.copies)
                    copy->SetInt(raw, false);
                AfterWrite();
            }

            std::string BooleanImpl::ToString(bool verify, bool ignoreCache)
            {
                // A Boolean prints as 1 or 0, never as true or false.
                return GetBool(verify, ignoreCache) ? "1" : "0";
            }

            void BooleanImpl::FromString(const std::string& text, bool verify)
            {
                // Blanks and tabs are dropped anywhere and case is folded, so " TRUE " and "t r u
                // e" both set true.
                std::string t;
                for (char c : text)
                    if (c != ' ' && c != '\t')
                        t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (t == "1" || t == "true")
                    SetBool(true, verify);
                else if (t == "0" || t == "false")
                    SetBool(false, verify);
                else
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' is not a boolean (true, false, 1 or 0)", __func__);
            }

            // ------------------------------------------------------------ Command

            bool CommandImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (m_source.Configure(loader, *this, el, false))
                    return true;
                // CommandValue is the integer that Execute writes; without it Execute writes 1.
                return loader.ReadOperand(*this, el, "CommandValue", false, m_commandValue);
            }

            EAccessMode CommandImpl::OwnAccessMode()
            {
                EAccessMode mode = SourceAccess(m_source, *this);
                // A CommandValue node that cannot be read makes an otherwise writable command NA,
                // because Execute could not compute what to write.
                if (m_commandValue.IsNode() && !IsReadable(m_commandValue.node->GetAccessMode()) && IsWritable(mode))
                    return NA;
                return mode;
            }

            void CommandImpl::Execute(bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(__func__);
                const int64_t command = m_commandValue.present ? EvalInt(m_commandValue, false) : 1;
                const Operand* constant = nullptr;
                NodeImpl* node = m_source.Current(*this, &constant);
                // With a source node the command value is written and the node's cache dropped; a
                // local Value just stores it; an indexed constant is left unchanged.
                if (node != nullptr)
                {
                    node->SetInt(command, verify);
                    // The device clears a command by itself: the next read must ask it.
                    node->InvalidateOwn();
                }
                else if (m_source.IsLocal())
                    m_source.value.i = command;
                AfterWrite();
            }

            // The command counts as done when there is no source node, the node is unreadable, or
            // it holds anything but the command value, read past the cache; e.g. CommandValue 1
            // and a read 0 mean done. With verify, the readability check runs only for an NI node.
            bool CommandImpl::IsDone(bool verify)
            {
                ValueBusyGuard busy(*this);
                if (verify && GetAccessMode() == NI)
                    CheckReadable(__func__);
                const Operand* constant = nullptr;
                NodeImpl* node = m_source.Current(*this, &constant);
                if (node == nullptr)
                    return true;
                if (!IsReadable(node->GetAccessMode()))
                    return true;
                const int64_t command = m_commandValue.present ? EvalInt(m_commandValue, false) : 1;
                const bool done = node->ReadAsInt(true) != command;
                // Completion runs the same AfterWrite step that Execute does.
                if (done)
                    AfterWrite();
                return done;
            }

            std::string CommandImpl::ToString(bool verify, bool)
            {
                // As text a command is "1" while it runs and "0" once it is done.
                CheckReadable(__func__);
                return IsDone(verify) ? "0" : "1";
            }

            void CommandImpl::FromString(const std::string& text, bool verify)
            {
                // Only 1 and true in three spellings start the command; 0 and false are refused,
                // not ignored.
                if (text == "1" || text == "true" || text == "TRUE" || text == "True")
                    Execute(verify);
                else
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' does not start the command (give 1 or true)", __func__);
            }

            // ------------------------------------------------------------ Enumeration

            bool EnumerationImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Each entry is a separate node named EnumEntry_<enumeration>_<Name>, looked up in
                // the map, attached to this enumeration and listed. An entry not found is passed
                // over, but the element still counts as read.
                if (Is(el, "EnumEntry"))
                {
                    const std::string entryName = "EnumEntry_" + m_name + "_" + el.attribute("Name").value();
                    auto* entry = dynamic_cast<EnumEntryImpl*>(loader.Map().FindImpl(entryName));
                    if (entry != nullptr)
                    {
                        entry->SetEnumeration(this);
                        AddEntry(entry);
                        // Passed to loader.Reads, as the enumeration's access mode reads each
                        // entry's mode.
                        loader.Reads(*this, entry);
                    }
                    return true;
                }
                return m_source.Configure(loader, *this, el, false);
            }

            void EnumerationImpl::InvalidateOwn()
            {
                NodeImpl::InvalidateOwn();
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
                if (!anyEntry)
                    return NI;
                const EAccessMode mode = SourceAccess(m_source, *this);
                if (!anyAvailable && mode != NI)
                    return NA;
                return mode;
            }

            int64_t EnumerationImpl::GetInt(bool verify, bool ignoreCache)
            {
                // The cache answers only when neither verify nor ignoreCache is set, so verify
                // always checks a freshly read value.
                if (m_valid && !ignoreCache && !verify)
                    return m_cached;
                ValueBusyGuard busy(*this);
                CheckReadable(__func__);
                const Operand* constant = nullptr;
                NodeImpl* node = m_source.Current(*this, &constant);
                // A constant source, local or indexed, gives its stored integer.
                const int64_t value = node ? node->ReadAsInt(ignoreCache) : constant->i;
                if (verify && GetEntryByValue(value) == nullptr)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " read is not the value of any entry", __func__);
                // A constant is always cached; a node's value only when caching is allowed.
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
                CheckWritable(__func__);
                // GetEntryByValue prefers an implemented entry, so a value shared by several
                // entries resolves to the implemented one.
                NodeImpl* entry = GetEntryByValue(value);
                if (entry == nullptr)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "no entry has the value " + std::to_string(value), __func__);
                // The entry's availability is checked only with verify.
                if (verify && !IsAvailable(entry->GetAccessMode()))
                    Fail(OSTREL_ERR_GENICAM_ACCESS, "entry '" + entry->GetSymbolic() + "' is not available", __func__);
                if (NodeImpl* node = m_source.WriteTarget(*this, __func__))
                    node->SetInt(value, verify);
                else
                    m_source.value.i = value;
                for (NodeImpl* copy : m_source.copies)
                    copy->SetInt(value, false);
                // The cache is cleared rather than set, so the next GetInt reads the written value
                // back.
                m_valid = false;
                AfterWrite();
            }

            void EnumerationImpl::GetSymbolics(std::vector<std::string>& out)
            {
                // Only available entries are listed, in load order.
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
                // Symbolics are compared exactly and case-sensitively; the first match in load
                // order wins.
                for (EnumEntryImpl* e : m_entries)
                    if (std::strcmp(e->GetSymbolicRef().c_str(), symbolic) == 0)
                        return e;
                return nullptr;
            }

            // Two passes, first for an implemented entry with the value and then for any entry;
            // e.g. value 3 on an NI entry and an RW entry returns the RW one.
            NodeImpl* EnumerationImpl::GetEntryByValue(int64_t value)
            {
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
                // A value that no entry carries fails here even without verify.
                const int64_t value = GetInt(verify, ignoreCache);
                NodeImpl* entry = GetEntryByValue(value);
                if (entry == nullptr)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " is not the value of any entry", __func__);
                return entry->GetSymbolic();
            }

            void EnumerationImpl::FromString(const std::string& text, bool verify)
            {
                NodeImpl* entry = GetEntryByName(text.c_str());
                if (entry == nullptr)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "has no entry '" + text + "'", __func__);
                // FromString always checks availability, even with verify off, before SetInt.
                if (!IsAvailable(entry->GetAccessMode()))
                    Fail(OSTREL_ERR_GENICAM_ACCESS, "entry '" + text + "' is not available", __func__);
                SetInt(entry->GetEntryValue(), verify);
            }

            // ------------------------------------------------------------ EnumEntry

            bool EnumEntryImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (Is(el, "Value"))
                    m_value = loader.Int(*this, el);
                else if (Is(el, "NumericValue"))
                {
                    // m_hasNumeric tells a NumericValue of 0 apart from none.
                    m_numeric = loader.Float(*this, el);
                    m_hasNumeric = true;
                }
                else if (Is(el, "Symbolic"))
                    m_symbolic = el.child_value();
                else if (Is(el, "IsSelfClearing"))
                    m_selfClearing = loader.YesNo(*this, el);
                else
                    return false;
                return true;
            }

            std::string EnumEntryImpl::ToString(bool, bool)
            {
                CheckReadable(__func__);
                // An entry prints as its integer value, not its symbolic.
                return std::to_string(m_value);
            }

            // ------------------------------------------------------------ String

            bool StringImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // A local Value is taken as the element's text, unchanged.
                if (Is(el, "Value"))
                    m_value = el.child_value();
                else if (Is(el, "pValue"))
                {
                    m_pValue = loader.ReadRef(*this, el);
                    loader.Writes(*this, m_pValue);
                }
                else
                    return false;
                return true;
            }

            EAccessMode StringImpl::OwnAccessMode()
            {
                // RW for a local text; otherwise the access mode of pValue.
                return m_pValue ? m_pValue->GetAccessMode() : RW;
            }

            std::string StringImpl::GetString(bool verify, bool ignoreCache)
            {
                ValueBusyGuard busy(*this);
                CheckReadable(__func__);
                // The read is forwarded with the same verify and ignoreCache flags.
                if (m_pValue)
                    return m_pValue->GetString(verify, ignoreCache);
                return m_value;
            }

            void StringImpl::SetString(const std::string& value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(__func__);
                // A local text is replaced whole; otherwise pValue receives the write.
                if (m_pValue)
                    m_pValue->SetString(value, verify);
                else
                    m_value = value;
                AfterWrite();
            }

            int64_t StringImpl::GetMaxLength()
            {
                DepthGuard depth(*this);
                // A local text has no limit, reported as INT64_MAX.
                return m_pValue ? m_pValue->GetMaxLength() : INT64_MAX;
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
