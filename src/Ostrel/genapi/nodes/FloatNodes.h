/*
 * Declares the two float node classes; both report the IFloat interface and return true from
 * IsFloatValued, which integer and float nodes check when a source is float-valued. FloatImpl
 * builds on the number base, taking its bounds from LowerBound and UpperBound and its increment
 * from its own element or a source node. FloatRegImpl builds on the register base and computes its
 * bounds from the register width and its own imposed limits.
 */
#ifndef OSTREL_GENAPI_NODES_FLOATNODES_H
#define OSTREL_GENAPI_NODES_FLOATNODES_H

// The float family: Float (a value, a node's value or an indexed one, with bounds and
// increment) and FloatReg (a 4- or 8-byte IEEE number in a register).

#include <cstdint>
#include <string>
#include <vector>

#include "genapi/nodes/NumberNode.h"
#include "genapi/nodes/NumberViews.h"
#include "genapi/nodes/RegisterNodes.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** Float. */
            class FloatImpl : public FloatDisplay<NumberImpl<double>>
            {
              public:
                using FloatDisplay::FloatDisplay;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                bool IsFloatValued() const override { return true; }
                // Storage, caching and read verification come from the number base's Get.
                double GetFloat(bool verify, bool ignoreCache) override { return Get(verify, ignoreCache, OSTREL_HERE); }
                void SetFloat(double value, bool verify) override;
                double GetFloatMin() override { return LowerBound(OSTREL_HERE); }
                double GetFloatMax() override { return UpperBound(OSTREL_HERE); }
                // Matches the fixedIncrement test in GetFloatIncMode, so a node with only a
                // valid-value list reports no increment here.
                bool HasFloatInc() override { return m_inc.present || IncSource() != nullptr; }
                double GetFloatInc() override;
                EIncMode GetFloatIncMode() override;
                std::vector<double> GetFloatValidValues(bool bounded) override;
                void ImposeFloatMin(double value) override { m_imposedMin = value; }
                void ImposeFloatMax(double value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
            };

            /** FloatReg: a 4- or 8-byte IEEE number in a register. */
            class FloatRegImpl : public FloatDisplay<NoFloatIncrement<RegisterBase>>
            {
              public:
                using FloatDisplay::FloatDisplay;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                bool IsFloatValued() const override { return true; }
                double GetFloat(bool verify, bool ignoreCache) override;
                void SetFloat(double value, bool verify) override;
                double GetFloatMin() override;
                double GetFloatMax() override;
                // Stored in this class's fields and applied by GetFloatMin and GetFloatMax, which
                // take the tighter of this value and the register width's limit.
                void ImposeFloatMin(double value) override { m_imposedMin = value; }
                void ImposeFloatMax(double value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

              private:
                // These starting values are what GetFloatMin and GetFloatMax compare with the
                // width's limit until an imposition replaces them.
                double m_imposedMin = -1.7976931348623157e308;
                double m_imposedMax = 1.7976931348623157e308;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
