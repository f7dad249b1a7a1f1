"""The examples of the docstrings and of the README's "From Python" run as they are written, and
the type stubs give the functions as they are."""

import ast
import doctest
import inspect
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


def test_the_stubs_give_every_public_name_and_the_signatures():
    stub = ast.parse((pathlib.Path(effrad.__file__).parent / "__init__.pyi").read_text())
    defined = {node.name: node for node in stub.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    assigned = {target.id for node in stub.body if isinstance(node, (ast.Assign, ast.AnnAssign))
                for target in (node.targets if isinstance(node, ast.Assign) else [node.target])}
    assert set(effrad.__all__) <= set(defined) | assigned
    fields = [node.target.id for node in defined["Quantities"].body
              if isinstance(node, ast.AnnAssign)]
    assert fields == list(effrad.Quantities._fields)
    functions = [(name, defined[name], getattr(effrad, name))
                 for name in effrad.__all__ if isinstance(defined.get(name), ast.FunctionDef)]
    methods = [(f"{accessor}.{node.name}", node, getattr(getattr(effrad, accessor), node.name))
               for accessor in ("DatasetAccessor", "DataFrameAccessor")
               for node in defined[accessor].body if isinstance(node, ast.FunctionDef)]
    for name, node, function in functions + methods:
        parameters = inspect.signature(function).parameters.values()
        runtime = [(p.name, p.kind.name, p.default is not p.empty) for p in parameters]
        arguments = node.args
        stubbed = [(a.arg, "POSITIONAL_OR_KEYWORD", False) for a in arguments.args]
        for a, d in zip(arguments.args[::-1], arguments.defaults[::-1]):
            stubbed[stubbed.index((a.arg, "POSITIONAL_OR_KEYWORD", False))] = \
                (a.arg, "POSITIONAL_OR_KEYWORD", True)
        stubbed += [(a.arg, "KEYWORD_ONLY", d is not None)
                    for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults)]
        if arguments.kwarg:
            stubbed.append((arguments.kwarg.arg, "VAR_KEYWORD", False))
        assert stubbed == runtime, name
