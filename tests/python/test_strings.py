"""SDK strings: how str and bytes cross the boundary, and the gcstring class."""
import os

import pytest


class TestParameterRules:
    @pytest.mark.parametrize(
        "value, expected",
        [
            ("a b", "a%20b"),
            ("é", "%C3%A9"),  # non-ASCII str reaches the SDK as UTF-8
            (b"a b", "a%20b"),  # bytes where no overloads compete
            (b"ab\x00cd", "ab"),  # bytes end at the first NUL
            ("ab\x00cd", "ab"),
        ],
    )
    def test_accepted(self, ps, value, expected):
        assert ps.UrlEncode(value) == expected

    @pytest.mark.parametrize("value", [5, None, 1.5, bytearray(b"x"), ["a"]])
    def test_refused_with_value_error(self, ps, value):
        with pytest.raises(ValueError) as err:
            ps.UrlEncode(value)
        assert str(err.value) == "Input not of type str."

    def test_lone_surrogate_never_reaches_the_sdk(self, ps):
        with pytest.raises(UnicodeEncodeError):
            ps.UrlEncode("a\udc80b")

    def test_subclasses_qualify(self, ps):
        class S(str):
            pass

        assert ps.UrlEncode(S("a b")) == "a%20b"

    @pytest.mark.parametrize(
        "call",
        [
            lambda ps: ps.Tokenize(b"a b"),
            lambda ps: ps.GetValueOfEnvironmentVariable(b"HOME", ps.gcstring()),
        ],
    )
    def test_bytes_fail_overload_selection(self, ps, call):
        with pytest.raises(TypeError) as err:
            call(ps)
        assert str(err.value).startswith("Wrong number or type of arguments for overloaded function")

    def test_results_are_strict_utf8(self, ps):
        assert ps.UrlDecode("%C3%A9") == "é"
        with pytest.raises(UnicodeDecodeError):
            ps.UrlDecode("%FF")

    def test_result_ends_at_first_nul(self, ps):
        assert ps.UrlDecode("ab%00cd") == "ab"


class TestGcstring:
    def test_constructors(self, ps):
        assert ps.gcstring().c_str() == ""
        assert ps.gcstring("abc").c_str() == "abc"
        assert ps.gcstring("abcdef", 3).c_str() == "abc"
        assert ps.gcstring(3, "z").c_str() == "zzz"
        assert ps.gcstring(ps.gcstring("copy")).c_str() == "copy"

    def test_append_and_assign_return_the_same_string(self, ps):
        s = ps.gcstring("ab")
        r = s.append(ps.gcstring("cd"))
        assert r.c_str() == "abcd" and s.c_str() == "abcd"
        s.append(2, "!")
        assert s.c_str() == "abcd!!"
        s.assign("xy")
        assert s.c_str() == "xy"
        s.assign("hello", 4)
        assert s.c_str() == "hell"
        s.assign(2, "q")
        assert s.c_str() == "qq"

    def test_class_parameters_take_gcstring_objects(self, ps):
        with pytest.raises(TypeError):
            ps.gcstring("a").append("b")

    @pytest.mark.parametrize(
        "args, expected",
        [
            (("b",), 1),
            (("b", 2), 4),
            (("zz",), None),
            (("abc", 0, 2), 0),
        ],
    )
    def test_find(self, ps, args, expected):
        s = ps.gcstring("abcabc")
        npos = ps.cvar.gcstring_npos
        assert s.find(*args) == (npos if expected is None else expected)

    def test_find_gcstring_forms(self, ps):
        s = ps.gcstring("abcabc")
        assert s.find(ps.gcstring("ca")) == 2
        assert s.find(ps.gcstring("cab"), 1, 2) == 2
        assert s.find_first_of(ps.gcstring("cx")) == 2
        assert s.find_first_not_of(ps.gcstring("ab")) == 2

    def test_substr_returns_a_new_gcstring(self, ps):
        s = ps.gcstring("abcdef")
        sub = s.substr(2)
        assert isinstance(sub, ps.gcstring) and sub.c_str() == "cdef"
        assert s.substr().c_str() == "abcdef"
        assert s.substr(1, 2).c_str() == "bc"

    def test_sizes_and_npos(self, ps):
        s = ps.gcstring("abc")
        assert (s.length(), s.size(), s.empty()) == (3, 3, False)
        assert s.max_size() >= 2**32
        s.resize(1)
        assert s.c_str() == "a"
        assert ps.gcstring._npos() == ps.cvar.gcstring_npos == 2**64 - 1

    def test_swap_compare_repr(self, ps):
        a, b = ps.gcstring("a"), ps.gcstring("b")
        a.swap(b)
        assert (a.c_str(), b.c_str()) == ("b", "a")
        assert a.compare(b) > 0 and b.compare(a) < 0 and a.compare(ps.gcstring("b")) == 0
        assert repr(ps.gcstring("text")) == "text"

    def test_c_str_escapes_undecodable_bytes(self, ps, monkeypatch):
        monkeypatch.setenv(b"OSTREL_TEST_BYTES".decode(), "x")
        os.environb[b"OSTREL_TEST_BYTES"] = b"\xffok"
        s = ps.gcstring("$(OSTREL_TEST_BYTES)")
        ps.ReplaceEnvironmentVariables(s)
        assert s.c_str() == "\udcffok"


@pytest.mark.parametrize(
    "call",
    [
        lambda ps: ps.gcstring("ab", 10),
        lambda ps: ps.gcstring().assign("ab", 3),
        lambda ps: ps.gcstring("abc").find("ab", 0, 5),
    ],
)
def test_counts_beyond_the_text_are_refused(ps, call):
    with pytest.raises(ps.OstrelException) as err:
        call(ps)
    assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_OUT_OF_RANGE
    assert "exceeds" in str(err.value)
    assert "SWIG/GCString" in ps.OstrelException.fullmessage
