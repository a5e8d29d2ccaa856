/*
 * Declares SwissKnifeImpl, one node class for both IntSwissKnife and SwissKnife. Its kind, m_kind
 * from FormulaNumberBase, selects the principal interface, whether it is float-valued, and which
 * of GetInt and GetFloat answers. The value lives in two fields that Evaluate fills together;
 * m_valid guards them. The bounds are the whole range of the value's type.
 */
#ifndef OSTREL_GENAPI_NODES_SWISSKNIFENODE_H
#define OSTREL_GENAPI_NODES_SWISSKNIFENODE_H

// IntSwissKnife and SwissKnife: a read-only value computed by a formula over other nodes.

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
            /** IntSwissKnife and SwissKnife: a read-only formula. */
            class SwissKnifeImpl : public FormulaNumberBase
            {
              public:
                using FormulaNumberBase::FormulaNumberBase;
                // A SwissKnife presents itself as a float and an IntSwissKnife as an integer.
                EInterfaceType GetPrincipalInterfaceType() const override
                {
                    return m_kind == Kind::SwissKnife ? intfIFloat : intfIInteger;
                }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Finish() override;
                bool IsFloatValued() const override { return m_kind == Kind::SwissKnife; }
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                int64_t GetInt(bool verify, bool ignoreCache) override;
                // A formula has no bounds of its own, so after the usual bounds-access check its
                // limits are the whole int64 range.
                int64_t GetIntMin() override { CheckBoundsAccess(OSTREL_HERE); return INT64_MIN; }
                int64_t GetIntMax() override { CheckBoundsAccess(OSTREL_HERE); return INT64_MAX; }
                double GetFloat(bool verify, bool ignoreCache) override;
                // The largest finite double, used as the float formula's bounds in both
                // directions.
                double GetFloatMin() override { CheckBoundsAccess(OSTREL_HERE); return -1.7976931348623157e308; }
                double GetFloatMax() override { CheckBoundsAccess(OSTREL_HERE); return 1.7976931348623157e308; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                const NodeImpl* UnconnectedRegister() const override;
                /** Adds a variable given outside the XML element (an address formula's owner). */
                FormulaBinding& Binding() { return m_formula; }

              protected:
                // The node's access follows from the access of its formula's variables.
                EAccessMode OwnAccessMode() override;

              private:
                void Evaluate(bool ignoreCache);
                FormulaBinding m_formula;
                ERepresentation m_representation = _UndefinedRepresentation;
                std::string m_unit;
                // Evaluate sets both copies whatever the kind; m_valid says whether they may be
                // returned without evaluating again.
                int64_t m_cachedInt = 0;
                double m_cachedFloat = 0.0;
                bool m_valid = false;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
