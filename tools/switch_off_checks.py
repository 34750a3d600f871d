#!/usr/bin/env python3
"""Switches each of the checker's diagnostics off in turn and tells whether
the checker's test suite notices.

A diagnostic call site is a call that emits a message: a member call
.error(...) or .warning(...), type_error(...), fail(...), problem(...) and
usage_error(...), and a push_back({...}) of a message in the lexer and the
topology check.
For each site, a copy of the tree gets that one call replaced by an
expression that emits nothing; the test target is built in the copy's one
build folder and the suite is run. A site is "caught" when the suite fails.

Usage: tools/switch_off_checks.py [--work DIR] [--jobs N] [--only TEXT]
  --work  where the copy and its build live (default /tmp/switch-off-checks)
  --only  tries only the sites whose file:line contains TEXT
Exit status: 0 when every site is caught, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK_SOURCES = "src/check"
TEST_TARGET = "ellipsoid_check_tests"
TEST_BINARY = "tests/check/ellipsoid_check_tests"

SILENT = "static_cast<void>(0)"
# What each kind of call becomes when switched off, given its arguments.
# A refusal keeps its effect and loses only its message: the parser's fail()
# still ends the parse, the program's fail() still gives its status, and a
# refused command line still shows the usage.
REPLACEMENT = {
    "error": lambda arguments: SILENT,
    "warning": lambda arguments: SILENT,
    "type_error": lambda arguments: SILENT,
    "problem": lambda arguments: SILENT,
    "push_back": lambda arguments: SILENT,
    "usage_error": lambda arguments: f"usage_error({first_argument(arguments)}, {{}})",
}
FAIL_REPLACEMENT = {
    "read/expression_parser.cpp": "(failed_ = true, Type::error)",
    "check/main.cpp": "status_failure",
}
MESSAGE_PUSHERS = ("read/lexer.cpp", "verify/topology.cpp")
CALL = re.compile(r"(?<![\w:])(error|warning|type_error|problem|fail|usage_error|push_back)\s*\(")


def end_of_call(text, open_paren):
    """The index just past the parenthesis that closes the one at open_paren,
    skipping string and character literals."""
    depth = 0
    i = open_paren
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i += 1
            while text[i] != c:
                i += 2 if text[i] == "\\" else 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced call")


def first_argument(arguments):
    """The text of the first of the comma-separated arguments."""
    depth = 0
    for i, c in enumerate(arguments):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            return arguments[:i].strip()
    return arguments.strip()


def replacement(relative, name, arguments):
    if name == "fail":
        return next(text for file, text in FAIL_REPLACEMENT.items() if relative.endswith(file))
    return REPLACEMENT[name](arguments)


def previous_word(text, index):
    match = re.search(r"(\w+)\s*$", text[:index])
    return match.group(1) if match else ""


def call_sites(relative, text):
    """(start, end, replacement) of each diagnostic call in one source file."""
    sites = []
    for match in CALL.finditer(text):
        name = match.group(1)
        before = text[: match.start()].rstrip()
        member = before.endswith((".", "->"))
        if member:
            if name not in ("error", "warning", "push_back"):
                continue
            start = previous_receiver(text, len(before) - (1 if before.endswith(".") else 2))
        else:
            # "void problem(...)" or "Type fail(...)" declares; "return fail(" calls.
            word = previous_word(text, match.start())
            if (word and word != "return") or name in ("error", "warning", "push_back"):
                continue
            start = match.start()
        open_paren = match.end() - 1
        end = end_of_call(text, open_paren)
        arguments = text[open_paren + 1 : end - 1].strip()
        if not arguments:
            continue  # an accessor such as error()
        if name == "push_back":
            # Only the lists of problems: a message among the arguments.
            if not relative.endswith(MESSAGE_PUSHERS) or '"' not in arguments:
                continue
        if name == "fail" and not relative.endswith(tuple(FAIL_REPLACEMENT)):
            continue
        sites.append((start, end, replacement(relative, name, arguments)))
    return sites


def previous_receiver(text, member_start):
    """The start of "diag_.error" or "batch_.problems.push_back": the whole
    chain of objects before the member access."""
    match = re.search(r"(?:[\w\]\[]+\s*(?:\.|->)\s*)*[\w\]\[]+\s*$", text[:member_start])
    return match.start() if match else member_start


def line_number(text, index):
    return text.count("\n", 0, index) + 1


def run(command, cwd, log):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default="/tmp/switch-off-checks")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--only", default="")
    options = parser.parse_args()

    tree = os.path.join(options.work, "tree")
    build = os.path.join(options.work, "build")
    log = os.path.join(options.work, "last.log")
    os.makedirs(options.work, exist_ok=True)
    if os.path.isdir(tree):
        shutil.rmtree(tree)
    tracked = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True, check=True).stdout
    for relative in filter(None, tracked.decode().split("\0")):
        target = os.path.join(tree, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(ROOT, relative), target)

    if run(["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DELLIPSOID_BUILD_TESTS=ON"], tree, log):
        sys.exit("configuring the copy failed: see " + log)
    build_command = ["cmake", "--build", build, "--target", TEST_TARGET, "-j", str(options.jobs)]
    test_command = [os.path.join(build, TEST_BINARY), "--gtest_fail_fast", "--gtest_brief=1"]
    if run(build_command, tree, log) or run(test_command, build, log):
        sys.exit("the unchanged copy does not build or pass: see " + log)

    sites = []
    for folder, _, files in os.walk(os.path.join(tree, CHECK_SOURCES)):
        for file in sorted(files):
            if file.endswith((".cpp", ".hpp")) and not file.startswith("diagnostics."):
                path = os.path.join(folder, file)
                relative = os.path.relpath(path, tree)
                with open(path) as source:
                    text = source.read()
                for start, end, silent in call_sites(relative, text):
                    sites.append((relative, text, start, end, silent))
    sites.sort(key=lambda s: (s[0], s[2]))

    missed = []
    broken = []
    tried = 0
    for relative, text, start, end, silent in sites:
        where = f"{relative}:{line_number(text, start)}"
        if options.only not in where:
            continue
        tried += 1
        path = os.path.join(tree, relative)
        snippet = " ".join(text[start:end].split())
        with open(path, "w") as source:
            source.write(text[:start] + silent + text[end:])
        try:
            if run(build_command, tree, log):
                verdict = "does not build"
                broken.append(where)
            elif run(test_command, build, log):
                verdict = "caught"
            else:
                verdict = "NOT CAUGHT"
                missed.append(where)
        finally:
            with open(path, "w") as source:
                source.write(text)
        print(f"{verdict:14} {where}: {snippet[:110]}", flush=True)

    print(f"{tried} checks switched off: {tried - len(missed) - len(broken)} caught, "
          f"{len(missed)} not caught, {len(broken)} did not build")
    sys.exit(0 if not missed and not broken and tried else 1)


if __name__ == "__main__":
    main()
