#include "genapi/nodes/CategoryNode.h"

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

            bool CategoryImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (!Is(el, "pFeature"))
                    return false;
                m_features.push_back(loader.Ref(*this, el));
                return true;
            }

            EAccessMode CategoryImpl::OwnAccessMode()
            {
                // A category is usable while at least one of its features is implemented; an
                // empty one has nothing to offer.
                for (NodeImpl* f : m_features)
                {
                    const EAccessMode m = f->GetAccessMode();
                    if (m != NI && m != _CycleDetectAccesMode)
                        return RO;
                }
                return NI;
            }

            EVisibility CategoryImpl::GetVisibility() const
            {
                // A category is as visible as its most visible feature; an empty one is as its
                // description says, invisible unless it says otherwise (see the constructor).
                if (m_features.empty() || m_visibilityBusy)
                    return NodeImpl::GetVisibility();
                m_visibilityBusy = true;
                EVisibility v = Invisible;
                for (NodeImpl* f : m_features)
                {
                    const EVisibility fv = f->GetVisibility();
                    if (fv < v)
                        v = fv;
                }
                m_visibilityBusy = false;
                if (m_userVisibility != _UndefinedVisibility)
                    v = Combine(v, m_userVisibility);
                return v;
            }

            std::string CategoryImpl::ToString(bool, bool)
            {
                CheckReadable(OSTREL_HERE);
                return GetDisplayName().str();
            }

            void CategoryImpl::GetFeatures(std::vector<NodeImpl*>& out)
            {
                out.insert(out.end(), m_features.begin(), m_features.end());
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
