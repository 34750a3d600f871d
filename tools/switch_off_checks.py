#!/usr/bin/env python3
"""Switches each diagnostic of the catalogue off in turn and tells whether
the checker's test suite notices.

The catalogue (src/language/catalogue.hpp) lists every diagnostic the
readers of documents give, one row an id. For each id, a build of its own
has that one diagnostic silenced: Diagnostics::emit drops it, so that it is
neither written nor counted (the build option LANGUAGE_SILENCED_DIAGNOSTIC
compiles only src/language/diagnostics.cpp anew). The test target is then
built and the suite run. An id is "caught" when the suite fails.

Usage: tools/switch_off_checks.py [--work DIR] [--jobs N] [--only TEXT]
  --work  where the build lives (default /tmp/switch-off-checks)
  --only  tries only the ids that contain TEXT
Exit status: 0 when every id is caught, 1 otherwise.
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUE = os.path.join(ROOT, "src", "language", "catalogue.hpp")
TEST_TARGET = "ellipsoid_check_tests"
TEST_BINARY = os.path.join("tests", "check", "ellipsoid_check_tests")
ROW = re.compile(r"^\s*X\((\w+),\s*(error|warning)\s*,", re.M)


def catalogue_ids():
    """The ids in catalogue order: the n-th is Diag value n."""
    with open(CATALOGUE) as source:
        text = source.read()
    start = text.index("#define LANGUAGE_DIAGNOSTICS(X)")
    end = text.index("#define LANGUAGE_DIAGNOSTIC_ID")
    return [(match.group(1), match.group(2)) for match in ROW.finditer(text, start, end)]


def run(command, log):
    with open(log, "w") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default="/tmp/switch-off-checks")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--only", default="")
    options = parser.parse_args()

    build = os.path.join(options.work, "build")
    log = os.path.join(options.work, "last.log")
    os.makedirs(options.work, exist_ok=True)
    ids = catalogue_ids()
    if not ids:
        sys.exit("no diagnostics found in " + CATALOGUE)

    def configure(silenced):
        return run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DELLIPSOID_BUILD_TESTS=ON",
                    f"-DLANGUAGE_SILENCED_DIAGNOSTIC={silenced}"], log)

    build_command = ["cmake", "--build", build, "--target", TEST_TARGET, "-j", str(options.jobs)]
    test_command = [os.path.join(build, TEST_BINARY), "--gtest_fail_fast", "--gtest_brief=1"]
    if configure(-1) or run(build_command, log) or run(test_command, log):
        sys.exit("the tree does not build or pass as it is: see " + log)

    missed, broken, tried = [], [], 0
    for index, (name, severity) in enumerate(ids):
        if options.only not in name:
            continue
        tried += 1
        if configure(index) or run(build_command, log):
            verdict = "does not build"
            broken.append(name)
        elif run(test_command, log):
            verdict = "caught"
        else:
            verdict = "NOT CAUGHT"
            missed.append(name)
        print(f"{verdict:14} {severity:8} {name}", flush=True)
    configure(-1)

    print(f"{tried} diagnostics switched off: {tried - len(missed) - len(broken)} caught, "
          f"{len(missed)} not caught, {len(broken)} did not build")
    sys.exit(0 if not missed and not broken and tried else 1)


if __name__ == "__main__":
    main()
