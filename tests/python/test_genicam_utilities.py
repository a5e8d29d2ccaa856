"""GenICam utilities, the access-mode combination and the enumeration text helpers."""
import itertools
import os

import pytest


@pytest.mark.parametrize(
    "args, tokens",
    [
        (("a b  c",), ["a", "b", "c"]),
        (("  a ",), ["a"]),
        (("",), []),
        (("a,b;;c", ",;"), ["a", "b", "c"]),
        (("a b,c", ","), ["a b", "c"]),
    ],
)
def test_tokenize(ps, args, tokens):
    assert ps.Tokenize(*args) == tokens


def test_get_files(ps, tmp_path):
    for name in ("b.xml", "a.xml", "c.zip"):
        (tmp_path / name).write_text("x")
    (tmp_path / "sub.xml").mkdir()
    assert ps.GetFiles(str(tmp_path / "*.xml")) == ["a.xml", "b.xml", "sub.xml"]
    assert ps.GetFiles(str(tmp_path / "*"), True) == ["sub.xml"]
    assert ps.GetFiles(str(tmp_path / "*.none")) == []


@pytest.mark.parametrize("text", ["plain", "with space/and?query=1&x", "Ümlaut ✓", "100%", "-._~"])
def test_url_round_trip(ps, text):
    encoded = ps.UrlEncode(text)
    assert all(c.isalnum() or c in "-._~%" for c in encoded)
    assert ps.UrlDecode(encoded) == text


class TestEnvironment:
    def test_lookup(self, ps, monkeypatch):
        monkeypatch.setenv("OSTREL_TEST_VAR", "value 1")
        assert ps.DoesEnvironmentVariableExist("OSTREL_TEST_VAR")
        assert ps.GetValueOfEnvironmentVariable("OSTREL_TEST_VAR") == "value 1"
        out = ps.gcstring("untouched")
        assert ps.GetValueOfEnvironmentVariable("OSTREL_TEST_VAR", out) is True
        assert out.c_str() == "value 1"

    def test_missing_variable(self, ps, monkeypatch):
        monkeypatch.delenv("OSTREL_TEST_VAR", raising=False)
        assert not ps.DoesEnvironmentVariableExist("OSTREL_TEST_VAR")
        out = ps.gcstring("untouched")
        assert ps.GetValueOfEnvironmentVariable("OSTREL_TEST_VAR", out) is False
        assert out.c_str() == "untouched"
        with pytest.raises(ps.OstrelException):
            ps.GetValueOfEnvironmentVariable("OSTREL_TEST_VAR")

    @pytest.mark.parametrize(
        "text, blank_by_20, expected",
        [
            ("$(OSTREL_TEST_VAR)/x", False, "/opt/my cam/x"),
            ("$(OSTREL_TEST_VAR)/x", True, "/opt/my%20cam/x"),
            ("a $(OSTREL_TEST_UNSET) b", False, "a  b"),
            ("$(OSTREL_TEST_VAR", False, "$(OSTREL_TEST_VAR"),
        ],
    )
    def test_replace(self, ps, monkeypatch, text, blank_by_20, expected):
        monkeypatch.setenv("OSTREL_TEST_VAR", "/opt/my cam")
        monkeypatch.delenv("OSTREL_TEST_UNSET", raising=False)
        s = ps.gcstring(text)
        assert ps.ReplaceEnvironmentVariables(s, blank_by_20) is None
        assert s.c_str() == expected


@pytest.mark.parametrize(
    "getter, setter, variable",
    [
        ("GetGenICamCacheFolder", "SetGenICamCacheFolder", "GENICAM_CACHE"),
        ("GetGenICamLogConfig", "SetGenICamLogConfig", "GENICAM_LOG_CONFIG"),
        ("GetGenICamCLProtocolFolder", "SetGenICamCLProtocolFolder", "GENICAM_CLPROTOCOL"),
    ],
)
def test_genicam_locations(ps, getter, setter, variable, tmp_path):
    from conftest import run_python

    # Fresh processes: a location once set stays set for the life of the process.
    env = {k: v for k, v in os.environ.items() if k != variable}
    proc = run_python(f"import PyOstrel as ps\ntry:\n    ps.{getter}()\nexcept ps.OstrelException as e:\n    print('raised')", env=env)
    assert proc.stdout.strip() == "raised", proc.stderr
    env[variable] = "/from/environment"
    proc = run_python(f"import PyOstrel as ps\nprint(ps.{getter}())\nps.{setter}({str(tmp_path)!r})\nprint(ps.{getter}())", env=env)
    assert proc.stdout.split() == ["/from/environment", str(tmp_path)], proc.stderr


def test_module_path(ps):
    assert ps.GetModulePathFromFunction(None).endswith("libOstrel.so.4")


def _expected_combination(a, b):
    modes = {a, b}
    if 0 in modes:
        return 0
    if 1 in modes:
        return 1
    if modes == {2, 3}:
        return 1
    if 2 in modes:
        return 2
    if 3 in modes:
        return 3
    return 4


@pytest.mark.parametrize("a, b", list(itertools.product(range(7), repeat=2)))
def test_combine_all_access_modes(ps, a, b):
    assert ps.Combine(a, b) == _expected_combination(a, b)


@pytest.mark.parametrize(
    "pair, expected",
    [(("RO", "WO"), "NA"), (("RW", "RO"), "RO"), (("RW", "RW"), "RW"), (("NI", "NA"), "NI"), (("Guru", "Expert"), "NA")],
)
def test_combine_named_cases(ps, pair, expected):
    assert ps.Combine(getattr(ps, pair[0]), getattr(ps, pair[1])) == getattr(ps, expected)


@pytest.mark.parametrize(
    "helper, value, text",
    [
        ("EAccessModeClass", "RW", "RW"),
        ("EVisibilityClass", "Guru", "Guru"),
        ("ECachingModeClass", "WriteAround", "WriteAround"),
        ("ESignClass", "Unsigned", "Unsigned"),
        ("EEndianessClass", "LittleEndian", "LittleEndian"),
        ("ERepresentationClass", "HexNumber", "HexNumber"),
        ("ENameSpaceClass", "Standard", "Standard"),
        ("EYesNoClass", "Yes", "Yes"),
        ("EStandardNameSpaceClass", "GEV", "GEV"),
        ("ESlopeClass", "Varying", "Varying"),
        ("EDisplayNotationClass", "fnScientific", "Scientific"),
        ("EInputDirectionClass", "idTo", "To"),
        ("EGenApiSchemaVersionClass", "v1_1", "v1_1"),
    ],
)
def test_enumeration_text_helpers(ps, helper, value, text):
    cls = getattr(ps, helper)
    assert cls.ToString(getattr(ps, value)) == text
    assert isinstance(cls(), cls)


def test_enumeration_helpers_refuse_null_value_pointers(ps):
    with pytest.raises(ps.OstrelException):
        ps.EAccessModeClass.FromString("RW", None)
    with pytest.raises(ps.OstrelException):
        ps.EAccessModeClass.ToString(ps.gcstring(), None)
