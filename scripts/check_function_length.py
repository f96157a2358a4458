#!/usr/bin/env python3
"""Checks that no C++ function body is longer than LIMIT lines.

A body's length is the number of lines between its opening and its closing brace. A constructor's
body opens where its initialiser list does (the ":"), as the language has it: initialisers on lines
of their own count, and so do the lambdas among them. Bodies are found by matching braces in the
sources with comments, strings and preprocessor lines blanked, so the check needs nothing but Python;
a lambda outside any function (a variable's start at namespace or class scope, a member's start, a
default argument) is a body of its own, named "lambda in" what it starts. Functions named in
EXCEPTIONS may be longer; each exception names a function by file and name as this script prints it. Run from anywhere; exits 1 and names every
function over the limit, and every exception that no longer names a long function.

    python3 scripts/check_function_length.py [--all]   # --all: list every body over the limit, exceptions too
"""
import pathlib
import re
import subprocess
import sys

LIMIT = 80

# Longer than the limit, by name ("file: name" as reported, the length when it was named). An entry
# must go once its function is short again: the check says so.
EXCEPTIONS = {
    "tests/e2e/probe/probe.cpp: wmain",                    # 329: the probe's commands, one case each
}

TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}
SCOPE_HEAD = re.compile(r"(?:(?:typedef|inline|export)\s+)*(namespace|extern|class|struct|union|enum)\b\s*(?:class\s+|struct\s+)?([\w:]*)")
QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "try", "volatile", "&", "&&"}


def blank(text: str) -> str:
    """The text with comments, string and character literals and preprocessor lines made spaces,
    keeping every newline, so that braces and line numbers are all that is left to read."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True

    def wipe(a: int, b: int) -> None:
        for k in range(a, min(b, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if line_start and c == "#":
            end = i
            while end < n and (text[end] != "\n" or text[end - 1] == "\\"):
                end += 1
            wipe(i, end)
            i = end
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            wipe(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            wipe(i, end)
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                                 or text[i - 1] in "uUL8"):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren]
            end = text.find(")" + delim + '"', open_paren)
            end = n if end < 0 else end + len(delim) + 2
            wipe(i + 1, end)
            i = end
        elif c in "\"'":
            start = i
            while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_'"):
                start -= 1
            if c == "'" and start < i and text[start].isdigit():
                i += 1  # a digit separator: 1'000
                continue
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            wipe(i + 1, end)
            i = end + 1
        else:
            i += 1
    return "".join(out)


def matching(text: str, at: int, opening: str, closing: str) -> int:
    depth = 0
    for k in range(at, len(text)):
        if text[k] == opening:
            depth += 1
        elif text[k] == closing:
            depth -= 1
            if depth == 0:
                return k
    return -1


def without_templates(head: str) -> str:
    while True:
        found = re.match(r"\s*template\s*<", head)
        if not found:
            return head.strip()
        depth, k = 0, found.end() - 1
        while k < len(head):
            depth += {"<": 1, ">": -1}.get(head[k], 0)
            if depth == 0:
                break
            k += 1
        head = head[k + 1:]


def function_name(head: str) -> str:
    """The name a function head defines, or "" when the head is no function's."""
    head = re.sub(r"operator\s*\(\s*\)", "operator_call", head)
    head = re.sub(r"operator\s*([^\w\s(]+)", r"operator\1", head)
    depth = 0
    for k, c in enumerate(head):
        if c == "(" and depth == 0:
            before = head[:k].rstrip()
            name = re.search(r"((?:[\w~]+\s*::\s*)*(?:operator\S*|~?\w+))$", before)
            if not name:
                return ""
            if name.group(1) in TEST_MACROS:
                args = head[k + 1:matching(head, k, "(", ")")].split(",")
                return ".".join(a.strip() for a in args[:2])
            return re.sub(r"\s+", "", name.group(1)).replace("operator_call", "operator()")
        depth += {"(": 1, ")": -1}.get(c, 0)
        if c == "=" and depth == 0 and not re.search(r"operator\S*$", head[:k + 1]) and head[k - 1:k + 1] not in {
                "==", "!=", "<=", ">="} and head[k:k + 2] != "==":
            return ""
    return ""


