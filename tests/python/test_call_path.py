"""The common call path: argument counts and conversions, overload dispatch, null
references, comparison fallbacks and the translation of SDK failures."""
import threading

import numpy
import pytest

import _PyOstrel as flat


class TestArgumentCounts:
    @pytest.mark.parametrize(
        "call, message",
        [
            (lambda: flat.gcstring_swap(flat.new_gcstring()), "gcstring_swap expected 2 arguments, got 1"),
            (lambda: flat.gcstring_swap(flat.new_gcstring(), flat.new_gcstring(), 3), "gcstring_swap expected 2 arguments, got 3"),
            (lambda: flat.IsVisible(1), "IsVisible expected 2 arguments, got 1"),
        ],
    )
    def test_count_errors(self, call, message):
        with pytest.raises(TypeError) as err:
            call()
        assert str(err.value) == message

    def test_too_many_for_an_overloaded_function_keeps_both_messages(self):
        with pytest.raises(TypeError) as err:
            flat.Tokenize("a", " ", 3)
        first, rest = str(err.value).split("\nAdditional information:\n")
        assert first == "Tokenize expected at most 2 arguments, got 3"
        assert rest.startswith("Wrong number or type of arguments for overloaded function 'Tokenize'.\n")

    def test_keywords_are_refused(self, ps):
        with pytest.raises(TypeError):
            ps.Tokenize("a,b", delimiters=",")
        with pytest.raises(TypeError):
            flat.Tokenize("a,b", delimiters=",")

    def test_no_argument_function(self):
        with pytest.raises(TypeError):
            flat.GetErrorMessage(1)


class TestScalarConversions:
    @pytest.mark.parametrize(
        "args, exc",
        [
            ((2147483648, 0), OverflowError),
            ((-2147483649, 0), OverflowError),
            ((1.0, 0), TypeError),
            ((numpy.int32(1), 0), TypeError),
            (("1", 0), TypeError),
        ],
    )
    def test_enumeration_parameter(self, args, exc):
        # IsVisible is not overloaded: each argument reports its own error.
        with pytest.raises(exc) as err:
            flat.IsVisible(*args)
        assert str(err.value) == "in method 'IsVisible', argument 1 of type 'Ostrel::GenApi::EVisibility'"

    def test_enumeration_value_outside_members_reaches_the_sdk(self):
        assert flat.IsVisible(-1, 0) is True
        assert flat.IsVisible(12345, 99999) is True
        assert flat.IsVisible(12345, 12344) is False

    @pytest.mark.parametrize(
        "value, exc",
        [(-1, OverflowError), (2**64, OverflowError), (1.5, TypeError), (None, TypeError)],
    )
    def test_size_t_parameter(self, value, exc):
        s = flat.new_gcstring()
        with pytest.raises(exc) as err:
            flat.gcstring_resize(s, value)
        assert str(err.value) == "in method 'gcstring_resize', argument 2 of type 'size_t'"

    def test_true_counts_as_an_integer(self):
        s = flat.new_gcstring()
        flat.gcstring_resize(s, True)
        assert flat.gcstring_size(s) == 1

    @pytest.mark.parametrize("value", [1, 0, None, "True"])
    def test_bool_takes_only_true_and_false(self, ps, tmp_path, value):
        with pytest.raises(TypeError) as err:
            ps.GetFiles(str(tmp_path / "*"), value)
        assert str(err.value).startswith("Wrong number or type of arguments for overloaded function 'GetFiles'.")

    def test_char_parameter(self, ps):
        assert ps.gcstring(3, "x").c_str() == "xxx"
        assert ps.gcstring(2, 65).c_str() == "AA"
        with pytest.raises(TypeError):
            ps.gcstring(2, "xy")

    def test_object_argument_refuses_numbers(self):
        with pytest.raises(TypeError) as err:
            flat.gcstring_length(5)
        assert str(err.value) == "in method 'gcstring_length', argument 1 of type 'Ostrel::GenICam::gcstring const *'"


class TestOverloadDispatch:
    def test_message_lists_the_prototypes(self, ps):
        with pytest.raises(TypeError) as err:
            ps.Combine(ps.RO)
        assert str(err.value) == (
            "Wrong number or type of arguments for overloaded function 'Combine'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    Ostrel::GenApi::Combine(Ostrel::GenApi::EAccessMode,Ostrel::GenApi::EAccessMode)\n"
            "    Ostrel::GenApi::Combine(Ostrel::GenApi::EVisibility,Ostrel::GenApi::EVisibility)\n"
            "    Ostrel::GenApi::Combine(Ostrel::GenApi::ECachingMode,Ostrel::GenApi::ECachingMode)\n"
        )

    def test_out_of_range_integer_fails_selection(self, ps):
        with pytest.raises(TypeError):
            ps.Combine(2**31, ps.RW)

    def test_integer_arguments_select_the_access_mode_form(self, ps):
        assert ps.Combine(ps.Guru, ps.Expert) == ps.NA


