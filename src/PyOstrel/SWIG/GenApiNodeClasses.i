// The concrete node classes. No operation of the module returns them; they are the declared
// types of SDK objects and convert to every interface they implement.

%{
#include "OstrelGenApi/NodeClasses.h"
#include "OstrelGenApi/SelectorSet.h"
%}

// On the node classes the link lists are results, as on the pointers.
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, Children)
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, Parents)
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, LockNodes)

// Python never makes node objects: a node handle bound to nothing is of no use to it.
%nodefaultctor Ostrel::GenApi::Node;
%nodefaultctor Ostrel::GenApi::ValueNode;
%nodefaultctor Ostrel::GenApi::BooleanNode;
%nodefaultctor Ostrel::GenApi::CategoryNode;
%nodefaultctor Ostrel::GenApi::CommandNode;
%nodefaultctor Ostrel::GenApi::EnumEntryNode;
%nodefaultctor Ostrel::GenApi::EnumNode;
%nodefaultctor Ostrel::GenApi::FloatNode;
%nodefaultctor Ostrel::GenApi::IntegerNode;
%nodefaultctor Ostrel::GenApi::RegisterNode;
%nodefaultctor Ostrel::GenApi::StringNode;
%nodefaultctor Ostrel::GenApi::IntRegNode;
%nodefaultctor Ostrel::GenApi::FloatRegNode;
%nodefaultctor Ostrel::GenApi::StringRegNode;
%ignore Ostrel::GenApi::Node::Node;
%ignore Ostrel::GenApi::ValueNode::ValueNode;
%ignore Ostrel::GenApi::BooleanNode::BooleanNode;
%ignore Ostrel::GenApi::CategoryNode::CategoryNode;
%ignore Ostrel::GenApi::CommandNode::CommandNode;
%ignore Ostrel::GenApi::EnumEntryNode::EnumEntryNode;
%ignore Ostrel::GenApi::EnumNode::EnumNode;
%ignore Ostrel::GenApi::FloatNode::FloatNode;
%ignore Ostrel::GenApi::IntegerNode::IntegerNode;
%ignore Ostrel::GenApi::RegisterNode::RegisterNode;
%ignore Ostrel::GenApi::StringNode::StringNode;
%ignore Ostrel::GenApi::IntRegNode::IntRegNode;
%ignore Ostrel::GenApi::FloatRegNode::FloatRegNode;
%ignore Ostrel::GenApi::StringRegNode::StringRegNode;

// The register class offers the raw read only; the sized reads belong to the interface.
%feature("python:maybecall") Ostrel::GenApi::IntegerNode::operator*;
%feature("python:maybecall") Ostrel::GenApi::FloatNode::operator*;
%feature("python:maybecall") Ostrel::GenApi::StringNode::operator*;
%feature("python:maybecall") Ostrel::GenApi::EnumNode::operator*;

// The node handle: a shared pointer to the engine's private node implementation, opaque to
// Python but owned (and released) by the object GetNodeHandle returns.
namespace std
{
    template <class T>
    class shared_ptr
    {
    };
}
%nodefaultctor std::shared_ptr< Ostrel::GenApi::Node::NodeImpl >;
%template(NodeHandle) std::shared_ptr< Ostrel::GenApi::Node::NodeImpl >;

%include "OstrelGenApi/NodeClasses.h"

// Selector sets (a Node that steps through the selectors of a feature) and their digits. A
// selector set is never made from Python; proxies that own one delete it.
%nodefaultctor Ostrel::GenApi::CSelectorSet;
%include "OstrelGenApi/SelectorSet.h"

%clear Ostrel::GenApi::node_vector & Children;
%clear Ostrel::GenApi::node_vector & Parents;
%clear Ostrel::GenApi::node_vector & LockNodes;

// The GenApi layer ends here; the refusal of a null object stays with it, the rules of
// explicit deletes hold for the whole module.
OSTREL_SELF_ARGUMENT(false)