def collapsed(head: str) -> str:
    """The head with what stands between braces taken out ("a_{1}" reads "a_{}"), so that what is
    inside a braced start or a lambda neither counts as parentheses nor ends the head."""
    out, depth = [], 0
    for c in head:
        if c == "{":
            out += c if depth == 0 else ""
            depth += 1
        elif c == "}":
            depth -= 1
            out += c if depth == 0 else ""
        elif depth == 0:
            out.append(c)
    return "".join(out)


LAMBDA_SPECIFIERS = re.compile(r"\s*(?:(?:mutable|constexpr|consteval|static|noexcept)\b\s*(?:\((?:[^()]|\([^()]*\))*\)\s*)?)*")
LAMBDA_RETURN = re.compile(r"\s*(?:->[^;{}=]*)?\s*")


def closing(text: str, at: int, end: int) -> int:
    """Where the bracket opening at `at` closes (before `end`), or -1."""
    pairs = {"[": "]", "(": ")", "<": ">"}
    opening, depth = text[at], 0
    for k in range(at, end):
        if text[k] == opening:
            depth += 1
        elif text[k] == pairs[opening]:
            depth -= 1
            if depth == 0:
                return k
    return -1


def skip_space(text: str, at: int, end: int) -> int:
    while at < end and text[at].isspace():
        at += 1
    return at


def lambda_start(text: str, floor: int, brace: int) -> int:
    """Where the lambda whose body opens at `brace` starts (its "["), or -1 when the brace opens no
    lambda's body. The introducer stands where a value may start: not after a name (an array), a
    closing bracket (an index) or another "[" (an attribute)."""
    j = brace
    while j > max(floor, brace - 2000):
        j = text.rfind("[", max(floor, brace - 2000), j)
        if j < 0:
            return -1
        b = j - 1
        while b >= 0 and text[b].isspace():
            b -= 1
        word = re.search(r"\w+$", text[max(0, b - 20):b + 1])
        if b >= 0 and (text[b] in "])[" or word and word.group(0) not in {"return", "co_return", "co_yield"}):
            continue
        k = closing(text, j, brace)
        if k < 0:
            continue
        k = skip_space(text, k + 1, brace)
        if text[k] == "<":  # template parameters
            k = closing(text, k, brace)
            k = -1 if k < 0 else skip_space(text, k + 1, brace)
        if k >= 0 and text[k] == "(":
            k = closing(text, k, brace)
            k = -1 if k < 0 else k + 1
        if k < 0:
            continue
        k = LAMBDA_SPECIFIERS.match(text, k, brace).end()
        if LAMBDA_RETURN.match(text, k, brace).end() == brace:
            return j
    return -1


def initialiser_start(text: str, start: int, end: int) -> int:
    """Where a constructor's initialiser list starts (its ":") in the head text[start:end], or -1."""
    depth = 0
    for k in range(start, end):
        c = text[k]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == ":" and depth == 0 and text[k - 1] != ":" and text[k + 1] != ":":
            before = text[start:k].rstrip()
            after_parameters = re.search(r"(?:\)|\bnoexcept|\btry)$", before)
            return k if after_parameters and function_name(without_templates(collapsed(before))) else -1
    return -1


def declared_name(head: str) -> str:
    """The name a head declares or defines (the variable a lambda starts, the function whose
    initialisers hold it), or "" when none shows."""
    head = collapsed(head)
    name = r"(~?\w+(?:\s*::\s*~?\w+)*)"
    found = re.search(name + r"\s*(?:\[[^\]]*\]\s*)*=(?!=)", head) or re.search(name + r"\s*[({]", head)
    return re.sub(r"\s+", "", found.group(1)) if found else ""


