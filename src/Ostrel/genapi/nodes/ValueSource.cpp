/*
 * Reads a node's value-source elements from its XML description and decides, on every access,
 * where the value lives now. Configure is called once per child element. It fills either a plain
 * Value or pValue operand, or a list of index-keyed operands with a default, along with copy
 * targets and the index node. Current consults the index node each time it is called, so Access
 * and WriteTarget follow the index live.
 */
#include "genapi/nodes/ValueSource.h"

#include <cstdlib>
#include <string>

#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            // Tries the element kinds in a fixed order and returns false for an element that fits
            // none, so the caller can pass it on to other readers.
            bool ValueSource::Configure(NodeLoader& loader, NodeImpl& owner, pugi::xml_node el, bool floatValued)
            {
                // The node a value comes from is written as well as read.
                Operand op;
                if (loader.ReadOperand(owner, el, "Value", floatValued, value))
                    loader.Writes(owner, value.node);
                else if (loader.ReadOperand(owner, el, "ValueIndexed", floatValued, op))
                {
                    loader.Writes(owner, op.node);
                    // Parsed with base 0, so "0x10" gives 16 and "010" gives 8; text that is not a
                    // number gives 0.
                    const int64_t idx = std::strtoll(el.attribute("Index").value(), nullptr, 0);
                    // Entries keep file order, and Current takes the first whose key matches, so a
                    // later duplicate Index is never used.
                    indexed.emplace_back(idx, op);
                }
                else if (loader.ReadOperand(owner, el, "ValueDefault", floatValued, indexDefault))
                    loader.Writes(owner, indexDefault.node);
                else if (Is(el, "pValueCopy"))
                {
                    NodeImpl* copy = loader.Ref(owner, el);
                    loader.Writes(owner, copy);
                    copies.push_back(copy);
                }
                else if (Is(el, "pIndex"))
                    index = loader.ReadRef(owner, el);
                else
                    return false;
                return true;
            }

            NodeImpl* ValueSource::Current(NodeImpl& owner, const Operand** constant)
            {
                *constant = nullptr;
                if (index != nullptr)
                {
                    // The index is read again on every call, so a change of the index node
                    // redirects later reads and writes.
                    const int64_t i = index->ReadAsInt(false);
                    for (auto& entry : indexed)
                        if (entry.first == i)
                        {
                            if (entry.second.node)
                                return entry.second.node;
                            *constant = &entry.second;
                            return nullptr;
                        }
                    // With entries for 0 and 1 only, index 5 falls back to ValueDefault; with no
                    // default, the owner reports out of range.
                    if (!indexDefault.present)
                        owner.Fail(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                            "index " + std::to_string(i) + " (from '" + index->Name() + "') has no value and there is no default",
                            OSTREL_HERE);
                    if (indexDefault.node)
                        return indexDefault.node;
                    *constant = &indexDefault;
                    return nullptr;
                }
                if (value.node)
                    return value.node;
                if (!value.present)
                    owner.Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "has neither Value nor pValue", OSTREL_HERE);
                *constant = &value;
                return nullptr;
            }

            const NodeImpl* ValueSource::UnconnectedRegister(const NodeImpl& owner) const
            {
                DepthGuard depth(owner);
                // Only the plain value node and the index are searched, value first; indexed,
                // default and copy nodes are not.
                for (const NodeImpl* n : {value.node, index})
                    if (n != nullptr)
                        if (const NodeImpl* r = n->UnconnectedRegister())
                            return r;
                return nullptr;
            }

            EAccessMode ValueSource::Access(NodeImpl& owner)
            {
                // A value written on to copies is as implemented as the least of them.
                for (NodeImpl* copy : copies)
                    if (copy->GetAccessMode() == NI)
                        return NI;
                if (IsLocal())
                    return RW;
                if (index != nullptr)
                {
                    const EAccessMode indexed = AccessNeeding(RW, index);
                    if (indexed != RW)
                        return indexed;
                }
                const Operand* constant = nullptr;
                // Goes through Current, so an index with no entry and no default fails here just
                // as a read would.
                NodeImpl* node = Current(owner, &constant);
                return node == nullptr ? RW : node->GetAccessMode();
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
