#!/usr/bin/env python3
"""Runs the examples of the README and compares their output with what it
shows.

An example is a fenced block marked `console`: each line that starts with
"$ " is a command, run by bash in one folder shared by every example in
turn (so that a later example finds the files an earlier one wrote), and
the lines after it, up to the next command, are its standard output and
standard error as they appear together. A line "..." stands for any lines.
The build of the programs is the tests' own: a command that builds them
("cmake --workflow") is not run, and the programs are taken from the
folder given, put first on the PATH, as the README's first command puts
them. A page is not opened: "&& xdg-open FILE" is left out.

Usage: tests/readme/readme_examples.py README PROGRAM_FOLDER
Exit status: 0 when every example gives what the README shows.
"""

import os
import re
import subprocess
import sys
import tempfile


def examples(text):
    """(line number, command, expected lines) of every console block."""
    found = []
    for block in re.finditer(r"^```console\n(.*?)^```", text, re.S | re.M):
        first = text.count("\n", 0, block.start(1)) + 1
        command = None
        for offset, line in enumerate(block.group(1).split("\n")[:-1]):
            if line.startswith("$ "):
                command = [first + offset, line[2:], []]
                found.append(command)
            elif command is not None:
                command[2].append(line)
    return found


def matches(expected, actual):
    """True when the actual lines are the expected ones, "..." taking any run."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and actual[0] == expected[0] and matches(expected[1:], actual[1:])


def main():
    readme, programs = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(readme) as source:
        text = source.read()
    env = dict(os.environ, PATH=programs + os.pathsep + os.environ.get("PATH", ""))
    failures = 0
    ran = 0
    with tempfile.TemporaryDirectory(prefix="readme-examples-") as folder:
        for line, command, expected in examples(text):
            if "cmake --workflow" in command:
                continue
            command = re.sub(r"\s*&&\s*xdg-open\s+\S+$", "", command)
            ran += 1
            result = subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
            actual = result.stdout.split("\n")
            if actual and actual[-1] == "":
                actual.pop()
            if not matches(expected, actual):
                failures += 1
                print(f"README line {line}: $ {command}\n--- the README shows\n" + "\n".join(expected) +
                      "\n--- the command gives\n" + "\n".join(actual) + "\n")
    print(f"{ran} commands of the README run, {failures} give other output")
    sys.exit(1 if failures or ran == 0 else 0)


if __name__ == "__main__":
    main()
