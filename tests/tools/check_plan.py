#!/usr/bin/env python3
"""A full run, as CI runs it, holds every test and fails with any of its
stages. tools/test with no stage is run on stand-ins for Wine, CMake and ctest
in a scratch copy of the checkout, and what it really asked ctest for is
read: the native and fuzz builds whole, and every label this Windows build
gives its tests. Then each stage's ctest fails in turn: the run must exit
non-zero, its last words naming that stage.

    check_plan.py SOURCE_DIR WIN32_BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from stand_ins import calls, stand_in_tree

SOURCE = BUILD = None


def full_run(scratch, failing=None):
    tree, environment = stand_in_tree(SOURCE, scratch)
    if failing:
        environment["BRENNIK_STAND_IN_FAIL"] = failing
    for variable in ("GTEST_FILTER", "BRENNIK_E2E_TESTS"):
        environment.pop(variable, None)
    done = subprocess.run([os.path.join(tree, "tools", "test")], cwd=tree, env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    return tree, done


def labels_asked(arguments, option):
    """The label patterns given to ctest after option (-L or -LE)."""
    words = arguments.split()
    return [words[i + 1] for i, word in enumerate(words[:-1]) if word == option]


class FullRun(unittest.TestCase):
    def test_it_runs_every_test(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree, done = full_run(scratch)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            asked = {}
            for folder, arguments in calls(scratch, "ctest"):
                asked.setdefault(os.path.relpath(folder, tree), []).append(arguments)
            for build in ("build/native", "build/fuzz"):
                with self.subTest(build):
                    runs = asked.get(build, [])
                    whole = any(not labels_asked(run, "-L") and not labels_asked(run, "-LE") for run in runs)
                    # A label left out of one ctest and taken alone by another is whole too.
                    left_out = {label for run in runs for label in labels_asked(run, "-LE")}
                    taken = {label for run in runs for label in labels_asked(run, "-L")}
                    self.assertTrue(whole or (left_out and left_out <= taken), runs)
            listed = subprocess.run(["ctest", "--print-labels"], cwd=BUILD, stdout=subprocess.PIPE, text=True,
                                    check=True).stdout
            labels = [line.strip() for line in listed.split("All Labels:", 1)[-1].splitlines() if line.strip()]
            self.assertTrue(labels, listed)
            patterns = [pattern for run in asked.get("build/win32", []) for pattern in labels_asked(run, "-L")]
            for label in labels:
                with self.subTest(label=label):
                    self.assertTrue(any(re.search(pattern, label) for pattern in patterns),
                                    f"no ctest of the full run took the label {label}: {patterns}")

    # Each stage's ctest, known by the log it keeps, made to fail.
    STAGES = [("core", "core.log"), ("tools", "tools.log"), ("windows", "windows.log"), ("e2e", "e2e.log"),
              ("fuzz", "fuzz.log")]

    def test_a_failed_stage_fails_the_run_and_is_named(self):
        for stage, log in self.STAGES:
            with self.subTest(stage), tempfile.TemporaryDirectory() as scratch:
                _, done = full_run(scratch, failing=log)
                self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn(f"the {stage} stage failed", done.stdout + done.stderr, done.stdout + done.stderr)
                self.assertNotIn("all tests passed", done.stdout)


if __name__ == "__main__":
    SOURCE, BUILD = (os.path.abspath(argument) for argument in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
