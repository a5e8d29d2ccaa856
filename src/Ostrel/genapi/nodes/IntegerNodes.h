#ifndef OSTREL_GENAPI_NODES_INTEGERNODES_H
#define OSTREL_GENAPI_NODES_INTEGERNODES_H

// The integer family: Integer (a value, a node's value or an indexed one, with bounds and
// increment) and IntReg, MaskedIntReg, StructEntry and the IIDC kinds (an integer in a register).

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
            /** Integer. */
            class IntegerImpl : public NumberImpl<int64_t>
            {
              public:
                using NumberImpl::NumberImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
                int64_t GetInt(bool verify, bool ignoreCache) override { return Get(verify, ignoreCache, OSTREL_HERE); }
                void SetInt(int64_t value, bool verify) override;
                int64_t GetIntMin() override { return LowerBound(OSTREL_HERE); }
                int64_t GetIntMax() override { return UpperBound(OSTREL_HERE); }
                int64_t GetIntInc() override;
                EIncMode GetIntIncMode() override;
                std::vector<int64_t> GetIntValidValues(bool bounded) override;
                void ImposeIntMin(int64_t value) override { m_imposedMin = value; }
                void ImposeIntMax(int64_t value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

            };

            /** IntReg, MaskedIntReg and StructEntry: an integer in a register. */
            class IntRegImpl : public UnitIntegerIncrement<RegisterBase>
            {
              public:
                using UnitIntegerIncrement::UnitIntegerIncrement;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
                void Finish() override;
                int64_t GetInt(bool verify, bool ignoreCache) override;
                void SetInt(int64_t value, bool verify) override;
                int64_t GetIntMin() override;
                int64_t GetIntMax() override;
                void ImposeIntMin(int64_t value) override { m_imposedMin = value; }
                void ImposeIntMax(int64_t value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

              private:
                /** Where the value lies in a register of len bytes. */
                struct Field
                {
                    int64_t len;
                    int bits;
                    int shift;
                };
                /** The field in a register of len bytes; fails when the bits do not fit it. */
                Field FieldIn(int64_t len, const SourceLocation& where) const;
                /** The field now: fixed at load for a constant Length, else for the length its node gives. */
                Field CurrentField(const SourceLocation& where)
                {
                    return m_length.IsNode() ? FieldIn(GetRegisterLength(), where) : m_field;
                }
                int64_t Decode(const uint8_t* bytes, const Field& field) const;
                Field m_field = {0, 0, 0};
                int64_t m_imposedMin = INT64_MIN;
                int64_t m_imposedMax = INT64_MAX;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
