"""Image lists: indexing, len() and iteration, lookups by key and their failures, copies,
and Python subclasses whose overrides the SDK calls."""
import numpy as np
import pytest


@pytest.fixture
def images(ps):
    formats = ((1, ps.PixelFormat_Mono8), (2, ps.PixelFormat_RGB8), (3, ps.PixelFormat_Mono8))
    return [ps.Image.Create(width, 1, 0, 0, fmt, np.zeros(width * 3, np.uint8)) for width, fmt in formats]


@pytest.fixture
def three(ps, images):
    image_list = ps.ImageList()
    for image in images:
        image_list.Add(image)
    return image_list


def test_len_indexing_and_iteration(ps, three):
    assert len(three) == 3 == three.GetSize()
    assert three[2].GetWidth() == 3
    assert [image.GetWidth() for image in three] == [1, 2, 3]
    assert all(isinstance(image, ps.ImagePtr) for image in three)
    with pytest.raises(IndexError, match="^Index out of bounds$"):
        three[3]


def test_negative_indexes_are_an_argument_error(three):
    with pytest.raises(OverflowError, match=r"in method 'IImageList___getitem__', argument 2 of type 'size_t'"):
        three[-1]


def test_images_from_a_list_outlive_its_clear(three):
    kept = three[1]
    three.Clear()
    assert len(three) == 0
    assert kept.GetWidth() == 2 and kept.GetNDArray().shape == (1, 2, 3)


@pytest.mark.parametrize(
    "lookup, width",
    [
        (lambda ps, l: l.GetByIndex(1), 2),
        (lambda ps, l: l.GetByPixelFormat(ps.PixelFormat_RGB8), 2),
        (lambda ps, l: l.GetByPixelFormat(ps.PixelFormat_Mono8), 1),
        (lambda ps, l: l.GetByStreamIndex(0), 1),
        (lambda ps, l: l.GetByPayloadType(ps.OSTREL_IMAGE_PAYLOAD_TYPE_IMAGE), 1),
    ],
)
def test_lookups(ps, three, lookup, width):
    assert lookup(ps, three).GetWidth() == width


@pytest.mark.parametrize(
    "call, code",
    [
        (lambda ps, l: l.GetByIndex(3), "OSTREL_ERR_INVALID_INDEX"),
        (lambda ps, l: l.RemoveByIndex(3), "OSTREL_ERR_INVALID_INDEX"),
        (lambda ps, l: l.GetByPixelFormat(ps.PixelFormat_Mono16), "OSTREL_ERR_NOT_AVAILABLE"),
        (lambda ps, l: l.GetByStreamIndex(2), "OSTREL_ERR_NOT_AVAILABLE"),
        (lambda ps, l: l.GetByPayloadType(ps.OSTREL_IMAGE_PAYLOAD_TYPE_JPEG), "OSTREL_ERR_NOT_AVAILABLE"),
        (lambda ps, l: l.RemoveByPayloadType(ps.OSTREL_IMAGE_PAYLOAD_TYPE_JPEG), "OSTREL_ERR_NOT_AVAILABLE"),
        (lambda ps, l: l.Add(ps.ImagePtr()), "OSTREL_ERR_INVALID_PARAMETER"),
    ],
)
def test_sdk_failures_are_ostrel_exceptions(ps, three, call, code):
    with pytest.raises(ps.OstrelException):
        call(ps, three)
    assert ps.OstrelException.errorcode == getattr(ps, code)
    assert len(three) == 3


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda l: l.Append(None), "invalid null reference in method 'ImageList_Append', argument 2 of type 'Ostrel::ImageList const &'"),
        (lambda l: l.Add(None), "invalid null reference in method 'ImageList_Add', argument 2 of type 'Ostrel::ImagePtr'"),
    ],
)
def test_none_is_refused_where_the_sdk_takes_a_reference(three, call, message):
    with pytest.raises(ValueError) as raised:
        call(three)
    assert str(raised.value) == message


def test_removals(ps, three):
    three.RemoveByPixelFormat(ps.PixelFormat_Mono8)
    assert [image.GetWidth() for image in three] == [2]
    three.RemoveByIndex(0)
    assert len(three) == 0


def test_copies_and_appending_a_list_to_itself(ps, three):
    copy = ps.ImageList(three)
    three.Clear()
    copy.Append(copy)
    assert [image.GetWidth() for image in copy] == [1, 2, 3, 1, 2, 3]
    assert copy[0] == copy[3]


def test_release_releases_every_image_but_keeps_the_handles(three):
    three.Release()
    assert len(three) == 3
    assert all(image.GetBufferSize() == 0 for image in three)


# --- subclasses -----------------------------------------------------------------------------


def test_overrides_are_called_through_the_interface_and_bypassed_by_upcalls(ps, three):
    class Counting(ps.ImageList):
        def GetSize(self):
            return 42

        def GetByIndex(self, index):
            return ps.ImageList.GetByIndex(self, index + 1)

    counting = Counting(three)
    assert len(counting) == 42 == ps.IImageList.GetSize(counting)
    assert ps.ImageList.GetSize(counting) == 3  # the SDK's own
    assert ps.IImageList.GetByIndex(counting, 0).GetWidth() == 2
    # Indexing is not overridable: it always runs the SDK's own lookup.
    assert counting[0].GetWidth() == 1


def test_a_plain_list_never_calls_python(ps, three):
    plain = ps.ImageList(three)
    assert ps.IImageList.GetSize(plain) == 3
    import _PyOstrel

    assert _PyOstrel.disown_ImageList(plain) is None


@pytest.mark.parametrize(
    "override, error, message",
    [
        (lambda self: -1, OverflowError, "SWIG director type mismatch in output value of type 'unsigned int'"),
        (lambda self: "three", TypeError, "SWIG director type mismatch in output value of type 'unsigned int'"),
    ],
)
def test_results_of_the_wrong_kind_are_mismatches(ps, override, error, message):
    Subclass = type("Subclass", (ps.ImageList,), {"GetSize": override})
    with pytest.raises(error, match="^" + message):
        len(Subclass())


def test_a_getter_returning_no_image_is_a_mismatch(ps, three):
    Subclass = type("Subclass", (ps.ImageList,), {"GetByIndex": lambda self, index: "image"})
    with pytest.raises(TypeError, match=r"^SWIG director type mismatch in output value of type 'Ostrel::ImagePtr'"):
        ps.IImageList.GetByIndex(Subclass(three), 0)


def test_an_override_that_raises_is_a_director_method_error(ps):
    def fail(self):
        raise ValueError("bad list")

    Subclass = type("Subclass", (ps.ImageList,), {"GetSize": fail})
    with pytest.raises(RuntimeError) as raised:
        len(Subclass())
    assert str(raised.value) == "SWIG director method error. In method 'GetSize': ValueError: bad list"
