"""The result line's text and the entry syntax, as the package gives them."""

import subprocess

import numpy as np
import pytest

import effrad


@pytest.mark.parametrize(
    "value, text",
    [
        (95.77658623784548, "   95.78"),
        (0.125, "    0.13"),           # half up, not to even
        (0.285, "    0.29"),           # stored just below a half, lifted
        (-0.004, "   -0.00"),          # the sign bit shows
        (-0.0, "   -0.00"),
        (0.0, "    0.00"),
        (-38.722867, "  -38.72"),
        (99999.999, "100000.00"),      # a longer text widens the field
        (float("nan"), "     Nan"),
        (float("inf"), "    +Inf"),
        (float("-inf"), "    -Inf"),
        (np.float32(0.5), "    0.50"),
        (3, "    3.00"),
    ],
)
def test_format_result_is_the_result_lines_text(value, text):
    assert effrad.format_result(value) == text


def test_format_result_takes_one_number():
    for wrong in ("95.78", b"1", [1.0, 2.0], None):
        with pytest.raises(TypeError):
            effrad.format_result(wrong)


def test_format_result_agrees_with_the_programs_result_line(program):
    transcript = subprocess.run(
        [program], input="20\n10\n0.5\n45\n25\n0.95\nn\n", capture_output=True, text=True,
        check=True,
    ).stdout
    line = next(line for line in transcript.splitlines() if line.startswith("Поток"))
    shown = line.split("=", 1)[1].split(" Вт/м2")[0]
    assert shown == effrad.format_result(effrad.flux(20, 10, 0.5, 45, 25, 0.95))


@pytest.mark.parametrize(
    "text",
    ["12", "-3.5", ".5", "5.", "+0", "-0", "2.5e1", "1E-3", "1e+308", "0.1", "123456789012345678901",
     "9007199254740993", "2.2250738585072011e-308", "4.9e-324", "0." + "0" * 200 + "1e200",
     "1.7976931348623158e308"],
)
def test_parse_real_is_correctly_rounded(text):
    # Python's float() rounds decimals correctly too.
    value = effrad.parse_real(text)
    assert value.hex() == float(text).hex()


def test_parse_real_beyond_the_doubles():
    assert effrad.parse_real("1e400") == float("inf")
    assert effrad.parse_real("-1e400") == float("-inf")
    assert effrad.parse_real("1e-400") == 0.0
    assert np.signbit(effrad.parse_real("-1e-400"))
    # The exponent counts with its full value however many digits it has.
    assert effrad.parse_real("1e-99999999999999999999") == 0.0


@pytest.mark.parametrize(
    "text",
    ["", " 12", "12 ", "1,5", "1_000", "inf", "nan", "Infinity", "0x10", "e5", ".", "-", "+-1",
     "1e", "1e+", "1.2.3", "12a", "１２", "1\u00a0000", "\ud800", "1\udfff"],
)
def test_parse_real_refuses_what_is_not_a_real_token(text):
    with pytest.raises(ValueError) as error:
        effrad.parse_real(text)
    assert str(error.value) == f"not a real number in the entry syntax: {text!r}"


def test_a_token_longer_than_the_entry_line_says_so():
    assert effrad.parse_real("1" * 255) == float("1" * 255)
    for parse, kind in ((effrad.parse_real, "a real number"), (effrad.parse_integer, "an integer")):
        with pytest.raises(ValueError) as error:
            parse("1" * 256)
        assert str(error.value) == (f"not {kind} in the entry syntax: a token is at most 255 "
                                    "characters, this one has 256")
    with pytest.raises(ValueError, match="not an integer"):
        effrad.parse_integer("\ud800")


@pytest.mark.parametrize(
    "text, value",
    [
        ("45", 45), ("+45", 45), ("-45", -45), ("010", 10), ("$2D", 45), ("x2D", 45),
        ("X2d", 45), ("0x2D", 45), ("0X2d", 45), ("%101101", 45), ("&55", 45), ("-$10", -16),
        ("$FFFFFFFF", -1), ("%" + "1" * 32, -1), ("&37777777777", -1), ("2147483647", 2147483647),
        ("-2147483648", -2147483648), ("$80000000", -2147483648), ("-$80000000", -2147483648),
        ("0", 0), ("-0", 0),
    ],
)
def test_parse_integer_reads_every_base(text, value):
    assert effrad.parse_integer(text) == value
    assert type(effrad.parse_integer(text)) is int


@pytest.mark.parametrize(
    "text",
    ["", " 45", "45 ", "45.0", "4e1", "2147483648", "-2147483649", "$100000000", "0x", "$", "%2",
     "&8", "$G", "0b101", "- 5", "--5", "+$", "45a", "١٢"],
)
def test_parse_integer_refuses_what_is_not_an_integer_token(text):
    with pytest.raises(ValueError) as error:
        effrad.parse_integer(text)
    assert str(error.value) == f"not an integer in the entry syntax: {text!r}"


def test_parse_functions_take_text():
    for function in (effrad.parse_real, effrad.parse_integer):
        with pytest.raises(TypeError):
            function(12)
