// The node kinds in one table: the XML tag of each, the engine class that implements it and
// the public class that users hold. The loader, the node map and the error messages all read
// it, so that a kind is added or changed in one place.

#include <cstring>
#include <iterator>

#include "OstrelGenApi/NodeClasses.h"
#include "genapi/nodes/BooleanNode.h"
#include "genapi/nodes/CategoryNode.h"
#include "genapi/nodes/CommandNode.h"
#include "genapi/nodes/ConverterNode.h"
#include "genapi/nodes/EnumerationNodes.h"
#include "genapi/nodes/FloatNodes.h"
#include "genapi/nodes/IntegerNodes.h"
#include "genapi/nodes/PortNode.h"
#include "genapi/nodes/RegisterNodes.h"
#include "genapi/nodes/StringNodes.h"
#include "genapi/nodes/SwissKnifeNode.h"
#include "genapi/nodemap/NodeMapImpl.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // Builds the engine object of class T. Every row stores an instance of this one
                // signature, and the kind is passed on because several kinds share a class:
                // MaskedIntReg, StructEntry, ConfRom, IntKey, AdvFeatureLock and SmartFeature all
                // build an IntRegImpl.
                template <class T>
                std::shared_ptr<NodeImpl> MakeImpl(NodeMapImpl& map, const std::string& name, Kind kind)
                {
                    return std::make_shared<T>(map, name, kind);
                }

                // Creates a default-constructed public class and attaches the engine object with
                // SetNodeHandle. Every row but Port uses it; Port uses CreatePortNode, which must
                // have the same signature.
                template <class T>
                std::unique_ptr<Node> MakePublic(const std::shared_ptr<NodeImpl>& impl)
                {
                    auto node = std::make_unique<T>();
                    node->SetNodeHandle(impl);
                    return node;
                }

                // One row of the table. Rows are compile-time constants, and each tag points to a
                // string literal, so it stays valid for the whole run.
                struct KindEntry
                {
                    Kind kind;
                    const char* tag;
                    /** False for the kinds written only inside another element (EnumEntry, StructEntry). */
                    bool topLevel;
                    std::shared_ptr<NodeImpl> (*makeImpl)(NodeMapImpl& map, const std::string& name, Kind kind);
                    std::unique_ptr<Node> (*makePublic)(const std::shared_ptr<NodeImpl>& impl);
                };

                // In the order of Kind, which indexes it.
                constexpr KindEntry kKinds[] = {
                    {Kind::Node, "Node", true, MakeImpl<PlainNodeImpl>, MakePublic<Node>},
                    {Kind::Category, "Category", true, MakeImpl<CategoryImpl>, MakePublic<CategoryNode>},
                    {Kind::Integer, "Integer", true, MakeImpl<IntegerImpl>, MakePublic<IntegerNode>},
                    {Kind::IntReg, "IntReg", true, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                    {Kind::MaskedIntReg, "MaskedIntReg", true, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                    {Kind::StructEntry, "StructEntry", false, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                    {Kind::IntConverter, "IntConverter", true, MakeImpl<ConverterImpl>, MakePublic<IntegerNode>},
                    {Kind::IntSwissKnife, "IntSwissKnife", true, MakeImpl<SwissKnifeImpl>, MakePublic<IntegerNode>},
                    {Kind::Float, "Float", true, MakeImpl<FloatImpl>, MakePublic<FloatNode>},
                    {Kind::FloatReg, "FloatReg", true, MakeImpl<FloatRegImpl>, MakePublic<FloatRegNode>},
                    {Kind::Converter, "Converter", true, MakeImpl<ConverterImpl>, MakePublic<FloatNode>},
                    {Kind::SwissKnife, "SwissKnife", true, MakeImpl<SwissKnifeImpl>, MakePublic<FloatNode>},
                    {Kind::Boolean, "Boolean", true, MakeImpl<BooleanImpl>, MakePublic<BooleanNode>},
                    {Kind::Command, "Command", true, MakeImpl<CommandImpl>, MakePublic<CommandNode>},
                    {Kind::Enumeration, "Enumeration", true, MakeImpl<EnumerationImpl>, MakePublic<EnumNode>},
                    {Kind::EnumEntry, "EnumEntry", false, MakeImpl<EnumEntryImpl>, MakePublic<EnumEntryNode>},
                    {Kind::String, "String", true, MakeImpl<StringImpl>, MakePublic<StringNode>},
                    {Kind::StringReg, "StringReg", true, MakeImpl<StringRegImpl>, MakePublic<StringRegNode>},
                    {Kind::Register, "Register", true, MakeImpl<RegisterImpl>, MakePublic<RegisterNode>},
                    {Kind::Port, "Port", true, MakeImpl<PortImpl>, CreatePortNode},
                    {Kind::ConfRom, "ConfRom", true, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                    {Kind::TextDesc, "TextDesc", true, MakeImpl<StringRegImpl>, MakePublic<StringRegNode>},
                    {Kind::IntKey, "IntKey", true, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                    {Kind::AdvFeatureLock, "AdvFeatureLock", true, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                    {Kind::SmartFeature, "SmartFeature", true, MakeImpl<IntRegImpl>, MakePublic<IntRegNode>},
                };

                // Checks at compile time that row i holds the kind whose value is i, and that the
                // row count is SmartFeature + 1. This assumes SmartFeature is the last enumerator;
                // a missing, extra or swapped row makes it false.
                constexpr bool EveryKindInOrder()
                {
                    for (size_t i = 0; i < std::size(kKinds); ++i)
                        if (static_cast<size_t>(kKinds[i].kind) != i)
                            return false;
                    return std::size(kKinds) == static_cast<size_t>(Kind::SmartFeature) + 1;
                }
                // Makes the table and the enumeration fail the build when they drift apart, which
                // lets EntryOf index by kind without searching.
                static_assert(EveryKindInOrder(), "kKinds must list every Kind once, in the order of the enumeration");

                // Indexes the table directly, with no check at run time, so kind must be one of
                // the enumerators the static_assert covered.
                const KindEntry& EntryOf(Kind kind)
                {
                    return kKinds[static_cast<size_t>(kind)];
                }
            } // namespace

            const char* KindName(Kind kind)
            {
                return EntryOf(kind).tag;
            }

            // Searches the rows linearly, skipping EnumEntry and StructEntry, so those tags are
            // refused at top level. kind is written only on a match, and tag must not be null
            // because strcmp reads it.
            bool TopLevelKind(const char* tag, Kind& kind)
            {
                for (const KindEntry& entry : kKinds)
                    if (entry.topLevel && std::strcmp(tag, entry.tag) == 0)
                    {
                        kind = entry.kind;
                        return true;
                    }
                return false;
            }

            // Dispatches through the row. For example, Kind::MaskedIntReg builds an IntRegImpl
            // that still carries MaskedIntReg as its kind.
            std::shared_ptr<NodeImpl> CreateNodeImpl(NodeMapImpl& map, const std::string& name, Kind kind)
            {
                return EntryOf(kind).makeImpl(map, name, kind);
            }

            std::unique_ptr<Node> CreatePublicNode(const std::shared_ptr<NodeImpl>& impl)
            {
                // The public class follows the engine object's own kind, so a ConverterImpl built
                // for IntConverter gets an IntegerNode and one built for Converter gets a
                // FloatNode; impl must not be null.
                return EntryOf(impl->GetKind()).makePublic(impl);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
