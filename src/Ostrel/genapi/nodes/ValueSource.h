#ifndef OSTREL_GENAPI_NODES_VALUESOURCE_H
#define OSTREL_GENAPI_NODES_VALUESOURCE_H

// Where the value of Integer, Float, Boolean, Enumeration and Command comes from: a constant
// of its own, another node, or one of several chosen by an index node.

#include <cstdint>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "genapi/nodes/NodeImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** The value source of Integer, Float, Boolean, Enumeration, Command: Value, pValue or pIndex. */
            struct ValueSource
            {
                Operand value;                       // Value or pValue
                NodeImpl* index = nullptr;           // pIndex
                std::vector<std::pair<int64_t, Operand>> indexed;
                Operand indexDefault;
                std::vector<NodeImpl*> copies;       // pValueCopy

                /** Reads the element if it belongs to a value source. */
                bool Configure(NodeLoader& loader, NodeImpl& owner, pugi::xml_node element, bool floatValued);
                /** The node the value currently comes from, or null for a constant. */
                NodeImpl* Current(NodeImpl& owner, const Operand** constant);
                /**
                 * The node a write goes to, or null when the value is a constant of the owner's
                 * own: its Value, or the ValueIndexed or ValueDefault the index selects now,
                 * which constant then points to and the write replaces (a write is kept per
                 * index, as for a plain Value). Inline, as writes are hot.
                 */
                NodeImpl* WriteTarget(NodeImpl& owner, Operand*& constant)
                {
                    const Operand* selected = nullptr;
                    NodeImpl* node = Current(owner, &selected);
                    constant = const_cast<Operand*>(selected);
                    return node;
                }
                /**
                 * The access mode the value's source allows: that of its node, RW for a constant
                 * of the owner's own; an index that is not implemented makes the value not
                 * implemented, one that cannot be read makes it unavailable.
                 */
                EAccessMode Access(NodeImpl& owner);
                /** The register without a connected port behind the value, if any (for messages). */
                const NodeImpl* UnconnectedRegister(const NodeImpl& owner) const;
                bool IsLocal() const { return value.present && value.node == nullptr && index == nullptr; }
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
