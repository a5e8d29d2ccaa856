#ifndef OSTREL_GENAPI_NODES_NUMBERNODE_H
#define OSTREL_GENAPI_NODES_NUMBERNODE_H

// What Integer and Float share: the value source, bounds, increment, valid values and cached
// value, written once as a template over the number type.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/NumberText.h"
#include "genapi/nodes/ValueSource.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** How the code that Integer and Float share (NumberImpl) reaches numbers of its type. */
            template <class T>
            struct NumberTraits;

            template <>
            struct NumberTraits<int64_t>
            {
                static constexpr bool kFloat = false;
                static int64_t Of(const Operand& op) { return op.i; }
                static int64_t& Of(Operand& op) { return op.i; }
                static int64_t Read(NodeImpl& node, bool ignoreCache) { return node.ReadAsInt(ignoreCache); }
                // A float's bounds are rounded like its value; an enumeration or a boolean
                // has no bounds to give.
                static int64_t Min(NodeImpl& node)
                {
                    return node.IsFloatValued() ? NodeImpl::RoundToInt(node.GetFloatMin()) : node.GetIntMin();
                }
                static int64_t Max(NodeImpl& node)
                {
                    return node.IsFloatValued() ? NodeImpl::RoundToInt(node.GetFloatMax()) : node.GetIntMax();
                }
                static bool GivesBounds(const NodeImpl& node)
                {
                    return node.IsFloatValued() || node.GetPrincipalInterfaceType() == intfIInteger;
                }
                static bool FromText(const std::string& text, int64_t& value) { return TextToInteger(text, value); }
                static void Write(NodeImpl& node, int64_t value, bool verify) { node.WriteAsInt(value, verify); }
                static void Copy(NodeImpl& node, int64_t value) { node.SetInt(value, false); }
            };

            template <>
            struct NumberTraits<double>
            {
                static constexpr bool kFloat = true;
                static double Of(const Operand& op) { return op.d; }
                static double& Of(Operand& op) { return op.d; }
                static double Read(NodeImpl& node, bool ignoreCache) { return node.ReadAsFloat(ignoreCache); }
                // An integer's bounds carry over to a float over it; an enumeration or a
                // boolean has no bounds to give.
                static double Min(NodeImpl& node)
                {
                    return node.IsFloatValued() ? node.GetFloatMin() : static_cast<double>(node.GetIntMin());
                }
                static double Max(NodeImpl& node)
                {
                    return node.IsFloatValued() ? node.GetFloatMax() : static_cast<double>(node.GetIntMax());
                }
                static bool GivesBounds(const NodeImpl& node)
                {
                    return node.IsFloatValued() || node.GetPrincipalInterfaceType() == intfIInteger;
                }
                static bool FromText(const std::string& text, double& value) { return TextToFloat(text, value); }
                // A float written to an integer node is rounded to the nearest integer.
                static void Write(NodeImpl& node, double value, bool verify)
                {
                    if (node.IsFloatValued())
                        node.SetFloat(value, verify);
                    else
                        node.WriteAsInt(NodeImpl::RoundToInt(value), verify);
                }
                static void Copy(NodeImpl& node, double value) { node.SetFloat(value, false); }
            };

            /**
             * What Integer (T = int64_t) and Float (T = double) share: the value source, the
             * bounds and increment (constants or nodes), the list of valid values, the imposed
             * bounds, Representation and Unit, and the cached value. What differs between the
             * two (increments, the checks of a write, text) stays in IntegerImpl and FloatImpl.
             */
            template <class T>
            class NumberImpl : public NodeImpl
            {
              public:
                NumberImpl(NodeMapImpl& map, std::string name, Kind kind) : NodeImpl(map, std::move(name), kind) {}
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                std::string GetUnit() const override { return m_unit; }
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }

              protected:
                /** The access mode of the value's source, unless a bound cannot be read. */
                EAccessMode OwnAccessMode() override;

                // Reads and writes are the hot paths: they stay inline.

                /**
                 * The value, from the cache when it may be; else read from its source, checked
                 * when verify is set, and cached when allowed.
                 */
                T Get(bool verify, bool ignoreCache, const SourceLocation& where)
                {
                    if (m_valid && !ignoreCache && !verify)
                        return m_cached;
                    ValueBusyGuard busy(*this);
                    CheckReadable(where);
                    const Operand* constant = nullptr;
                    NodeImpl* node = m_source.Current(*this, &constant);
                    const T value = node ? NumberTraits<T>::Read(*node, ignoreCache) : NumberTraits<T>::Of(*constant);
                    if (verify)
                        VerifyRead(value, where);
                    if (node == nullptr || ValueCacheAllowed())
                    {
                        m_cached = value;
                        m_valid = true;
                    }
                    return value;
                }
                /** Refuses a value read outside the bounds; the integer and the float message differ. */
                void VerifyRead(T value, const SourceLocation& where);
                /** Writes a value that passed the checks to its node (or keeps it) and on to the copies. */
                void Put(T value, bool verify, const SourceLocation& where)
                {
                    Operand* constant = nullptr;
                    if (NodeImpl* node = m_source.WriteTarget(*this, constant))
                        NumberTraits<T>::Write(*node, value, verify);
                    else
                        NumberTraits<T>::Of(*constant) = value;
                    for (NodeImpl* copy : m_source.copies)
                        NumberTraits<T>::Copy(*copy, value);
                    m_valid = false;
                    AfterWrite();
                }
                /** Min or pMin, else the minimum of BoundsSource(), within the imposed minimum. */
                T LowerBound(const SourceLocation& where);
                /** Max or pMax, else the maximum of BoundsSource(), within the imposed maximum. */
                T UpperBound(const SourceLocation& where);
                /** The single node the value comes from, when its bounds apply to this node. */
                NodeImpl* BoundsSource() const;
                /** The node whose increment this number has, when it has none of its own. */
                NodeImpl* IncSource() const;
                /** The valid values from lo to hi. */
                std::vector<T> ValidValuesWithin(T lo, T hi) const;

                ValueSource m_source;
                Operand m_min, m_max, m_inc;
                std::vector<T> m_validValues;
                T m_imposedMin = std::numeric_limits<T>::lowest();
                T m_imposedMax = std::numeric_limits<T>::max();
                ERepresentation m_representation = _UndefinedRepresentation;
                std::string m_unit;
                T m_cached = 0;
                bool m_valid = false;
            };

            template <>
            void NumberImpl<int64_t>::VerifyRead(int64_t value, const SourceLocation& where);
            template <>
            void NumberImpl<double>::VerifyRead(double value, const SourceLocation& where);
            extern template class NumberImpl<int64_t>;
            extern template class NumberImpl<double>;
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
