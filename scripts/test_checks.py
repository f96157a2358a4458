#!/usr/bin/env python3
"""The project's own checks on made-up input: the source checks (check_function_length.py,
check_layers.py) catch each way of hiding a long body or a wrong include and pass the usual forms;
the end-to-end harness's verdict lets no skip pass in a run that must run every test.

    python3 scripts/test_checks.py
"""
import contextlib
import io
import os
import pathlib
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_function_length  # noqa: E402
import check_layers  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import kvharness  # noqa: E402

BODY = "".join(f"  step{i}();\n" for i in range(5))  # 5 lines between the braces


class FunctionBodies(unittest.TestCase):
    def bodies(self, source):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "x.cpp"
            path.write_text(textwrap.dedent(source), encoding="utf-8")
            return [(name, length) for name, _, length in check_function_length.long_bodies(path, "x.cpp")]

    def test_every_body_is_measured_under_its_own_name(self):
        cases = {
            "initialisers in parentheses": ("Foo::Foo() : a_(1), b_(2) {\n" + BODY + "}\n", [("Foo::Foo", 5)]),
            "braced initialiser first": ("Foo::Foo() : a_{1}, b_(2) {\n" + BODY + "}\n", [("Foo::Foo", 5)]),
            "braced initialiser last": ("Foo::Foo() : a_(1), b_{2} {\n" + BODY + "}\n", [("Foo::Foo", 5)]),
            "braced initialiser alone": ("Foo::Foo() : a_{1} {\n" + BODY + "}\n", [("Foo::Foo", 5)]),
            # A constructor's body opens at its initialiser list: the lines after the ":" count.
            "braced base on lines of its own": ("Foo::Foo(int x)\n    : Base<int>{\n          x,\n      },\n"
                                                "      b_{} {\n" + BODY + "}\n", [("Foo::Foo", 8)]),
            "initialisers on lines of their own": ("Foo::Foo(int x)\n    : a_(x),\n      b_(x),\n      c_(x) {\n"
                                                   + BODY + "}\n", [("Foo::Foo", 7)]),
            "in a class, initialisers after noexcept": ("class Foo {\n public:\n  Foo() noexcept\n      : a_(1),\n"
                                                        "        b_(2) {\n" + BODY + "  }\n};\n", [("Foo::Foo", 6)]),
            "in a class, braced initialiser": ("class Foo {\n Foo() : a_{1} {\n" + BODY + "}\n int a_;\n};\n",
                                               [("Foo::Foo", 5)]),
            "lambda started at namespace scope": ("namespace {\nconst auto table = [] {\n" + BODY + "}();\n}\n",
                                                  [("lambda in table", 5)]),
            "static lambda with parameters": ("static const Com com = [](int a) mutable -> Com {\n" + BODY + "}(1);\n",
                                              [("lambda in com", 5)]),
            "lambda in a member's start": ("struct S {\n std::function<void()> f = [this] {\n" + BODY + "};\n};\n",
                                           [("lambda in S::f", 5)]),
            "lambda in a constructor's initialiser": ("Foo::Foo() : cb_([this] {\n" + BODY + "}) {\n" + BODY + "}\n",
                                                      [("Foo::Foo", 11)]),
            "lambda kept at namespace scope, not called": ("namespace a::b {\nauto f = [](int x) {\n" + BODY + "};\n}\n",
                                                            [("lambda in f", 5)]),
            "lambda passed to a call at namespace scope": ("const bool ok = Register([] {\n" + BODY + "});\n",
                                                           [("lambda in ok", 5)]),
            "lambda after a ternary's colon": ("const auto h = fast() ? nullptr : +[] {\n" + BODY + "};\n",
                                               [("lambda in h", 5)]),
            "lambda in a table": ("const Entry kEntries[] = {\n {1, [] {\n" + BODY + "}},\n};\n",
                                  [("lambda in kEntries", 5)]),
            "not lambdas: arrays, attributes, operator[]": (
                "int a[3]{1, 2, 3};\n[[nodiscard]] int f() {\n" + BODY + "}\nint& V::operator[](int i) {\n" + BODY + "}\n",
                [("f", 5), ("V::operator[]", 5)]),
        }
        for what, (source, expected) in cases.items():
            with self.subTest(what):
                self.assertEqual(self.bodies(source + "void after() {\n" + BODY + "}\n"), expected + [("after", 5)])

    def test_a_lambda_inside_a_function_counts_for_the_function(self):
        source = "void f() {\n  auto g = [] {\n" + BODY + "  };\n}\n"
        self.assertEqual(self.bodies(source), [("f", 7)])


