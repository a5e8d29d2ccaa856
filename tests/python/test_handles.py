"""Reference-counted handles, on the image handle: the template instance _SWIG_ImgPtr with
its own operations and the forwarders of every image operation, and ImagePtr with its null
constructors."""
import gc
import sys

import numpy as np
import pytest


@pytest.fixture
def image(ps):
    return ps.Image.Create(4, 2, 0, 0, ps.PixelFormat_Mono8, np.arange(8, dtype=np.uint8))


@pytest.mark.parametrize("args", [(), (0,), (5,), (2**40,), (-(2**63),)], ids=["none", "0", "5", "2**40", "-2**63"])
def test_null_constructors_give_empty_handles(ps, args):
    handle = ps.ImagePtr(*args)
    assert not handle.IsValid()
    assert not handle
    assert handle.get() is None


@pytest.mark.parametrize("arg", [None, "0", 2**63, 1.0], ids=["None", "str", "2**63", "float"])
def test_other_constructor_arguments_list_the_four_forms(ps, arg):
    with pytest.raises(TypeError) as raised:
        ps.ImagePtr(arg)
    assert str(raised.value) == (
        "Wrong number or type of arguments for overloaded function 'new_ImagePtr'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::ImagePtr::ImagePtr()\n"
        "    Ostrel::ImagePtr::ImagePtr(int const)\n"
        "    Ostrel::ImagePtr::ImagePtr(long const)\n"
        "    Ostrel::ImagePtr::ImagePtr(std::nullptr_t const)\n"
    )


def test_template_instance_copies_a_handle_and_refuses_none(ps, image):
    copy = ps._SWIG_ImgPtr(image)
    assert copy == image and copy.GetWidth() == 4
    assert not ps._SWIG_ImgPtr()
    with pytest.raises(TypeError) as raised:
        ps._SWIG_ImgPtr(None)
    assert str(raised.value) == (
        "Wrong number or type of arguments for overloaded function 'new__SWIG_ImgPtr'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    Ostrel::BasePtr< IImage >::BasePtr()\n"
        "    Ostrel::BasePtr< IImage >::BasePtr(Ostrel::BasePtr< Ostrel::IImage > const &)\n"
    )


def test_a_wrong_self_names_the_template_instance(ps):
    import _PyOstrel

    with pytest.raises(TypeError, match=r"in method '_SWIG_ImgPtr___deref__', argument 1 of type 'Ostrel::BasePtr< IImage > const \*'"):
        _PyOstrel._SWIG_ImgPtr___deref__(5)
    with pytest.raises(TypeError, match=r"in method '_SWIG_ImgPtr_GetWidth', argument 1 of type 'Ostrel::BasePtr< IImage > const \*'"):
        _PyOstrel._SWIG_ImgPtr_GetWidth(ps.ImagePixel())


@pytest.mark.parametrize(
    "use",
    [lambda h: h.GetWidth(), lambda h: h.__deref__(), lambda h: h.GetNDArray(), lambda h: h.Release()],
    ids=["forwarder", "__deref__", "array forwarder", "Release"],
)
def test_an_empty_handle_fails_in_its_member_access(ps, use):
    handle = ps.ImagePtr()
    assert handle.IsValid() is False  # answers for the handle and does not fail
    with pytest.raises(ps.OstrelException, match="null"):
        use(handle)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_HANDLE


@pytest.mark.parametrize("reach", [lambda h: h.__deref__(), lambda h: h.get()], ids=["__deref__", "get"])
def test_the_borrowed_image_outlives_the_last_python_handle(ps, reach):
    source = np.arange(8, dtype=np.uint8)
    target = reach(ps.Image.Create(4, 2, 0, 0, ps.PixelFormat_Mono8, source))
    gc.collect()
    assert target.GetWidth() == 4
    np.testing.assert_array_equal(target.GetNDArray().ravel(), source)


def test_deref_and_get_give_the_borrowed_image(ps, image):
    target = image.__deref__()
    assert isinstance(target, ps.IImage)
    assert target.GetWidth() == image.get().GetWidth() == 4
    assert not target.thisown


@pytest.mark.parametrize(
    "other, equal",
    [
        (None, False),  # no SDK call: Python's identity comparison
        ("image", False),
        (2**70, False),
        (0, False),  # the SDK's null comparison
    ],
)
def test_comparison_of_a_bound_handle(ps, image, other, equal):
    assert (image == other) is equal
    assert (image != other) is (not equal)


def test_comparison_of_an_empty_handle_with_null(ps):
    empty = ps.ImagePtr()
    assert empty == 0 and empty == ps.ImagePtr(5) and not (empty != 0)
    assert empty != None  # noqa: E711 (None is no null pointer object: identity decides)


def test_comparing_with_a_number_other_than_zero_is_no_match(ps, image):
    # The SDK refuses to read 5 as a null pointer; the comparison then falls back to
    # Python's identity, with no error left pending.
    assert (image == 5) is False and (image != 5) is True
    assert image.__eq__(5) is NotImplemented
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_INVALID_PARAMETER


def test_two_proxies_of_one_image_compare_equal(ps, image):
    images = ps.ImageList()
    images.Add(image)
    first, second = images.GetByIndex(0), images.GetByIndex(0)
    assert first is not second
    assert first == second and not (first != second)
    assert first != ps.Image.Create(image)


def test_dropping_a_proxy_releases_one_reference(ps):
    source = np.zeros(8, np.uint8)
    before = sys.getrefcount(source)
    image = ps.Image.Create(4, 2, 0, 0, ps.PixelFormat_Mono8, source)
    second = ps._SWIG_ImgPtr(image)
    del image
    gc.collect()
    assert second.GetWidth() == 4 and sys.getrefcount(source) == before + 1
    del second
    gc.collect()
    assert sys.getrefcount(source) == before


def test_forwarders_keep_the_operations_overloads_and_messages(ps, image):
    with pytest.raises(TypeError) as raised:
        image.ResetImage(1)
    text = str(raised.value)
    assert text.startswith("Wrong number or type of arguments for overloaded function '_SWIG_ImgPtr_ResetImage'.\n")
    assert "    Ostrel::IImage::ResetImage(size_t,size_t,size_t,size_t,Ostrel::PixelFormatEnums)\n" in text
    with pytest.raises(ValueError, match=r"invalid null reference in method '_SWIG_ImgPtr_DeepCopy', argument 2"):
        image.DeepCopy(None)


def test_statics_of_image_are_not_on_the_handle(ps, image):
    assert not hasattr(image, "GetImageStatusDescription")
    assert not hasattr(ps._SWIG_ImgPtr, "Create")
