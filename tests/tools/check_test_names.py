#!/usr/bin/env python3
"""tools/test takes test names as given and refuses, in one line and exit 2,
a name or a filter that selects nothing: a * is a name, never the files here;
two names in one argument are refused; a GoogleTest suite or Suite.Case picks
the program that holds it and runs it with that filter. The selection is read
from the native build these tests run in.

    check_test_names.py SOURCE_DIR NATIVE_BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILD = None


def selection(*names, gtest_filter=None, stage="core", build=None):
    environment = {name: value for name, value in os.environ.items() if name != "GTEST_FILTER"}
    if gtest_filter:
        environment["GTEST_FILTER"] = gtest_filter
    return subprocess.run([os.path.join(SOURCE, "tools", "bin", "test-selection"), stage, build or BUILD, "",
                           *names], env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=120)


class Names(unittest.TestCase):
    def assert_refused(self, done, words):
        self.assertEqual((done.returncode, done.stdout), (2, ""), done.stderr)
        self.assertTrue(done.stderr.startswith("tools/test: ") and words in done.stderr.splitlines()[0],
                        done.stderr)

    def test_refused_before_anything_runs(self):
        for what, arguments, words in (("a star", ["e2e", "*"], "no end-to-end test named *"),
                                       ("two names in one argument", ["e2e", "Menu Startup"], "one name an argument"),
                                       ("an option for a name", ["core", "--nothing"], "unknown option")):
            with self.subTest(what):
                done = subprocess.run([os.path.join(SOURCE, "tools", "test"), *arguments], cwd=SOURCE,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assert_refused(done, words)
                self.assertNotIn("==", done.stdout, "nothing was set up or built")

    def test_a_suite_or_a_case_picks_its_program(self):
        for name, expected in (("KeplerGuard", ["^(core_tests)$", "KeplerGuard.*"]),
                               ("KeplerGuard.CircularOrbitTakesOneStep",
                                ["^(core_tests)$", "KeplerGuard.CircularOrbitTakesOneStep"]),
                               ("edge_tests", ["^(edge_tests)$", ""])):
            with self.subTest(name):
                done = selection(name)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.splitlines(), expected)

    def test_a_program_named_beside_another_programs_suite_runs_whole(self):
        """core_tests named with edge_tests' suite StandInTest: core_tests keeps its own suites in the filter,
        which another program's suite alone would narrow to none of its cases."""
        done = selection("core_tests", "StandInTest")
        self.assertEqual(done.returncode, 0, done.stderr)
        pattern, joined = done.stdout.splitlines()
        self.assertEqual(pattern, "^(core_tests|edge_tests)$")
        self.assertIn("StandInTest.*", joined.split(":"))
        self.assertIn("KeplerGuard.*", joined.split(":"), "core_tests is narrowed to another program's suite")

    def test_an_end_to_end_name_is_a_check_beside_the_suite_or_one_of_the_suite(self):
        """The checks beside the suite are those the build lists with the e2e label: here a build
        folder's test list of two, as CMake writes one."""
        startup = "Startup.test_opens_maximised_with_menu_earth_dot_and_zeros"
        with tempfile.TemporaryDirectory() as build:
            with open(os.path.join(build, "CTestTestfile.cmake"), "w") as listing:
                for test in ("e2e", "readme_picture"):
                    listing.write(f'add_test({test} "true")\nset_tests_properties({test} PROPERTIES LABELS "e2e")\n')
            for names, expected in ((["readme_picture"], ["^(readme_picture)$", ""]),
                                    (["Menu", "readme_picture", startup],
                                     ["^(readme_picture|e2e)$", f"Menu {startup}"])):
                with self.subTest(names):
                    done = selection(*names, stage="e2e", build=build)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stdout.splitlines(), expected)
            self.assert_refused(selection("NoSuchTest", stage="e2e", build=build),
                                "no end-to-end test named NoSuchTest")

    def test_what_selects_nothing_is_refused(self):
        self.assert_refused(selection("NoSuchSuite"), "no core test, GoogleTest suite or case named NoSuchSuite")
        self.assert_refused(selection("KeplerGuard.NoSuchCase"), "named KeplerGuard.NoSuchCase")
        self.assert_refused(selection("core_tests", gtest_filter="NoSuchSuite.*"),
                            "GTEST_FILTER=NoSuchSuite.* selects no test")
        self.assert_refused(selection("core_tests", gtest_filter="KeplerGuard.*-KeplerGuard.*"),
                            "GTEST_FILTER=KeplerGuard.*-KeplerGuard.* selects no test")
        # A filter is judged on the programs named, not on the stage's others.
        self.assert_refused(selection("edge_tests", gtest_filter="KeplerGuard.*"),
                            "GTEST_FILTER=KeplerGuard.* selects no test")
        self.assertEqual(selection("core_tests", gtest_filter="KeplerGuard.*").returncode, 0)
        self.assertEqual(selection("core_tests", gtest_filter="KeplerGuard.*-KeplerGuard.CircularOrbitTakesOneStep")
                         .returncode, 0)


if __name__ == "__main__":
    SOURCE, BUILD = (os.path.abspath(argument) for argument in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
