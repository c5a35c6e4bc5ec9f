#!/usr/bin/python3
"""Turns the test names given to tools/test for one stage into what ctest and
the test programs take: each NAME is a test ctest lists for that build (with
the stage's label, or without it after -LE), or, in the e2e stage, one of the
end-to-end suite's own (a class, a test or Class.test, as tests/e2e/e2e.py
--list has them), or elsewhere a GoogleTest suite or Suite.Case of one of its
programs, which is then run with that filter. A name, or a GTEST_FILTER in the
environment, that selects no test is refused in one line, exit 2.

    tools/bin/test-selection STAGE BUILD_DIR LABEL [-LE] [NAME...]   (LABEL '': every test)
    tools/bin/test-selection --check-e2e BUILD_DIR [NAME...]
    tools/bin/test-selection --list BUILD_DIR [LABEL] [-LE]

Prints two lines: ctest's -R pattern (empty: every test of the label) and the
filter to run with (empty: none): GTEST_FILTER's, or in the e2e stage the
suite's names for BRENNIK_E2E_TESTS. --check-e2e checks end-to-end names
before the build, once the build lists its tests, and prints nothing. With --list, the tests of the label, a name a line.
"""
import fnmatch
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
# A name as a test, a suite or a case is named; anything else selects nothing.
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_/]*)?")


def refuse(text):
    print(f"tools/test: {text}", file=sys.stderr)
    print("Try 'tools/test --help'", file=sys.stderr)
    sys.exit(2)


def listed_tests(build, label, exclude=False):
    """{name: command} of the tests ctest lists for the build with the label (without it, when exclude;
    any, when empty)."""
    shown = subprocess.run(["ctest", "--show-only=json-v1", *([("-LE" if exclude else "-L"), label] if label else [])],
                           cwd=build, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
    return {test["name"]: test.get("command", []) for test in json.loads(shown.stdout).get("tests", [])}


def google_tests(command, build):
    """The Suite.Case names a GoogleTest program lists, or None for a test that is no such program."""
    program = next((part for part in command[:2] if part.endswith((".exe", "_test", "_tests"))), None)
    if program is None or not os.path.isfile(program):
        return None
    done = subprocess.run([*command, "--gtest_list_tests"], cwd=build, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True, errors="replace", timeout=300,
                          env={name: value for name, value in os.environ.items() if name != "GTEST_FILTER"})
    cases, suite = [], None
    for line in done.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split()[0].rstrip(".")
        else:
            cases.append(f"{suite}.{line.split()[0]}")
    return cases if done.returncode == 0 else None


def matches(case, filter_text):
    """Whether GoogleTest's filter (positive patterns, then - and negative ones) selects case."""
    positive, _, negative = filter_text.partition("-")
    wanted = [pattern for pattern in positive.split(":") if pattern] or ["*"]
    unwanted = [pattern for pattern in negative.split(":") if pattern]
    return any(fnmatch.fnmatchcase(case, pattern) for pattern in wanted) and \
        not any(fnmatch.fnmatchcase(case, pattern) for pattern in unwanted)


def ctest_pattern(tests):
    """ctest's -R pattern for exactly these tests, each once; empty for none."""
    return "^(" + "|".join(re.escape(test) for test in dict.fromkeys(tests)) + ")$" if tests else ""


def end_to_end(names, build):
    """The e2e stage's selection: (ctest's -R pattern, the suite's names). A name the stage's ctest tests
    have, as the build lists them, runs as it is; any other is the suite's, and runs the suite with it.
    Before the build, when it lists nothing yet, only the suite's names can be told: the rest wait for it."""
    for name in names:
        if not NAME.fullmatch(name):
            refuse(f"no end-to-end test named {name}: tools/test --list shows them")
    built = os.path.isfile(os.path.join(build, "CTestTestfile.cmake"))
    if not built:
        return None
    tests = set(listed_tests(build, "^e2e$"))
    suite = [name for name in names if name not in tests]
    if suite:
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "e2e", "e2e.py"), "--list", *suite],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode:
            refuse(done.stderr.strip().removeprefix("e2e.py: "))
    return ctest_pattern([name for name in names if name in tests] + (["e2e"] if suite else [])), " ".join(suite)


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print("usage: " + __doc__.split("\n\n    ", 1)[1].split("\n\n", 1)[0].replace("\n    ", "\n       "))
        print(__doc__.split("\n\n", 1)[0])
        return
    if len(sys.argv) < 3 or sys.argv[1].startswith("-") and sys.argv[1] not in ("--check-e2e", "--list"):
        print(f"tools/bin/test-selection: unknown option or missing arguments: {' '.join(sys.argv[1:]) or '(none)'}",
              file=sys.stderr)
        print("Try 'tools/bin/test-selection --help'", file=sys.stderr)
        sys.exit(2)
    if sys.argv[1] == "--check-e2e":
        end_to_end(sys.argv[3:], sys.argv[2])
        return
    if sys.argv[1] == "--list":
        build, label, exclude = sys.argv[2], (sys.argv[3:4] or [""])[0], sys.argv[4:5] == ["-LE"]
        print("\n".join(listed_tests(build, label, exclude)))
        return
    stage, build, label, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    exclude = names[:1] == ["-LE"]
    names = names[exclude:]
    if stage == "e2e":
        print("\n".join(end_to_end(names, build)))
        return
    tests = listed_tests(build, label, exclude)
    cases = {}

    def cases_of(test):
        """The cases of a test's GoogleTest program, asked of it once."""
        if test not in cases:
            cases[test] = google_tests(tests[test], build) or []
        return cases[test]
    chosen, filters, plain = [], [], []
    for name in names:
        if name in tests:
            chosen.append(name)
            # Named with a suite as well, the whole program still runs: its own suites join the filter.
            plain.extend(f"{suite}.*" for suite in dict.fromkeys(case.split(".")[0] for case in cases_of(name)))
            continue
        if not NAME.fullmatch(name):
            refuse(f"no {stage} test named {name!r}: tools/test --list shows them")
        holders = [test for test in tests
                   if any(case == name or case.startswith(name + ".") for case in cases_of(test))]
        if not holders:
            refuse(f"no {stage} test, GoogleTest suite or case named {name}: tools/test --list shows them")
        chosen += holders
        filters.append(name if "." in name else f"{name}.*")
    given = os.environ.get("GTEST_FILTER")
    if given:
        scope = chosen or list(tests)
        if not any(matches(case, given) for test in scope for case in cases_of(test)):
            refuse(f"GTEST_FILTER={given} selects no test of the {stage} stage")
    print(ctest_pattern(chosen))
    print(":".join(filters + plain) if filters else "")


if __name__ == "__main__":
    main()
