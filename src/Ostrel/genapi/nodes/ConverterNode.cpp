/*
 * Implements Converter and IntConverter nodes, whose value is FormulaFrom applied to pValue's
 * reading; a write applies FormulaTo and stores the result in pValue. ConfigureElement gathers the
 * formulas, pValue, the slope and the number format. Finish checks that pValue and both formulas
 * are present, gives m_from the definitions read into m_to, and compiles both formulas, in integer
 * mode for IntConverter. Reads cache their result under m_valid, which writes and InvalidateOwn
 * clear. Bounds maps pValue's range through FormulaFrom according to the slope, then narrows it by
 * any imposed limits.
 */
#include "genapi/nodes/ConverterNode.h"

#include <cmath>
#include <cstring>

#include "genapi/nodes/NumberText.h"
#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {

            // m_to sees each element first; whatever it takes is shared with m_from later, in
            // Finish.
            bool ConverterImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (m_to.ConfigureElement(loader, *this, el))
                    return true;
                // An IsLinear element is accepted but not stored; only Slope steers Bounds.
                if (Is(el, "FormulaTo"))
                    m_to.SetText(el.child_value());
                else if (Is(el, "FormulaFrom"))
                    m_from.SetText(el.child_value());
                else if (Is(el, "pValue"))
                {
                    m_pValue = loader.ReadRef(*this, el);
                    // pValue is registered with the loader as written by this node, because
                    // SetFloat and SetInt store into it.
                    loader.Writes(*this, m_pValue);
                }
                else if (Is(el, "Slope"))
                    ReadEnumText<ESlopeClass>(*this, el, m_slope, "slope", OSTREL_HERE);
                else if (Is(el, "IsLinear"))
                    return true;
                else
                    return ReadNumberFormat(*this, el, m_representation, m_unit, OSTREL_HERE) ||
                           ConfigureDisplay(loader, el);
                return true;
            }

            void ConverterImpl::Finish()
            {
                // Every method below dereferences m_pValue, so a converter without one is rejected
                // here.
                if (m_pValue == nullptr)
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "has no pValue", OSTREL_HERE);
                if (m_to.Text().empty() || m_from.Text().empty())
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "needs both FormulaTo and FormulaFrom", OSTREL_HERE);
                // ConfigureElement fed only m_to, so m_from takes its definitions from it.
                m_from.ShareDefinitions(m_to);
                // IntConverter formulas compute in 64-bit integers. A formula that does not
                // compile (for example an IntConverter formula that is not an integer formula,
                // "FROM * 4.0") still loads; using the node reports the formula's error, so one
                // faulty node does not make the rest of the description unusable.
                const bool integer = m_kind == Kind::IntConverter;
                // In FormulaTo the converter's value is named FROM; in FormulaFrom pValue's raw
                // value is named TO.
                m_to.Compile(*this, "FROM", integer, true);
                m_from.Compile(*this, "TO", integer, true);
            }

            void ConverterImpl::InvalidateOwn()
            {
                NodeImpl::InvalidateOwn();
                // The next read recomputes from pValue instead of returning m_cached or
                // m_cachedInt.
                m_valid = false;
            }

            EAccessMode ConverterImpl::OwnAccessMode()
            {
                // A not-implemented, not-available or cycle result from the formula variables is
                // passed on as it is; otherwise pValue's access decides.
                const EAccessMode vars = m_to.VariablesAccess();
                if (vars == NI || vars == NA || vars == _CycleDetectAccesMode)
                    return vars;
                return m_pValue->GetAccessMode();
            }

            const NodeImpl* ConverterImpl::UnconnectedRegister() const
            {
                DepthGuard depth(*this);
                // A register behind pValue is reported before any unconnected formula variable.
                if (const NodeImpl* r = m_pValue->UnconnectedRegister())
                    return r;
                return m_to.UnconnectedVariable();
            }

            namespace
            {
                // The double is clamped to the int64_t range and then rounded half away from zero:
                // 1e19 gives INT64_MAX, 2.5 gives 3, -2.5 gives -3. NaN fails the first comparison
                // and gives INT64_MIN.
                int64_t ClampToInt(double d)
                {
                    if (!(d > -9.2233720368547758e18))
                        return INT64_MIN;
                    if (!(d < 9.2233720368547758e18))
                        return INT64_MAX;
                    return static_cast<int64_t>(std::llround(d));
                }
            } // namespace

            double ConverterImpl::From(double raw, bool ignoreCache)
            {
                // For IntConverter the raw value is rounded to an integer first, so a raw value of
                // 7.6 enters the integer formula as 8.
                if (m_kind == Kind::IntConverter)
                    return static_cast<double>(m_from.EvaluateInt(*this, ignoreCache, ClampToInt(raw)));
                return m_from.EvaluateFloat(*this, ignoreCache, raw);
            }

            double ConverterImpl::To(double value, bool ignoreCache)
            {
                if (m_kind == Kind::IntConverter)
                    return static_cast<double>(m_to.EvaluateInt(*this, ignoreCache, ClampToInt(value)));
                return m_to.EvaluateFloat(*this, ignoreCache, value);
            }

            double ConverterImpl::GetFloat(bool verify, bool ignoreCache)
            {
                // IntConverter reads go through the integer path and its cache.
                if (m_kind == Kind::IntConverter)
                    return static_cast<double>(GetInt(verify, ignoreCache));
                // The cache is used only when it is valid and neither verification nor a fresh
                // read was requested.
                if (m_valid && !ignoreCache && !verify)
                    return m_cached;
                ValueBusyGuard busy(*this);
                CheckReadable(OSTREL_HERE);
                double value = From(m_pValue->ReadAsFloat(ignoreCache), ignoreCache);
                if (m_kind == Kind::IntConverter)
                    value = std::trunc(value);
                m_cached = value;
                // m_cached is always stored, but it is reused only if ValueCacheAllowed permits
                // it.
                m_valid = ValueCacheAllowed();
                return value;
            }

            void ConverterImpl::SetFloat(double value, bool verify)
            {
                if (m_kind == Kind::IntConverter)
                {
                    // The float is rounded before the integer path runs, so 2.5 becomes 3.
                    SetInt(ClampToInt(value), verify);
                    return;
                }
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                // The range check runs only under verify, against the bounds mapped by Bounds.
                if (verify)
                {
                    double lo, hi;
                    Bounds(lo, hi);
                    RequireInRange(value, lo, hi, OSTREL_HERE);
                }
                const double raw = To(value, false);
                if (m_pValue->IsFloatValued())
                    m_pValue->SetFloat(raw, verify);
                else
                {
                    // This rejects results beyond about ±9.2e18 before they are rounded into an
                    // integer pValue. NaN also fails, since the comparison is false; a raw value
                    // of 1e19 reaches Fail.
                    if (!(std::fabs(raw) < 9.2e18))
                        Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE, "the converted value does not fit '" + m_pValue->Name() + "'", OSTREL_HERE);
                    m_pValue->SetInt(static_cast<int64_t>(std::llround(raw)), verify);
                }
                // The next read goes back to pValue, because the value stored there may not map
                // back exactly to the value that was written.
                m_valid = false;
                AfterWrite();
            }

            void ConverterImpl::Bounds(double& lo, double& hi)
            {
                DepthGuard depth(*this);
                CheckBoundsAccess(OSTREL_HERE);
                if (m_slope == Varying)
                {
                    // A formula that is not monotonic maps no bounds; the whole range is allowed.
                    lo = std::max(-std::numeric_limits<double>::max(), m_imposedMin);
                    hi = std::min(std::numeric_limits<double>::max(), m_imposedMax);
                    return;
                }
                // The bounds of pValue mapped through FormulaFrom; an increasing formula keeps
                // their order, a decreasing one swaps them, and otherwise both ends decide.
                double rawLo, rawHi;
                // pValue's range is read in the form matching its own kind.
                if (m_pValue->IsFloatValued())
                {
                    rawLo = m_pValue->GetFloatMin();
                    rawHi = m_pValue->GetFloatMax();
                }
                else
                {
                    rawLo = static_cast<double>(m_pValue->GetIntMin());
                    rawHi = static_cast<double>(m_pValue->GetIntMax());
                }
                const double a = From(rawLo, false), b = From(rawHi, false);
                // With FormulaFrom "TO*2" and a pValue range of 0..100, the result is 0..200. With
                // "-TO" and Decreasing, lo is From(100) = -100 and hi is From(0) = 0.
                if (m_slope == Increasing)
                {
                    lo = a;
                    hi = b;
                }
                else if (m_slope == Decreasing)
                {
                    lo = b;
                    hi = a;
                }
                else
                {
                    lo = std::min(a, b);
                    hi = std::max(a, b);
                }
                // Imposed limits only narrow the range: a mapped range of 0..200 with
                // ImposeFloatMax(150) becomes 0..150.
                lo = std::max(lo, m_imposedMin);
                hi = std::min(hi, m_imposedMax);
            }

            double ConverterImpl::GetFloatMin()
            {
                double lo, hi;
                Bounds(lo, hi);
                return lo;
            }

            double ConverterImpl::GetFloatMax()
            {
                double lo, hi;
                Bounds(lo, hi);
                return hi;
            }

            int64_t ConverterImpl::GetInt(bool verify, bool ignoreCache)
            {
                // A plain Converter has no integer interface.
                if (m_kind == Kind::Converter)
                    WrongKind("an integer", OSTREL_HERE);
                if (m_valid && !ignoreCache && !verify)
                    return m_cachedInt;
                ValueBusyGuard busy(*this);
                CheckReadable(OSTREL_HERE);
                // Integers all the way, so that values beyond 2^53 stay exact.
                const int64_t value = m_from.EvaluateInt(*this, ignoreCache, m_pValue->ReadAsInt(ignoreCache));
                m_cachedInt = value;
                m_cached = static_cast<double>(value);
                // Both caches hold the same value, and reuse depends on ValueCacheAllowed.
                m_valid = ValueCacheAllowed();
                return value;
            }

            void ConverterImpl::SetInt(int64_t value, bool verify)
            {
                if (m_kind == Kind::Converter)
                    WrongKind("an integer", OSTREL_HERE);
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                if (verify)
                {
                    // These bounds are the float bounds clamped and rounded by ClampToInt.
                    const int64_t lo = GetIntMin(), hi = GetIntMax();
                    RequireInRange(value, lo, hi, OSTREL_HERE);
                }
                // FormulaTo is evaluated in integers; the result is converted to double only when
                // pValue is float-valued.
                const int64_t raw = m_to.EvaluateInt(*this, false, value);
                if (m_pValue->IsFloatValued())
                    m_pValue->SetFloat(static_cast<double>(raw), verify);
                else
                    m_pValue->SetInt(raw, verify);
                m_valid = false;
                AfterWrite();
            }

            int64_t ConverterImpl::GetIntMin()
            {
                if (m_kind == Kind::Converter)
                    WrongKind("an integer", OSTREL_HERE);
                // A float minimum of 2.4 gives 2, and -1e300 gives INT64_MIN.
                return ClampToInt(GetFloatMin());
            }

            int64_t ConverterImpl::GetIntMax()
            {
                if (m_kind == Kind::Converter)
                    WrongKind("an integer", OSTREL_HERE);
                return ClampToInt(GetFloatMax());
            }

            ERepresentation ConverterImpl::GetRepresentation()
            {
                DepthGuard depth(*this);
                return RepresentationFrom(m_representation, m_pValue);
            }

            std::string ConverterImpl::ToString(bool verify, bool ignoreCache)
            {
                // Integer text follows the representation; float text uses the node's display
                // notation and precision.
                if (m_kind == Kind::IntConverter)
                    return IntegerToText(GetInt(verify, ignoreCache), GetRepresentation());
                return FloatToText(GetFloat(verify, ignoreCache), m_notation, m_precision);
            }

            void ConverterImpl::FromString(const std::string& text, bool verify)
            {
                // The text is parsed according to the kind, then passed to the matching setter,
                // which does the range check when verify is set.
                if (m_kind == Kind::IntConverter)
                {
                    SetInt(IntegerFromText(text, OSTREL_HERE), verify);
                    return;
                }
                SetFloat(FloatFromText(text, OSTREL_HERE), verify);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
