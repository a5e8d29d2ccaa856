"""The concrete node classes: their hierarchy, that Python cannot make them, and the
overload forms their flat functions offer."""
import pytest

HIERARCHY = [
    ("Node", ["INode"]),
    ("ValueNode", ["IValue", "Node"]),
    ("BooleanNode", ["IBoolean", "ValueNode"]),
    ("CategoryNode", ["ICategory", "ValueNode"]),
    ("CommandNode", ["ICommand", "ValueNode"]),
    ("EnumEntryNode", ["IEnumEntry", "ValueNode"]),
    ("EnumNode", ["IEnumeration", "ValueNode"]),
    ("FloatNode", ["IFloat", "ValueNode"]),
    ("IntegerNode", ["IInteger", "ValueNode"]),
    ("RegisterNode", ["IRegister", "ValueNode"]),
    ("StringNode", ["IString", "ValueNode"]),
    ("IntRegNode", ["IntegerNode", "RegisterNode"]),
    ("FloatRegNode", ["FloatNode", "RegisterNode"]),
    ("StringRegNode", ["RegisterNode", "StringNode"]),
    ("CSelectorSet", ["Node"]),
]


@pytest.mark.parametrize("cls, bases", HIERARCHY)
def test_hierarchy_without_constructors(ps, cls, bases):
    klass = getattr(ps, cls)
    for base in bases:
        assert issubclass(klass, getattr(ps, base))
    with pytest.raises(AttributeError, match="No constructor defined"):
        klass()
    assert hasattr(ps._PyOstrel, "delete_" + cls)


def test_selector_digit_is_an_interface(ps):
    assert not hasattr(ps._PyOstrel, "delete_ISelectorDigit")
    for method in ("SetFirst", "SetNext", "Restore", "ToString", "GetSelectorList"):
        assert hasattr(ps.ISelectorDigit, method)


@pytest.mark.parametrize(
    "function, args, prototypes",
    [
        (
            "Node_SetReference",
            (5, None),
            ["Node::SetReference(Ostrel::GenApi::ISelector *)", "Node::SetReference(Ostrel::GenApi::INode *)"],
        ),
        ("RegisterNode_Get", (None, 4), ["RegisterNode::Get(uint8_t *,int64_t,bool,bool)", "RegisterNode::Get(uint8_t *,int64_t)"]),
        ("IntegerNode_GetValue", (None, 1), ["IntegerNode::GetValue(bool,bool)"]),
    ],
)
def test_overload_errors(ps, function, args, prototypes):
    with pytest.raises(TypeError) as info:
        getattr(ps._PyOstrel, function)(*args)
    text = str(info.value)
    assert text.startswith("Wrong number or type of arguments for overloaded function '%s'." % function)
    for prototype in prototypes:
        assert "    Ostrel::GenApi::" + prototype + "\n" in text


@pytest.mark.parametrize(
    "function, args",
    [
        ("Node_GetName", (None,)),
        ("IntegerNode_GetValue", (None,)),
        ("Node_SetReference", (None, None)),
        ("Node_GetNodeHandle", (None,)),
        ("RegisterNode_Set", (None, [1, 2])),
        ("FloatNode_GetIntAlias", (None,)),
    ],
)
def test_none_as_the_object_is_refused(ps, function, args):
    with pytest.raises(TypeError, match="in method '%s', argument 1 of type" % function):
        getattr(ps._PyOstrel, function)(*args)


def test_node_handle_argument_refuses_none(ps):
    with pytest.raises(TypeError):
        ps._PyOstrel.Node_SetNodeHandle(5, None)
