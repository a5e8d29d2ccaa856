/*
 * Implements integer nodes, whose value lives in the shared number base, and integer registers
 * that hold a bit field within 1 to 8 bytes. Integer writes are checked against the range, then
 * against either the valid-value list or the increment, before being stored through Put. An IntReg
 * turns its LSB and MSB settings into a field of length, width and shift, computed when loading
 * finishes if the length is fixed. Reads decode and sign-extend that field, and writes of a
 * partial field merge into the register's current content. Register bounds follow from field width
 * and signedness, narrowed by imposed limits.
 */
#include "genapi/nodes/IntegerNodes.h"

#include <algorithm>
#include <cstring>

#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            template <>
            void NumberImpl<int64_t>::VerifyRead(int64_t value, const SourceLocation& where)
            {
                // Bounds come from GetIntMin and GetIntMax at call time, and the message names
                // both.
                const int64_t lo = GetIntMin(), hi = GetIntMax();
                if (value < lo || value > hi)
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        "value " + std::to_string(value) + " read is outside " + std::to_string(lo) + " to " + std::to_string(hi), where);
            }

            void IntegerImpl::SetInt(int64_t value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                // All checks run only with verify; without it the value goes straight to Put.
                if (verify)
                {
                    const int64_t lo = GetIntMin(), hi = GetIntMax();
                    RequireInRange(value, lo, hi, OSTREL_HERE);
                    const int64_t inc = GetIntInc();
                    // A non-empty valid-value list replaces the increment test. Otherwise
                    // alignment is counted from lo and skipped when inc is 1 or less. Example with
                    // lo = -8 and inc = 4: value 0 is 8 away and 8 % 4 = 0, so it is accepted;
                    // value 2 gives 10 % 4 = 2 and fails.
                    if (GetIntIncMode() == listIncrement)
                    {
                        if (std::find(m_validValues.begin(), m_validValues.end(), value) == m_validValues.end())
                            Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " is not in the list of valid values", OSTREL_HERE);
                    }
                    // value >= lo here; the distance is taken unsigned, as it may exceed int64.
                    else if (inc > 1 && (static_cast<uint64_t>(value) - static_cast<uint64_t>(lo)) % static_cast<uint64_t>(inc) != 0)
                        Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            "value " + std::to_string(value) + " does not match the increment " + std::to_string(inc) + " from " +
                                std::to_string(lo),
                            OSTREL_HERE);
                }
                Put(value, verify, OSTREL_HERE);
            }

            int64_t IntegerImpl::GetIntInc()
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(OSTREL_HERE);
                if (m_inc.present)
                    return EvalInt(m_inc, false); // reported as the device gives it, even when not positive
                // Without an own element the source's increment is used, and with neither the
                // default is 1, so every in-range value aligns.
                if (NodeImpl* source = IncSource())
                    return source->GetIntInc();
                return 1;
            }

            EIncMode IntegerImpl::GetIntIncMode()
            {
                // Never reports noIncrement: without a list the mode is always fixedIncrement,
                // matching GetIntInc's default of 1.
                return m_validValues.empty() ? fixedIncrement : listIncrement;
            }

            std::vector<int64_t> IntegerImpl::GetIntValidValues(bool bounded)
            {
                // Unbounded returns a copy of the full list; bounded filters it with the current
                // min and max.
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
                return RepresentationFrom(m_representation, source != nullptr && !source->IsFloatValued() ? source : nullptr);
            }

            std::string IntegerImpl::ToString(bool verify, bool ignoreCache)
            {
                // The text form follows GetRepresentation; FromString parses and then goes through
                // the verified SetInt.
                return IntegerToText(GetInt(verify, ignoreCache), GetRepresentation());
            }

            void IntegerImpl::FromString(const std::string& text, bool verify)
            {
                SetInt(IntegerFromText(text, OSTREL_HERE), verify);
            }

            void IntRegImpl::Finish()
            {
                RegisterBase::Finish();
                // A single bit number stands for both ends, so LSB=5 alone gives MSB=5, a one-bit
                // field. With neither given, both stay negative and FieldIn uses the whole
                // register.
                if (m_lsb < 0 && m_msb >= 0)
                    m_lsb = m_msb;
                if (m_msb < 0 && m_lsb >= 0)
                    m_msb = m_lsb;
                // A length given by a node is known only when the register is used.
                if (!m_length.IsNode())
                    m_field = FieldIn(m_length.i, OSTREL_HERE);
            }

            IntRegImpl::Field IntRegImpl::FieldIn(int64_t len, const SourceLocation& where) const
            {
                // The field is decoded from one 64-bit unsigned value, so the length must be 1 to
                // 8 bytes.
                if (len < 1 || len > 8)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "an integer register must be 1 to 8 bytes long, not " + std::to_string(len),
                        where);
                const int total = static_cast<int>(len * 8);
                // No bit numbers means the whole register; for example, len 2 gives 16 bits at
                // shift 0.
                if (m_lsb < 0)
                    return Field{len, total, 0};
                if (m_lsb >= total || m_msb >= total)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "bits LSB=" + std::to_string(m_lsb) + " MSB=" + std::to_string(m_msb) + " do not fit a register of " +
                            std::to_string(len) + " bytes",
                        where);
                // Bit numbers count from the least significant bit in little-endian registers
                // and from the most significant bit in big-endian ones.
                int lo, width;
                // Example with len 4 (32 bits): big-endian LSB=31, MSB=24 gives width 8 and lo 0,
                // the lowest byte. Little-endian LSB=8, MSB=15 gives width 8 and lo 8. Bit numbers
                // in the wrong order for the endianness make width less than 1, which fails below.
                if (m_endianess == BigEndian)
                {
                    width = static_cast<int>(m_lsb - m_msb + 1);
                    lo = total - 1 - static_cast<int>(m_lsb);
                }
                else
                {
                    width = static_cast<int>(m_msb - m_lsb + 1);
                    lo = static_cast<int>(m_lsb);
                }
                if (width < 1 || lo < 0 || lo + width > total)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        "bits LSB=" + std::to_string(m_lsb) + " MSB=" + std::to_string(m_msb) + " do not fit a register of " +
                            std::to_string(len) + " bytes (" + EEndianessClass::ToString(m_endianess).str() + ")",
                        where);
                return Field{len, width, lo};
            }

            namespace
            {
                uint64_t Mask(int bits)
                {
                    // Handles the full 64-bit case, where shifting 1ULL by 64 would be undefined.
                    return bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
                }
            } // namespace

            int64_t IntRegImpl::Decode(const uint8_t* bytes, const Field& field) const
            {
                const uint64_t raw = LoadUnsigned(bytes, field.len, m_endianess);
                // The field is shifted down and masked, then a signed field with its top bit set
                // is extended. Example: a 4-bit field holding 12 (binary 1100) reads as -4 when
                // signed.
                uint64_t value = (raw >> field.shift) & Mask(field.bits);
                if (m_sign == Signed && field.bits < 64 && (value >> (field.bits - 1)) != 0)
                    value |= ~Mask(field.bits);
                return static_cast<int64_t>(value);
            }

            int64_t IntRegImpl::GetInt(bool verify, bool ignoreCache)
            {
                PortOrFail(OSTREL_HERE);
                // The readability check is skipped when a valid cache can serve the read without
                // ignoreCache.
                if (!m_cacheValid || ignoreCache)
                    CheckReadable(OSTREL_HERE);
                const Field field = CurrentField(OSTREL_HERE);
                const int64_t value = Decode(ReadBytes(ignoreCache, OSTREL_HERE), field);
                // Verification compares the decoded, sign-extended value with the field-based
                // bounds.
                if (verify && (value < GetIntMin() || value > GetIntMax()))
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + std::to_string(value) + " read is outside its range", OSTREL_HERE);
                return value;
            }

            void IntRegImpl::SetInt(int64_t value, bool verify)
            {
                PortOrFail(OSTREL_HERE);
                CheckWritable(OSTREL_HERE);
                if (verify)
                {
                    const int64_t lo = GetIntMin(), hi = GetIntMax();
                    RequireInRange(value, lo, hi, OSTREL_HERE);
                }
                const Field field = CurrentField(OSTREL_HERE);
                const int64_t len = field.len;
                uint8_t bytes[8] = {0};
                uint64_t raw = 0;
                // Only a field narrower than the register needs merging; a full-width write stores
                // the value's bits directly.
                if (field.bits < len * 8)
                {
                    // A masked field keeps the register's other bits (read-modify-write). Other
                    // nodes may share the register, so its current content comes from the device.
                    if (IsReadable(GetAccessMode()))
                        raw = LoadUnsigned(ReadBytes(true, OSTREL_HERE), len, m_endianess);
                    else if (m_cacheValid)
                        raw = LoadUnsigned(m_cache.data(), len, m_endianess);
                    // Example: raw 0x1234 with a 4-bit field at shift 4 and value 7 clears to
                    // 0x1204 and merges to 0x1274. Bits of value above the field width are dropped
                    // by the mask. If the register is neither readable nor cached, raw stays 0, so
                    // the other bits are written as zero.
                    raw &= ~(Mask(field.bits) << field.shift);
                    raw |= (static_cast<uint64_t>(value) & Mask(field.bits)) << field.shift;
                }
                else
                    raw = static_cast<uint64_t>(value);
                // The whole register is written back, not only the field.
                StoreUnsigned(bytes, len, m_endianess, raw);
                WriteBytes(bytes, OSTREL_HERE);
            }

            int64_t IntRegImpl::GetIntMin()
            {
                CheckBoundsAccess(OSTREL_HERE);
                const int bits = CurrentField(OSTREL_HERE).bits;
                int64_t lo = 0;
                // A signed 8-bit field gives -128, and a 64-bit field takes INT64_MIN directly
                // because -(1 << 63) would overflow. Unsigned fields start at 0.
                if (m_sign == Signed)
                    lo = bits >= 64 ? INT64_MIN : -(int64_t(1) << (bits - 1));
                // An imposed minimum below the width's minimum has no effect.
                return std::max(lo, m_imposedMin);
            }

            int64_t IntRegImpl::GetIntMax()
            {
                CheckBoundsAccess(OSTREL_HERE);
                const int bits = CurrentField(OSTREL_HERE).bits;
                // An 8-bit field gives 255 unsigned or 127 signed. Unsigned widths of 63 bits and
                // more are capped at INT64_MAX, since larger values do not fit int64_t.
                int64_t hi;
                if (m_sign == Signed)
                    hi = bits >= 64 ? INT64_MAX : (int64_t(1) << (bits - 1)) - 1;
                else
                    hi = bits >= 63 ? INT64_MAX : (int64_t(1) << bits) - 1;
                return std::min(hi, m_imposedMax);
            }

            ERepresentation IntRegImpl::GetRepresentation()
            {
                // Registers pass no source node, so only the configured representation counts.
                return RepresentationFrom(m_representation, nullptr);
            }

            std::string IntRegImpl::ToString(bool verify, bool ignoreCache)
            {
                return IntegerToText(GetInt(verify, ignoreCache), GetRepresentation());
            }

            void IntRegImpl::FromString(const std::string& text, bool verify)
            {
                SetInt(IntegerFromText(text, OSTREL_HERE), verify);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
