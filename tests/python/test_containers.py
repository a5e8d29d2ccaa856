"""Node and value lists, and the value lists with sequence access."""
import pytest


@pytest.mark.parametrize("cls", ["int64_autovector_t", "double_autovector_t"])
def test_autovector_sequence_protocol(ps, cls):
    v = getattr(ps, cls)(3)
    assert len(v) == 3 and v.size() == 3
    assert list(v) == [0, 0, 0]
    with pytest.raises(IndexError) as err:
        v[3]
    assert str(err.value) == "Index out of bounds"
    with pytest.raises(OverflowError):
        v[-1]
    assert len(getattr(ps, cls)(v)) == 3  # copy constructor
    assert len(getattr(ps, cls)()) == 0


@pytest.mark.parametrize("cls", ["node_vector", "value_vector"])
def test_node_lists_are_not_python_sequences(ps, cls):
    v = getattr(ps, cls)()
    assert v.size() == 0 and v.empty()
    with pytest.raises(TypeError):
        len(v)
    v.reserve(10)
    assert v.capacity() >= 10
    assert getattr(ps, cls)(4).size() == 4
    with pytest.raises(ps.OstrelException):
        v.at(0)
