/*
 * Declares ConverterImpl, one class serving both the Converter and IntConverter kinds; m_kind
 * selects float or integer behaviour. The principal interface and IsFloatValued follow that kind,
 * and the integer accessors reject a plain Converter. Imposed integer and float limits share one
 * pair of doubles, so either kind of Impose call narrows the same bounds. The value path runs from
 * m_pValue through m_from on reads and through m_to on writes.
 */
#ifndef OSTREL_GENAPI_NODES_CONVERTERNODE_H
#define OSTREL_GENAPI_NODES_CONVERTERNODE_H

// IntConverter and Converter: another node's value seen through a pair of formulas.

#include <cstdint>
#include <string>
#include <vector>

#include "genapi/formula/FormulaBinding.h"
#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/NumberViews.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** IntConverter and Converter: a pValue seen through a pair of formulas. */
            class ConverterImpl : public FormulaNumberBase
            {
              public:
                using FormulaNumberBase::FormulaNumberBase;
                EInterfaceType GetPrincipalInterfaceType() const override
                {
                    return m_kind == Kind::Converter ? intfIFloat : intfIInteger;
                }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Finish() override;
                bool IsFloatValued() const override { return m_kind == Kind::Converter; }
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                int64_t GetInt(bool verify, bool ignoreCache) override;
                void SetInt(int64_t value, bool verify) override;
                int64_t GetIntMin() override;
                int64_t GetIntMax() override;
                void ImposeIntMin(int64_t value) override { m_imposedMin = static_cast<double>(value); }
                void ImposeIntMax(int64_t value) override { m_imposedMax = static_cast<double>(value); }
                double GetFloat(bool verify, bool ignoreCache) override;
                void SetFloat(double value, bool verify) override;
                double GetFloatMin() override;
                double GetFloatMax() override;
                void ImposeFloatMin(double value) override { m_imposedMin = value; }
                void ImposeFloatMax(double value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override;

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                double From(double raw, bool ignoreCache);
                double To(double value, bool ignoreCache);
                void Bounds(double& lo, double& hi);
                // Set from the pValue element; Finish refuses to complete without it.
                NodeImpl* m_pValue = nullptr;
                FormulaBinding m_to;
                FormulaBinding m_from;
                // Automatic makes Bounds take the lower and higher of the two mapped ends.
                ESlope m_slope = Automatic;
                ERepresentation m_representation = _UndefinedRepresentation;
                std::string m_unit;
                // The largest finite doubles, so no limit clips the range until an Impose call
                // narrows it.
                double m_imposedMin = -1.7976931348623157e308;
                double m_imposedMax = 1.7976931348623157e308;
                // m_cached serves Converter reads and m_cachedInt serves IntConverter reads.
                double m_cached = 0.0;
                int64_t m_cachedInt = 0;
                // Set after a read only when ValueCacheAllowed permits it; cleared by every write
                // and by InvalidateOwn.
                bool m_valid = false;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