def long_bodies(path: pathlib.Path, shown: str) -> list:
    """(name, first line, body lines) of every function body in the file: functions, and lambdas
    outside them (a variable's or a member's start, a default argument)."""
    text = blank(path.read_text(encoding="utf-8"))
    found = []
    scopes = []  # class names, "" for a namespace or extern block

    def owned(name: str) -> str:
        owner = next((s for s in reversed(scopes) if s), "")
        return f"{owner}::{name}" if owner and "::" not in name else name

    def body(name: str, opening: int, close: int) -> None:
        first = text.count("\n", 0, opening) + 1
        found.append((name, first, max(0, text.count("\n", opening, close) - 1)))

    def lambda_at(floor: int, k: int) -> int:
        """The end of the lambda whose body opens at k, after noting it; -1 when k opens none."""
        start = lambda_start(text, floor, k)
        if start < 0:
            return -1
        close = matching(text, k, "{", "}")
        if initialiser_start(text, floor, start) >= 0:
            return close  # counts for the constructor
        body(f"lambda in {owned(declared_name(text[floor:start]) or '?')}", k, close)
        return close

    def lambdas_within(floor: int, opening: int, close: int) -> None:
        """Notes the lambdas inside a brace that opens no body: a braced start, braces in a call."""
        k = opening + 1
        while k < close:
            if text[k] == "{":
                end = lambda_at(floor, k)
                k = end if end >= 0 else k
            k += 1

    head_start = 0
    k = 0
    while k < len(text):
        c = text[k]
        if c in ";":
            head_start = k + 1
        elif c == "}":
            if scopes:
                scopes.pop()
            head_start = k + 1
        elif c == "{":
            close = matching(text, k, "{", "}")
            if close < 0:
                raise ValueError(f"{shown}: a brace on line {text.count(chr(10), 0, k) + 1} is never closed")
            if lambda_at(head_start, k) >= 0:
                k = close + 1  # the head goes on: the lambda is part of a start or a call
                continue
            head = collapsed(text[head_start:k])
            bare = without_templates(head)
            parens = head.count("(") - head.count(")")
            scope = SCOPE_HEAD.match(bare) if parens == 0 else None
            if scope and "(" not in bare.split(":")[0]:
                scopes.append(scope.group(2).split("::")[-1] if scope.group(1) in {"class", "struct", "union"} else "")
                head_start = k + 1
                k += 1
                continue
            name = function_name(bare) if parens == 0 else ""
            # After a constructor's "):", a brace that follows a name (not a ")" or "}" that ends
            # the previous initialiser) is that member's braced start.
            initialisers = re.search(r"\)\s*:(?!:)", bare) and not re.search(r"->", bare.split(")")[-1])
            last = bare.split()[-1] if bare.split() else ""
            member_start = initialisers and re.search(r"[\w>]$", bare) and last not in QUALIFIERS
            if parens > 0 or (name and member_start):
                lambdas_within(head_start, k, close)
                k = close + 1  # braces in a call, or a member's braced start: the head goes on
                continue
            if name:
                colon = initialiser_start(text, head_start, k)
                body(owned(name), colon if colon >= 0 else k, close)
            else:
                lambdas_within(head_start, k, close)  # a variable's braced start
            k = close + 1
            head_start = k
            continue
        elif c == ":" and text[k - 1:k + 1] != "::" and text[k:k + 2] != "::" and re.search(
                r"\b(public|private|protected)\s*$", text[head_start:k]):
            head_start = k + 1
        k += 1
    return found


def tracked_sources(top: pathlib.Path) -> list:
    try:
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.cpp", "*.h"],
                                cwd=top, capture_output=True, text=True, check=True).stdout.split()
        return sorted({p for p in listed if (top / p).is_file()})
    except (OSError, subprocess.CalledProcessError):
        return sorted(str(p.relative_to(top)) for p in top.rglob("*")
                      if p.suffix in {".cpp", ".h"} and "build" not in p.relative_to(top).parts)


def main() -> int:
    top = pathlib.Path(__file__).resolve().parent.parent
    show_all = "--all" in sys.argv[1:]
    faults, seen = [], set()
    for name in tracked_sources(top):
        try:
            bodies = long_bodies(top / name, name)
        except ValueError as error:
            faults.append(str(error))
            continue
        for function, line, length in bodies:
            if length <= LIMIT:
                continue
            key = f"{name}: {function}"
            if key in EXCEPTIONS:
                seen.add(key)
                if show_all:
                    print(f"{name}:{line}: {function} has {length} lines (an exception)")
                continue
            faults.append(f"{name}:{line}: {function} has {length} lines; at most {LIMIT}, or name it in EXCEPTIONS")
    for key in sorted(set(EXCEPTIONS) - seen):
        faults.append(f"{key}: named in EXCEPTIONS but no longer over {LIMIT} lines (or gone): take it out")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
