"""The examples of the docstrings and of the README's "From Python" run as they are written."""

import doctest
import pathlib
import re

import effrad

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def test_docstring_examples():
    failed, attempted = doctest.testmod(effrad, optionflags=doctest.ELLIPSIS)
    assert attempted > 0 and failed == 0


def test_readme_examples_on_arrays():
    section = README.read_text(encoding="utf-8").split("### On arrays", 1)[1]
    example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    test = doctest.DocTestParser().get_doctest(example, {}, "README", str(README), 0)
    runner = doctest.DocTestRunner()
    runner.run(test)
    assert test.examples and runner.failures == 0
