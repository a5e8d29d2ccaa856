/*
 * Declares CategoryImpl, a node that lists features collected from pFeature elements and derives
 * its access and visibility from them. Its constructor starts it Invisible until the description's
 * Visibility element replaces that value.
 */
#ifndef OSTREL_GENAPI_NODES_CATEGORYNODE_H
#define OSTREL_GENAPI_NODES_CATEGORYNODE_H

// Category: a list of features.

#include <cstdint>
#include <string>
#include <vector>

#include "genapi/nodes/NodeImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** A Category: a list of features. */
            class CategoryImpl : public NodeImpl
            {
              public:
                CategoryImpl(NodeMapImpl& map, std::string name, Kind kind) : NodeImpl(map, std::move(name), kind)
                {
                    m_visibility = Invisible; // the Visibility element of the description replaces it
                }
                EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void GetFeatures(std::vector<NodeImpl*>& out) override;
                // Gives read access to the list without copying, whereas GetFeatures appends the
                // features to a caller's vector.
                const std::vector<NodeImpl*>& Features() const { return m_features; }
                std::string ToString(bool verify, bool ignoreCache) override;
                EVisibility GetVisibility() const override;

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                // Filled in document order, one entry per pFeature element; duplicates are kept.
                std::vector<NodeImpl*> m_features;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
