/*
 * Implements IntSwissKnife and SwissKnife in one class, told apart by m_kind. ConfigureElement
 * reads the formula's variables and text, Finish compiles it, and Evaluate runs it on demand,
 * filling an integer and a float copy of the result together. GetInt and GetFloat reuse those
 * copies until InvalidateOwn clears m_valid or the caller ignores the cache. Each getter refuses
 * the kind it does not serve.
 */
#include "genapi/nodes/SwissKnifeNode.h"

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

            bool SwissKnifeImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                // Variable elements go to the binding first; only elements it does not take are
                // tried as Formula, number format or display.
                if (m_formula.ConfigureElement(loader, *this, el))
                    return true;
                if (Is(el, "Formula"))
                {
                    m_formula.SetText(el.child_value());
                    return true;
                }
                return ReadNumberFormat(*this, el, m_representation, m_unit, OSTREL_HERE) ||
                       ConfigureDisplay(loader, el);
            }

            void SwissKnifeImpl::Finish()
            {
                // An empty or missing Formula is refused at load, unlike a formula that merely
                // fails to compile.
                if (m_formula.Text().empty())
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "has no Formula", OSTREL_HERE);
                // A broken formula is reported when its node is used, not at load: one faulty
                // node of a description must not make every other feature of the device unusable.
                m_formula.Compile(*this, nullptr, m_kind == Kind::IntSwissKnife, true);
            }

            void SwissKnifeImpl::InvalidateOwn()
            {
                NodeImpl::InvalidateOwn();
                m_valid = false;
            }

            EAccessMode SwissKnifeImpl::OwnAccessMode()
            {
                return m_formula.VariablesAccess();
            }

            const NodeImpl* SwissKnifeImpl::UnconnectedRegister() const
            {
                DepthGuard depth(*this);
                return m_formula.UnconnectedVariable();
            }

            void SwissKnifeImpl::Evaluate(bool ignoreCache)
            {
                ValueBusyGuard busy(*this);
                // The readability check runs only for a node that belongs to a map.
                if (m_pMap != nullptr)
                    CheckReadable(OSTREL_HERE);
                if (m_kind == Kind::IntSwissKnife)
                {
                    m_cachedInt = m_formula.EvaluateInt(*this, ignoreCache);
                    m_cachedFloat = static_cast<double>(m_cachedInt);
                }
                else
                {
                    m_cachedFloat = m_formula.EvaluateFloat(*this, ignoreCache);
                    // A float result that is NaN, infinite or beyond about ±9.2e18 gives 0 as the
                    // integer copy instead of an out-of-range cast; e.g. 3.7 gives 3 and 1e19
                    // gives 0.
                    m_cachedInt = std::isfinite(m_cachedFloat) && std::fabs(m_cachedFloat) < 9.2e18 ? static_cast<int64_t>(m_cachedFloat) : 0;
                }
                // The result is kept only when caching is allowed; otherwise the next getter
                // evaluates again.
                m_valid = ValueCacheAllowed();
            }

            int64_t SwissKnifeImpl::GetInt(bool, bool ignoreCache)
            {
                // A SwissKnife has only a float value, so asking it for an integer fails.
                if (m_kind == Kind::SwissKnife)
                    WrongKind("an integer", OSTREL_HERE);
                if (!m_valid || ignoreCache)
                    Evaluate(ignoreCache);
                return m_cachedInt;
            }

            double SwissKnifeImpl::GetFloat(bool, bool ignoreCache)
            {
                if (m_kind == Kind::IntSwissKnife)
                    WrongKind("a float", OSTREL_HERE);
                if (!m_valid || ignoreCache)
                    Evaluate(ignoreCache);
                return m_cachedFloat;
            }

            ERepresentation SwissKnifeImpl::GetRepresentation()
            {
                // No source node is passed, so only the node's own Representation element counts.
                return RepresentationFrom(m_representation, nullptr);
            }

            std::string SwissKnifeImpl::ToString(bool verify, bool ignoreCache)
            {
                // An IntSwissKnife is printed through its representation, a SwissKnife through its
                // display notation and precision.
                if (m_kind == Kind::IntSwissKnife)
                    return IntegerToText(GetInt(verify, ignoreCache), GetRepresentation());
                return FloatToText(GetFloat(verify, ignoreCache), m_notation, m_precision);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
