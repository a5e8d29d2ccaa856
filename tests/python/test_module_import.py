"""Importing the module: the exception class, cvar, the NumPy gate and repeated imports."""
import ctypes  # noqa: F401  (used in the generated fake NumPy modules)
import os
import sys
import textwrap

import pytest

from conftest import run_python


def test_fresh_exception_class_state():
    proc = run_python(
        "import _PyOstrel as m\n"
        "E = m.OstrelException\n"
        "print(E.__module__, E.__name__, E.__bases__ == (Exception,), E.errorcode, repr(E.message), repr(E.fullmessage))\n"
        "print(E.__doc__)"
    )
    assert proc.returncode == 0, proc.stderr
    first, doc = proc.stdout.splitlines()
    assert first == "_PyOstrel OstrelException True 0 '' ''"
    assert doc == "Exception class for the PyOstrel module. This class has these attributes: message, errorcode, fullmessage"


def test_proxy_module_exposes_the_same_exception(ps):
    import _PyOstrel

    assert ps.OstrelException is _PyOstrel.OstrelException


def test_second_import_returns_the_same_module_without_reregistering():
    import _PyOstrel

    saved = _PyOstrel.RW
    try:
        _PyOstrel.RW = 12345  # constants are plain attributes and may be rebound
        import _PyOstrel as again

        assert again is _PyOstrel
        assert again.RW == 12345
    finally:
        _PyOstrel.RW = saved


class TestCvar:
    @pytest.mark.parametrize(
        "name, value",
        [
            ("EVENT_TIMEOUT_NONE", 0),
            ("EVENT_TIMEOUT_INFINITE", 18446744073709551615),
            ("gcstring_npos", 18446744073709551615),
        ],
    )
    def test_read_only_variables(self, ps, name, value):
        assert getattr(ps.cvar, name) == value
        with pytest.raises(AttributeError) as err:
            setattr(ps.cvar, name, 1)
        assert str(err.value) == f"Variable {name} is read-only."
        assert getattr(ps.cvar, name) == value

    @pytest.mark.parametrize("name", ["ImageUtilityStereo_maxDepthThresholdInMm", "ImageUtilityStereo_maxDepthThresholdInMeter"])
    def test_uint16_variables(self, ps, name):
        cpp_name = "Ostrel::ImageUtilityStereo::" + name.split("_", 1)[1]
        original = getattr(ps.cvar, name)
        try:
            setattr(ps.cvar, name, 65535)
            assert getattr(ps.cvar, name) == 65535
            # the flat accessors see the same SDK variable
            import _PyOstrel

            assert getattr(_PyOstrel, name + "_get")() == 65535
            for bad, exc in [(65536, OverflowError), (-1, OverflowError), (1.5, TypeError), ("7", TypeError)]:
                with pytest.raises(exc) as err:
                    setattr(ps.cvar, name, bad)
                assert str(err.value) == f"in variable '{cpp_name}' of type 'uint16_t'"
            assert getattr(ps.cvar, name) == 65535
        finally:
            setattr(ps.cvar, name, original)

    def test_unknown_variable(self, ps):
        with pytest.raises(AttributeError) as err:
            ps.cvar.NoSuchVariable
        assert str(err.value) == "Unknown C global variable 'NoSuchVariable'"
        with pytest.raises(AttributeError) as err:
            ps.cvar.NoSuchVariable = 1
        assert str(err.value) == "Unknown C global variable 'NoSuchVariable'"

    def test_representation(self, ps):
        assert repr(ps.cvar) == "<Swig global variables>"
        names = str(ps.cvar)[1:-1].split(", ")
        assert str(ps.cvar).startswith("(") and str(ps.cvar).endswith(")")
        assert set(names) == {
            "EVENT_TIMEOUT_NONE",
            "EVENT_TIMEOUT_INFINITE",
            "gcstring_npos",
            "ImageUtilityStereo_maxDepthThresholdInMm",
            "ImageUtilityStereo_maxDepthThresholdInMeter",
        }


# A stand-in for NumPy's native module: its _ARRAY_API capsule holds a table whose version
# functions report what each case needs, so the import gate can be tried against NumPy
# builds that are not installed here.
FAKE_NUMPY = """
import ctypes
VERSION = ctypes.CFUNCTYPE(ctypes.c_uint)
_keep = []
def _capsule(abi, feature, endian=1):
    table = (ctypes.c_void_p * 400)()
    for index, value in ((0, abi), (211, feature), (210, endian)):
        fn = VERSION(lambda value=value: value)
        _keep.append(fn)
        table[index] = ctypes.cast(fn, ctypes.c_void_p)
    _keep.append(table)
    new = ctypes.pythonapi.PyCapsule_New
    new.restype = ctypes.py_object
    new.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    return new(ctypes.addressof(table), None, None)
"""


@pytest.mark.parametrize(
    "module_body, printed",
    [
        ("_ARRAY_API = _capsule(0x2000000, 0x11)", "RuntimeError: module compiled against ABI version 0x1000009 but this version of numpy is 0x2000000"),
        ("_ARRAY_API = _capsule(0x1000009, 0xc)", "RuntimeError: module compiled against API version 0xd but this version of numpy is 0xc"),
        ("_ARRAY_API = _capsule(0x1000009, 0x11, endian=0)", "RuntimeError: FATAL: module compiled as unknown endian"),
        ("_ARRAY_API = _capsule(0x1000009, 0x11, endian=2)", "RuntimeError: FATAL: module compiled as little endian, but detected different endianness at runtime"),
        ("_ARRAY_API = 42", "RuntimeError: _ARRAY_API is not PyCapsule object"),
        ("pass", "AttributeError: module 'numpy.core._multiarray_umath' has no attribute '_ARRAY_API'"),
    ],
    ids=["abi-2", "api-too-old", "unknown-endian", "big-endian", "not-capsule", "missing"],
)
def test_numpy_gate(tmp_path, module_body, printed):
    core = tmp_path / "numpy" / "core"
    core.mkdir(parents=True)
    (tmp_path / "numpy" / "__init__.py").write_text("")
    (core / "__init__.py").write_text("")
    (core / "_multiarray_umath.py").write_text(FAKE_NUMPY + "\n" + module_body + "\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [str(tmp_path), os.environ.get("PYTHONPATH")])))
    proc = run_python(
        textwrap.dedent(
            """
            try:
                import _PyOstrel
            except ImportError as e:
                print("ImportError:", e)
            """
        ),
        env=env,
        cwd=str(tmp_path),
    )
    assert proc.stdout.strip() == "ImportError: numpy.core.multiarray failed to import"
    assert printed in proc.stderr
