#!/usr/bin/env python3
"""A full run, as CI runs it, holds every test and fails with any of its
stages. tools/test with no stage is run on stand-ins for Wine, CMake and ctest
in a scratch copy of the checkout, and what it really asked ctest for is
read: the native and fuzz builds whole, and every label this Windows build
gives its tests. Then each stage's ctest fails in turn: the run must exit
non-zero, its last words naming that stage, as must a failed sanitized
build, and leave nothing running. A filter the shell holds narrows nothing.

    check_plan.py SOURCE_DIR WIN32_BUILD_DIR
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from processes import processes_with, send_signal
from stand_ins import calls, slow_removal, stand_in_tree, write_program
from waiting import came_true

SOURCE = BUILD = None


def full_run(scratch, failing=None, failing_build=None, shell=None):
    """tools/test with no stage in a stand-in tree: failing, a ctest log whose stage fails; failing_build,
    the tools/build argument that fails; shell, what the shell that starts it holds."""
    tree, environment = stand_in_tree(SOURCE, scratch)
    environment["BRENNIK_SIGNAL_ROW"] = scratch
    if failing:
        environment["BRENNIK_STAND_IN_FAIL"] = failing
    if failing_build:
        environment["BRENNIK_STAND_IN_BUILD_FAIL"] = failing_build
    for variable in ("GTEST_FILTER", "BRENNIK_E2E_TESTS"):
        environment.pop(variable, None)
    environment.update(shell or {})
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
        """Each stage's ctest failing, and the sanitized build failing: the run fails, naming it, and
        leaves nothing running, no session folder and no display."""
        rows = [(stage, dict(failing=log), f"the {stage} stage failed") for stage, log in self.STAGES]
        rows.append(("the sanitized build", dict(failing_build="fuzz"), "the fuzz stage failed"))
        for what, how, named in rows:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                tree, done = full_run(scratch, **how)
                self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn(named, done.stdout + done.stderr, done.stdout + done.stderr)
                self.assertNotIn("all tests passed", done.stdout)
                self.assertEqual(processes_with("BRENNIK_SIGNAL_ROW", scratch), [], "a process of the run is left")
                sessions = os.path.join(tree, "build", "win32", "sessions")
                self.assertEqual(os.listdir(sessions) if os.path.isdir(sessions) else [], [], "a session is left")

    def test_a_full_run_ignores_the_shells_filters(self):
        """GTEST_FILTER and BRENNIK_E2E_TESTS left in the shell: the run says it ignores them, and no ctest
        of it sees either."""
        with tempfile.TemporaryDirectory() as scratch:
            _, done = full_run(scratch, shell={"GTEST_FILTER": "KeplerGuard.*", "BRENNIK_E2E_TESTS": "Menu"})
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("a full run ignores GTEST_FILTER=KeplerGuard.*", done.stdout)
            self.assertIn("a full run ignores BRENNIK_E2E_TESTS=Menu", done.stdout)
            self.assertFalse(os.path.exists(os.path.join(scratch, "calls.log.filters")), "a ctest saw a filter")


class TwoRuns(unittest.TestCase):
    """Runs of tools/test in one checkout, on the stand-ins, each core stage's ctest taking a while."""

    def started(self, tree, environment, scratch, marker):
        return subprocess.Popen([os.path.join(tree, "tools", "test"), "core"], cwd=tree,
                                env=dict(environment, BRENNIK_SIGNAL_ROW=marker), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)

    def wait_for_ctest(self, scratch, marker):
        self.assertTrue(came_true(lambda: processes_with("BRENNIK_SIGNAL_ROW", marker, "sleep"), 60),
                        "the stage's ctest never started")

    def test_a_signal_ends_a_stage_at_once_and_its_tests_with_it(self):
        """TERM, HUP or INT, to tools/test alone or to its whole group, while a stage's ctest runs: the run
        ends within seconds with 128 + the signal, and nothing it started is left."""
        for number, to_group in ((signal.SIGTERM, False), (signal.SIGHUP, False), (signal.SIGINT, True),
                                 (signal.SIGTERM, True)):
            with self.subTest(signal.Signals(number).name, to_group=to_group), \
                    tempfile.TemporaryDirectory() as scratch:
                tree, environment = stand_in_tree(SOURCE, scratch)
                run = self.started(tree, dict(environment, BRENNIK_STAND_IN_SLOW="600"), scratch, scratch)
                self.wait_for_ctest(scratch, scratch)
                send_signal(run.pid, number, to_group=to_group)
                started = time.time()
                try:
                    run.communicate(timeout=10)
                finally:
                    run.kill()
                self.assertEqual(run.returncode, 128 + number)
                self.assertLess(time.time() - started, 10)
                left = processes_with("BRENNIK_SIGNAL_ROW", scratch)
                for pid in left:
                    os.kill(pid, signal.SIGKILL)
                self.assertEqual(left, [], "a test of the stage outlived the run")

    def test_a_signal_during_the_clean_up_waits_for_it(self):
        """Every test passed; while the run gives the checkout's turn back, TERM, HUP or INT, once or three
        times, to tools/test alone or to its whole group: the turn is given back, and the exit code stays 0."""
        for number, times, to_group in ((signal.SIGTERM, 1, False), (signal.SIGHUP, 1, True),
                                        (signal.SIGINT, 3, True), (signal.SIGTERM, 3, True)):
            with self.subTest(signal.Signals(number).name, times=times, to_group=to_group), \
                    tempfile.TemporaryDirectory() as scratch:
                tree, environment = stand_in_tree(SOURCE, scratch)
                write_program(os.path.join(scratch, "stand-ins", "rm"), slow_removal('*"/build/test.turn"'))
                run = self.started(tree, environment, scratch, scratch)
                removing = os.path.join(scratch, "removing")
                seen = came_true(lambda: run.poll() is not None or os.path.exists(removing), 60)
                self.assertIsNone(run.poll(), "the run ended before its clean-up could be seen")
                self.assertTrue(seen, "the turn's removal did not start")
                send_signal(run.pid, number, times, to_group)
                said = run.communicate(timeout=30)[0]
                self.assertEqual(run.returncode, 0, said)
                self.assertFalse(os.path.exists(os.path.join(tree, "build", "test.turn")), "the turn was kept")
                self.assertEqual(processes_with("BRENNIK_SIGNAL_ROW", scratch), [], "a process outlived the run")

    def test_a_skipped_check_is_said_in_the_stages_output(self):
        """A check skipped because it needs root is named after its stage, where a person reads; as run by
        another user, the decorator that skips it writes that line."""
        with tempfile.TemporaryDirectory() as scratch:
            tree, environment = stand_in_tree(SOURCE, scratch)
            run = self.started(tree, dict(environment, BRENNIK_STAND_IN_SKIP="1"), scratch, scratch)
            said = run.communicate(timeout=60)[0]
            self.assertEqual(run.returncode, 0, said)
            self.assertIn("tools/test: skipped in the core stage, as only root can run them:\n"
                          "  StandIn: needs root, to stand in", said)
            skipped = os.path.join(scratch, "skipped")
            os.chmod(scratch, 0o777)
            done = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                   sys.executable, "-c", "import needs_root\nclass Mounting: pass\n"
                                   "needs_root.needs_root('to mount')(Mounting)"],
                                  cwd=os.path.dirname(os.path.abspath(__file__)), capture_output=True, text=True,
                                  env={"PATH": os.environ["PATH"], "BRENNIK_SKIPPED": skipped}, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(skipped) as lines:
                self.assertEqual(lines.read(), "Mounting (-c): needs root, to mount\n")

    def test_the_second_waits_for_the_first_saying_so(self):
        """A second run beside a first waits, in one line, for the checkout's turn, and both pass; a run
        killed with its turn leaves it to the next run, which takes it."""
        with tempfile.TemporaryDirectory() as scratch:
            tree, environment = stand_in_tree(SOURCE, scratch)
            slow = dict(environment, BRENNIK_STAND_IN_SLOW="2")
            first = self.started(tree, slow, scratch, scratch + "-first")
            self.wait_for_ctest(scratch, scratch + "-first")
            second = self.started(tree, slow, scratch, scratch + "-second")
            said = second.communicate(timeout=120)[0]
            first.communicate(timeout=120)
            self.assertEqual((first.returncode, second.returncode), (0, 0), said)
            self.assertEqual(said.count("waiting for another tools/test in this checkout to end"), 1, said)
            killed = self.started(tree, dict(environment, BRENNIK_STAND_IN_SLOW="600"), scratch, scratch + "-killed")
            self.wait_for_ctest(scratch, scratch + "-killed")
            os.killpg(killed.pid, signal.SIGKILL)
            killed.wait(30)
            for pid in processes_with("BRENNIK_SIGNAL_ROW", scratch + "-killed"):
                os.kill(pid, signal.SIGKILL)
            after = self.started(tree, environment, scratch, scratch + "-after")
            said = after.communicate(timeout=60)[0]
            self.assertEqual(after.returncode, 0, said)
            self.assertNotIn("waiting", said)


if __name__ == "__main__":
    SOURCE, BUILD = (os.path.abspath(argument) for argument in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
