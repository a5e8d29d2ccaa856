/*
 * Implements reading, writing, bounds, increments and text conversion for Float nodes, which keep
 * their value through the shared number base, and for float registers stored as raw IEEE bytes. A
 * Float hands storage to that base through Get and Put, adding only a range check on writes. Its
 * increment comes from its own element or from a source node. A FloatReg assembles the register
 * bytes by endianness and reinterprets 4 bytes as a float and 8 as a double, writing back the
 * reverse way. Its bounds are the range of that width, narrowed by any imposed minimum and
 * maximum.
 */
#include "genapi/nodes/FloatNodes.h"

#include <cmath>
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
            void NumberImpl<double>::VerifyRead(double value, const SourceLocation& where)
            {
                // Bounds are fetched anew on each verification; the message prints the value in
                // automatic notation with 6 digits.
                if (value < GetFloatMin() || value > GetFloatMax())
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + FloatToText(value, fnAutomatic, 6) + " read is outside its range", where);
            }

            bool FloatImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Display elements are tried first; the number base sees an element only when
                // ConfigureDisplay declines it.
                return ConfigureDisplay(loader, el) || NumberImpl::ConfigureElement(loader, el);
            }

            void FloatImpl::SetFloat(double value, bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                // Only the range is checked; unlike the integer SetInt, no increment or
                // valid-value list is enforced here.
                if (verify)
                {
                    const double lo = GetFloatMin(), hi = GetFloatMax();
                    RequireInRange(value, lo, hi, OSTREL_HERE);
                }
                Put(value, verify, OSTREL_HERE);
            }

            double FloatImpl::GetFloatInc()
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(OSTREL_HERE);
                // Precedence is the own increment element, then a source node's increment, with an
                // integer source's increment converted to double. With neither, the call fails,
                // unlike the integer default of 1.
                if (m_inc.present)
                    return EvalFloat(m_inc, false);
                if (NodeImpl* source = IncSource())
                    return source->IsFloatValued() ? source->GetFloatInc() : static_cast<double>(source->GetIntInc());
                Fail(OSTREL_ERR_GENICAM_RUN_TIME, "has no increment", OSTREL_HERE);
            }

            EIncMode FloatImpl::GetFloatIncMode()
            {
                // A valid-value list outranks any increment. A list plus an increment element
                // gives listIncrement, and neither gives noIncrement.
                if (!m_validValues.empty())
                    return listIncrement;
                return m_inc.present || IncSource() != nullptr ? fixedIncrement : noIncrement;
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
                // The value node, if any, is passed so RepresentationFrom can draw on it; the
                // integer version drops float sources instead.
                return RepresentationFrom(m_representation, m_source.value.node);
            }

            std::string FloatImpl::ToString(bool verify, bool ignoreCache)
            {
                // Text uses the configured notation and precision; FromString parses text and goes
                // through the same range-checked SetFloat.
                return FloatToText(GetFloat(verify, ignoreCache), m_notation, m_precision);
            }

            void FloatImpl::FromString(const std::string& text, bool verify)
            {
                SetFloat(FloatFromText(text, OSTREL_HERE), verify);
            }

            bool FloatRegImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                return ConfigureDisplay(loader, el) || RegisterBase::ConfigureElement(loader, el);
            }

            double FloatRegImpl::GetFloat(bool verify, bool ignoreCache)
            {
                PortOrFail(OSTREL_HERE);
                if (!m_cacheValid || ignoreCache)
                    CheckReadable(OSTREL_HERE);
                // The length decides the format: 4 bytes are reinterpreted as a float and widened,
                // 8 bytes as a double. Example: 4 bytes assembling to raw 0x3F800000 read as 1.0.
                const int64_t len = GetRegisterLength();
                const uint8_t* bytes = ReadBytes(ignoreCache, OSTREL_HERE);
                const uint64_t raw = LoadUnsigned(bytes, len, m_endianess);
                double value;
                if (len == 4)
                {
                    const uint32_t r32 = static_cast<uint32_t>(raw);
                    float f;
                    std::memcpy(&f, &r32, 4);
                    value = f;
                }
                else if (len == 8)
                    std::memcpy(&value, &raw, 8);
                else
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "a float register must be 4 or 8 bytes long, not " + std::to_string(len), OSTREL_HERE);
                // The range is checked only after decoding, against the width-dependent bounds
                // below.
                if (verify && (value < GetFloatMin() || value > GetFloatMax()))
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value read is outside its range", OSTREL_HERE);
                return value;
            }

            void FloatRegImpl::SetFloat(double value, bool verify)
            {
                PortOrFail(OSTREL_HERE);
                CheckWritable(OSTREL_HERE);
                // The range is checked before encoding, so under verify a value beyond a 4-byte
                // register's float range fails.
                if (verify && (value < GetFloatMin() || value > GetFloatMax()))
                    Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "value " + FloatToText(value, fnAutomatic, 6) + " is outside its range", OSTREL_HERE);
                const int64_t len = GetRegisterLength();
                uint64_t raw;
                if (len == 4)
                {
                    // Narrowing to float may round, so a 4-byte register can read back a slightly
                    // different value.
                    const float f = static_cast<float>(value);
                    uint32_t r32;
                    std::memcpy(&r32, &f, 4);
                    raw = r32;
                }
                else if (len == 8)
                    std::memcpy(&raw, &value, 8);
                else
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "a float register must be 4 or 8 bytes long, not " + std::to_string(len), OSTREL_HERE);
                uint8_t bytes[8];
                StoreUnsigned(bytes, len, m_endianess, raw);
                WriteBytes(bytes, OSTREL_HERE);
            }

            double FloatRegImpl::GetFloatMin()
            {
                CheckBoundsAccess(OSTREL_HERE);
                // A 4-byte register holds a float: its range is the float's.
                const double limit = GetRegisterLength() == 4 ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
                // Imposed bounds can only narrow the range. For example, an imposed minimum of
                // -1e40 on a 4-byte register still yields the float's lowest value.
                return std::max(-limit, m_imposedMin);
            }

            double FloatRegImpl::GetFloatMax()
            {
                CheckBoundsAccess(OSTREL_HERE);
                const double limit = GetRegisterLength() == 4 ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
                return std::min(limit, m_imposedMax);
            }

            ERepresentation FloatRegImpl::GetRepresentation()
            {
                // No source node is passed, so only m_representation feeds the result.
                return RepresentationFrom(m_representation, nullptr);
            }

            std::string FloatRegImpl::ToString(bool verify, bool ignoreCache)
            {
                return FloatToText(GetFloat(verify, ignoreCache), m_notation, m_precision);
            }

            void FloatRegImpl::FromString(const std::string& text, bool verify)
            {
                SetFloat(FloatFromText(text, OSTREL_HERE), verify);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
