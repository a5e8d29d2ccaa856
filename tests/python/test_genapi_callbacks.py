"""Node callbacks from Python: a NodeCallback subclass registered on a node is called when
the node changes, registrations are released newest first, and a registered object stays
alive while the SDK can still call it."""
import gc
import weakref

import pytest


@pytest.fixture
def recorder(ps):
    class Recorder(ps.NodeCallback):
        def __init__(self):
            super().__init__()
            self.seen = []

        def CallbackFunction(self, node):
            self.seen.append((type(node), node.GetName()))

    return Recorder


def test_callback_sees_the_changed_node(ps, dev, recorder):
    cb = recorder()
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    ps.CIntegerPtr(dev.node("Width")).SetValue(320)
    assert cb.seen and cb.seen[-1] == (ps.INode, "Width")
    count = len(cb.seen)
    ps.DeregisterNodeCallback(cb)
    ps.CIntegerPtr(dev.node("Width")).SetValue(336)
    assert len(cb.seen) == count


def test_callback_on_a_dependent_node(ps, dev, recorder):
    cb = recorder()
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    # Writing the register behind Width changes Width too.
    ps.CIntegerPtr(dev.node("WidthReg")).SetValue(64)
    assert (ps.INode, "Width") in cb.seen
    ps.DeregisterNodeCallback(cb)


def test_typed_interfaces_are_accepted_as_the_node(ps, dev, recorder):
    cb = recorder()
    mode = ps.CEnumerationPtr(dev.node("AcquisitionMode")).__deref__()
    ps.RegisterNodeCallback(mode, cb)
    mode.SetIntValue(1)
    assert (ps.INode, "AcquisitionMode") in cb.seen
    ps.DeregisterNodeCallback(cb)
    with pytest.raises(TypeError):
        ps.RegisterNodeCallback(ps.CEnumerationPtr(dev.node("AcquisitionMode")), cb)


def test_deregistration_is_newest_first(ps, dev, recorder):
    cb = recorder()
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    ps.RegisterNodeCallback(dev.node("ReverseX"), cb)
    ps.DeregisterNodeCallback(cb)
    # The ReverseX registration went first; Width still reports.
    cb.seen.clear()
    ps.CBooleanPtr(dev.node("ReverseX")).SetValue(True)
    ps.CIntegerPtr(dev.node("Width")).SetValue(48)
    assert [name for _, name in cb.seen] == ["Width"]
    ps.DeregisterNodeCallback(cb)
    with pytest.raises(ps.OstrelException) as info:
        ps.DeregisterNodeCallback(cb)
    assert str(info.value).find("Callback function already deregistered.") >= 0
    assert ps.OstrelException.errorcode == -1002
    assert ps.OstrelException.message == "Callback function already deregistered."


def test_exception_in_the_override_reaches_the_writer_as_a_director_error(ps, dev):
    class Failing(ps.NodeCallback):
        def CallbackFunction(self, node):
            raise ValueError("bad node")

    cb = Failing()
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    try:
        with pytest.raises(RuntimeError) as info:
            ps.CIntegerPtr(dev.node("Width")).SetValue(96)
        assert str(info.value) == "SWIG director method error. In method 'CallbackFunction': ValueError: bad node"
    finally:
        ps.DeregisterNodeCallback(cb)


def test_missing_override_is_the_pure_virtual_error(ps, dev):
    class Lazy(ps.NodeCallback):
        pass

    cb = Lazy()
    with pytest.raises(RuntimeError, match="SWIG director pure virtual method called NodeCallback::CallbackFunction"):
        cb.CallbackFunction(dev.node("Width"))
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    try:
        with pytest.raises(RuntimeError, match="In method 'CallbackFunction': RuntimeError: SWIG director pure virtual"):
            ps.CIntegerPtr(dev.node("Width")).SetValue(112)
    finally:
        ps.DeregisterNodeCallback(cb)


def test_base_class_cannot_be_made(ps):
    with pytest.raises(RuntimeError, match="^accessing abstract class or protected constructor$"):
        ps.NodeCallback()


@pytest.mark.parametrize(
    "call, message",
    [
        (
            lambda ps, node, cb: ps.RegisterNodeCallback(node, None),
            "invalid null reference in method 'RegisterNodeCallback', argument 2 of type 'NodeCallback &'",
        ),
        (
            lambda ps, node, cb: ps.DeregisterNodeCallback(None),
            "invalid null reference in method 'DeregisterNodeCallback', argument 1 of type 'NodeCallback &'",
        ),
        (
            lambda ps, node, cb: ps.RegisterNodeCallback(None, cb),
            "invalid null reference in method 'RegisterNodeCallback', argument 1 of type 'Ostrel::GenApi::INode *'",
        ),
    ],
    ids=["no-callback", "no-callback-to-release", "no-node"],
)
def test_none_is_refused(ps, dev, recorder, call, message):
    with pytest.raises(ValueError) as info:
        call(ps, dev.node("Width"), recorder())
    assert str(info.value) == message


def test_registration_keeps_the_object_alive(ps, dev, recorder):
    cb = recorder()
    seen = cb.seen
    ref = weakref.ref(cb)
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    ps.RegisterNodeCallback(dev.node("Height"), cb)
    del cb
    gc.collect()
    assert ref() is not None
    ps.CIntegerPtr(dev.node("Width")).SetValue(144)
    assert (ps.INode, "Width") in seen
    ps.DeregisterNodeCallback(ref())
    gc.collect()
    assert ref() is not None  # one registration left
    ps.DeregisterNodeCallback(ref())
    gc.collect()
    assert ref() is None


def test_callbacks_from_another_thread(ps, dev, recorder):
    import threading

    cb = recorder()
    ps.RegisterNodeCallback(dev.node("Width"), cb)
    width = ps.CIntegerPtr(dev.node("Width"))
    threads = [threading.Thread(target=width.SetValue, args=(16 * (i + 1),)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ps.DeregisterNodeCallback(cb)
    assert len([1 for _, name in cb.seen if name == "Width"]) >= 4
