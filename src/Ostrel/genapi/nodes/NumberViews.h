#ifndef OSTREL_GENAPI_NODES_NUMBERVIEWS_H
#define OSTREL_GENAPI_NODES_NUMBERVIEWS_H

// What several number kinds report alike, written once: each piece is a layer over a node
// class (FloatDisplay<NoFloatIncrement<RegisterBase>> ...), so a kind takes the pieces it has.

#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/xml/ElementReading.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** DisplayNotation and DisplayPrecision, as every float kind reads and reports them. */
            template <class Base>
            class FloatDisplay : public Base
            {
              public:
                using Base::Base;
                EDisplayNotation GetDisplayNotation() const override { return m_notation; }
                int64_t GetDisplayPrecision() const override { return m_precision; }

              protected:
                /** Reads DisplayNotation or DisplayPrecision; false for any other element. */
                bool ConfigureDisplay(NodeLoader& loader, pugi::xml_node element)
                {
                    return ReadFloatDisplay(loader, *this, element, m_notation, m_precision, OSTREL_HERE);
                }
                EDisplayNotation m_notation = fnAutomatic;
                int64_t m_precision = 6;
            };

            /** An integer that steps by 1 and has no list of valid values (registers, formulas). */
            template <class Base>
            class UnitIntegerIncrement : public Base
            {
              public:
                using Base::Base;
                int64_t GetIntInc() override
                {
                    this->CheckBoundsAccess(OSTREL_HERE);
                    return 1;
                }
                EIncMode GetIntIncMode() override { return fixedIncrement; }
                std::vector<int64_t> GetIntValidValues(bool) override { return {}; }
            };

            /** A float without increment or list of valid values (registers, formulas). */
            template <class Base>
            class NoFloatIncrement : public Base
            {
              public:
                using Base::Base;
                bool HasFloatInc() override { return false; }
                double GetFloatInc() override { return 0.0; }
                EIncMode GetFloatIncMode() override { return noIncrement; }
                std::vector<double> GetFloatValidValues(bool) override { return {}; }
            };

            /** What the formula kinds (SwissKnife, Converter and their integer forms) share as numbers. */
            using FormulaNumberBase = FloatDisplay<NoFloatIncrement<UnitIntegerIncrement<NodeImpl>>>;
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
