#include "genapi/nodes/NumberNode.h"

#include <algorithm>

#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                template <class T>
                T Evaluate(const Operand& op)
                {
                    return op.node != nullptr ? NumberTraits<T>::Read(*op.node, false) : NumberTraits<T>::Of(op);
                }
            } // namespace

            template <class T>
            bool NumberImpl<T>::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                constexpr bool floatValued = NumberTraits<T>::kFloat;
                if (m_source.Configure(loader, *this, el, floatValued))
                    return true;
                if (loader.ReadOperand(*this, el, "Min", floatValued, m_min) || loader.ReadOperand(*this, el, "Max", floatValued, m_max) ||
                    loader.ReadOperand(*this, el, "Inc", floatValued, m_inc))
                    return true;
                if (ReadNumberFormat(*this, el, m_representation, m_unit, OSTREL_HERE))
                    return true;
                if (!Is(el, "ValidValueSet"))
                    return false;
                // Values separated by semicolons; an item that is not a number is passed over.
                std::string set = el.child_value();
                size_t pos = 0;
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
                m_valid = false;
            }

            template <class T>
            NodeImpl* NumberImpl<T>::BoundsSource() const
            {
                // Without bounds of its own a number has those of the single node (not an
                // indexed one) its value comes from, when that node has bounds of this type.
                NodeImpl* node = m_source.index == nullptr ? m_source.value.node : nullptr;
                return node != nullptr && NumberTraits<T>::GivesBounds(*node) ? node : nullptr;
            }

            template <class T>
            NodeImpl* NumberImpl<T>::IncSource() const
            {
                // Without an increment of its own a number steps like the node its value comes
                // from, also when it narrows that node's bounds with its own, as GenApi does: an
                // integer like an integer; a float like an integer, or like a float that has an
                // increment.
                NodeImpl* source = m_inc.present ? nullptr : BoundsSource();
                if (source == nullptr)
                    return nullptr;
                if (source->GetPrincipalInterfaceType() == intfIInteger)
                    return source;
                if (!NumberTraits<T>::kFloat || !source->IsFloatValued())
                    return nullptr;
                DepthGuard depth(*this); // floats over floats may form a cycle
                return source->HasFloatInc() ? source : nullptr;
            }

            template <class T>
            T NumberImpl<T>::LowerBound(const SourceLocation& where)
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(where);
                T lo = std::numeric_limits<T>::lowest();
                if (m_min.present)
                    lo = Evaluate<T>(m_min);
                else if (NodeImpl* source = BoundsSource())
                    lo = NumberTraits<T>::Min(*source);
                return std::max(lo, m_imposedMin);
            }

            template <class T>
            T NumberImpl<T>::UpperBound(const SourceLocation& where)
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(where);
                T hi = std::numeric_limits<T>::max();
                if (m_max.present)
                    hi = Evaluate<T>(m_max);
                else if (NodeImpl* source = BoundsSource())
                    hi = NumberTraits<T>::Max(*source);
                return std::min(hi, m_imposedMax);
            }

            template <class T>
            std::vector<T> NumberImpl<T>::ValidValuesWithin(T lo, T hi) const
            {
                std::vector<T> out;
                for (T v : m_validValues)
                    if (v >= lo && v <= hi)
                        out.push_back(v);
                return out;
            }

            template <class T>
            EAccessMode NumberImpl<T>::OwnAccessMode()
            {
                DepthGuard depth(*this);
                // A number whose bounds cannot be read cannot be used either.
                EAccessMode mode = m_source.Access(*this);
                for (NodeImpl* bound : {m_min.node, m_max.node, m_inc.node})
                    mode = AccessNeeding(mode, bound);
                return mode;
            }

            template class NumberImpl<int64_t>;
            template class NumberImpl<double>;
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