class TestNullReferences:
    def test_none_for_a_reference(self, ps):
        with pytest.raises(ValueError) as err:
            ps.ReplaceEnvironmentVariables(None)
        assert str(err.value) == (
            "invalid null reference in method 'ReplaceEnvironmentVariables', argument 1 of type 'Ostrel::GenICam::gcstring &'"
        )

    def test_none_for_a_by_value_object(self, ps):
        with pytest.raises(ValueError) as err:
            flat.gcstring_swap(ps.gcstring("a"), None)
        assert str(err.value) == "invalid null reference in method 'gcstring_swap', argument 2 of type 'Ostrel::GenICam::gcstring &'"


class TestSdkFailures:
    def test_translation_sets_the_class_attributes_first(self, ps):
        with pytest.raises(ps.OstrelException) as err:
            ps.ThrowBadAlloc()
        E = ps.OstrelException
        assert E.errorcode == ps.OSTREL_ERR_GENICAM_BAD_ALLOCATION
        assert E.message == "BadAllocException Out of memory"
        assert E.message in str(err.value)
        assert E.fullmessage.startswith(str(err.value))
        assert "GCUtilities" in E.fullmessage
        # the raised instance carries the same three
        assert (err.value.errorcode, err.value.message, err.value.fullmessage) == (E.errorcode, E.message, E.fullmessage)

    def test_a_caught_exception_keeps_its_own_attributes(self, ps):
        # Another thread's later failure changes the class attributes, not an exception
        # already caught.
        with pytest.raises(ps.OstrelException) as caught:
            ps.ThrowBadAlloc()
        t = threading.Thread(target=lambda: pytest.raises(ps.OstrelException, ps.GetValueOfEnvironmentVariable, "OSTREL_SURELY_UNSET"))
        t.start()
        t.join()
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_RUN_TIME
        e = caught.value
        assert e.errorcode == ps.OSTREL_ERR_GENICAM_BAD_ALLOCATION
        assert e.message == "BadAllocException Out of memory"
        assert e.fullmessage.startswith(str(e))

    def test_threads_failing_together_read_their_own_codes(self, ps):
        mismatches = []

        def fail(call, code):
            for _ in range(2000):
                try:
                    call()
                except ps.OstrelException as e:
                    if e.errorcode != code:
                        mismatches.append((e.errorcode, code))

        threads = [
            threading.Thread(target=fail, args=(ps.ThrowBadAlloc, ps.OSTREL_ERR_GENICAM_BAD_ALLOCATION)),
            threading.Thread(
                target=fail,
                args=(lambda: ps.GetValueOfEnvironmentVariable("OSTREL_SURELY_UNSET"), ps.OSTREL_ERR_GENICAM_RUN_TIME),
            ),
        ]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert mismatches == []

    def test_last_failure_wins(self, ps):
        with pytest.raises(ps.OstrelException):
            ps.ThrowBadAlloc()
        with pytest.raises(ps.OstrelException):
            ps.GetValueOfEnvironmentVariable("OSTREL_SURELY_UNSET_VARIABLE")
        assert ps.OstrelException.errorcode == ps.OSTREL_ERR_GENICAM_RUN_TIME
        assert "OSTREL_SURELY_UNSET_VARIABLE" in ps.OstrelException.message

    def test_sdk_error_message_of_the_calling_thread(self, ps):
        with pytest.raises(ps.OstrelException):
            ps.ThrowBadAlloc()
        assert ps.GetErrorMessage() == "BadAllocException Out of memory"
        seen = []
        t = threading.Thread(target=lambda: seen.append(ps.GetErrorMessage()))
        t.start()
        t.join()
        assert seen == [None]  # a thread that saw no failure has no message


class TestComparisonFallback:
    @pytest.mark.parametrize("other", [5, None, 1.5, object()])
    def test_unsupported_operand_gives_default_comparison(self, ps, other):
        s = ps.gcstring("a")
        assert (s == other) is False
        assert (s != other) is True

    def test_supported_operands(self, ps):
        assert ps.gcstring("a") == "a"
        assert ps.gcstring("a") == ps.gcstring("a")
        assert ps.gcstring("a") < ps.gcstring("b")
        assert ps.gcstring("b") > ps.gcstring("a")
        assert ps.gcstring("a") != "b"


@pytest.mark.parametrize(
    "function, type_name",
    [
        ("gcstring_length", "Ostrel::GenICam::gcstring const *"),
        ("int64_autovector_t_size", "Ostrel::GenApi::int64_autovector_t const *"),
        ("node_vector_clear", "Ostrel::GenApi::node_vector *"),
    ],
)
def test_none_as_the_object_is_refused(function, type_name):
    with pytest.raises(TypeError) as err:
        getattr(flat, function)(None)
    assert str(err.value) == f"in method '{function}', argument 1 of type '{type_name}'"