class Includes(unittest.TestCase):
    FILES = ["platform/os/backend.h", "platform/os/win32/window.h", "platform/os/headless/window.h",
             "platform/gfx/pixels.h", "protect/stick.h", "protect/immunize.h", "app/commands.h", "app/main.cpp",
             "skin/skin.h", "tests/unit/surface_fixture.h", "tests/unit/skin/skin_test.cpp", "tools/tool.cpp"]

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.top = pathlib.Path(cls.folder.name)
        for name in cls.FILES:
            (cls.top / name).parent.mkdir(parents=True, exist_ok=True)
            (cls.top / name).write_text("", encoding="utf-8")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def faults(self, name, line):
        return check_layers.include_faults(self.top, name, name, line)

    def test_wrong_includes_are_refused(self):
        cases = [
            ("protect/immunize.h", '#include "../app/commands.h"', "relative"),
            ("protect/immunize.h", '#include "../platform/os/backend.h"', "relative"),
            ("platform/os/win32/window.h", '#include "./window.h"', "relative"),
            ("protect/immunize.h", "#include <platform/os/backend.h>", "angle brackets"),
            ("app/commands.h", "#include <protect/stick.h>", "angle brackets"),
            ("skin/skin.h", "#include <protect/stick.h>", "skin includes protect"),
            ("protect/immunize.h", '#include "backend.h"', "no file of its own folder"),
            ("protect/immunize.h", '#include "windows.h"', "no file of its own folder"),
            ("protect/immunize.h", '#include "win32/window.h"', "no file from the repository's top"),
            ("platform/os/backend.h", '#include "win32/window.h"', "reaches a file of its own folder"),
            ("skin/skin.h", '#include "protect/stick.h"', "skin includes protect"),
            ("platform/os/headless/window.h", '#include "platform/os/win32/window.h"', "a backend's header"),
            ("protect/immunize.h", "#include KV_HEADER", "cannot read"),
        ]
        for header in ("windows.h", "objbase.h", "shobjidl.h", "winioctl.h", "sddl.h", "aclapi.h", "shlwapi.h",
                       "userenv.h", "dbt.h", "taskschd.h", "winternl.h", "ntstatus.h", "unistd.h", "sys/stat.h",
                       "Windows.h"):
            for name in ("protect/immunize.h", "platform/os/backend.h", "platform/os/headless/window.h",
                         "tests/unit/skin/skin_test.cpp", "tools/tool.cpp"):
                cases.append((name, f"#include <{header}>", "an OS header"))
        for name, line, why in cases:
            with self.subTest(name=name, line=line):
                faults = self.faults(name, line)
                self.assertTrue(any(why in f for f in faults), faults)

    def test_usual_includes_pass(self):
        cases = [
            ("protect/immunize.h", '#include "protect/stick.h"'),
            ("protect/immunize.h", '#include "stick.h"'),
            ("protect/immunize.h", '#include "platform/os/backend.h"'),
            ("platform/os/win32/window.h", '#include "platform/os/backend.h"'),
            ("platform/os/win32/window.h", "#include <windows.h>"),
            ("platform/os/win32/window.h", "#include <shobjidl.h>"),
            ("app/main.cpp", "#include <windows.h>"),
            ("tests/unit/skin/skin_test.cpp", '#include "surface_fixture.h"'),
            ("tests/unit/skin/skin_test.cpp", "#include <gtest/gtest.h>"),
            ("tests/unit/skin/skin_test.cpp", "#include <gmock/gmock.h>"),
            ("tools/tool.cpp", "#include <benchmark/benchmark.h>"),
            ("tools/tool.cpp", "#include <nlohmann/json.hpp>"),
            ("platform/gfx/pixels.h", "#include <stb_image.h>"),
            ("platform/gfx/pixels.h", "#include <stb/stb_image.h>"),
            ("protect/immunize.h", "#include <vector>"),
            ("protect/immunize.h", "#include <cstdint>"),
            ("protect/immunize.h", "#include <stdint.h>"),
            ("protect/immunize.h", "#  include <string_view>"),
        ]
        for name, line in cases:
            with self.subTest(name=name, line=line):
                self.assertEqual(self.faults(name, line), [])


class HarnessVerdict(unittest.TestCase):
    """kvharness.verdict: the exit code an end-to-end script ends with (ctest reads 77 as skipped)."""

    class Sample(unittest.TestCase):
        def test_passes(self):
            pass

        def test_skips(self):
            self.skipTest("no removable drive here")

        def test_skips_silently(self):
            self.skipTest("")

        def test_fails(self):
            self.fail("broken")

    def verdict(self, names, required):
        suite = unittest.TestSuite(self.Sample(n) for n in names)
        result = unittest.TestResult()
        suite.run(result)
        old = os.environ.pop("KV_E2E_REQUIRED", None)
        try:
            if required:
                os.environ["KV_E2E_REQUIRED"] = "1"
            with contextlib.redirect_stdout(io.StringIO()) as out:
                code = kvharness.verdict(result)
        finally:
            os.environ.pop("KV_E2E_REQUIRED", None)
            if old is not None:
                os.environ["KV_E2E_REQUIRED"] = old
        return code, out.getvalue()

    def test_exit_codes(self):
        cases = [
            (["test_passes"], False, 0),
            (["test_passes"], True, 0),
            (["test_passes", "test_skips"], False, 0),
            (["test_passes", "test_skips"], True, 1),
            (["test_skips"], False, kvharness.SKIP),
            (["test_skips"], True, 1),
            (["test_passes", "test_skips_silently"], False, 1),
            (["test_passes", "test_fails"], False, 1),
            ([], False, 1),
        ]
        for names, required, expected in cases:
            with self.subTest(names=names, required=required):
                self.assertEqual(self.verdict(names, required)[0], expected)

    def test_each_skip_is_named_with_its_reason(self):
        _, out = self.verdict(["test_passes", "test_skips"], False)
        self.assertIn("test_skips: no removable drive here", out)


if __name__ == "__main__":
    unittest.main(verbosity=1)
