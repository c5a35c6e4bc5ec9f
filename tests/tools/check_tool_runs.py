#!/usr/bin/env python3
"""tools/run, driven on stand-ins for Wine, Xvfb, the set-up and the build in a
scratch copy of the checkout: it prepares its prefix as a user's desktop has
it (Wine's frames drawn by the window manager, not by Wine), and however it is
ended, a signal sent once or three times in a row as timeout sends it, it
leaves no process of its session, no mount and no session folder.

    check_tool_runs.py SOURCE_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from processes import command_lines, processes_with
from stand_ins import calls, stand_in_tree, write_program

SOURCE = None


def session_mounts(folder):
    """The overlays of a session under folder that any process's mount table still holds."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/mountinfo") as mounts:
                found.update(line.split()[4] for line in mounts if line.split()[4].startswith(folder + "/"))
        except OSError:
            pass
    return sorted(found)


class Run(unittest.TestCase):
    def start(self, scratch):
        tree, environment = stand_in_tree(SOURCE, scratch)
        environment = dict(environment, DISPLAY=":99", BRENNIK_SIGNAL_ROW=scratch)
        run = subprocess.Popen([os.path.join(tree, "tools", "run")], cwd=tree, env=environment,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
        deadline = time.time() + 60
        while not processes_with("BRENNIK_SIGNAL_ROW", scratch, "sleep 600"):
            self.assertLess(time.time(), deadline, "Brennik never started")
            self.assertIsNone(run.poll(), run.stdout.read().decode(errors="replace") if run.poll() else "")
            time.sleep(0.1)
        return tree, run

    def test_its_prefix_is_a_desktop_users(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree, run = self.start(scratch)
            os.killpg(run.pid, signal.SIGINT)
            run.communicate(timeout=60)
            asked = [line for _, line in calls(scratch, "wine") if line.startswith("reg add")]
            self.assertTrue(any("HKCR\\.txt" in line for line in asked), asked)
            for setting in ("Managed", "Decorated", "ShowCrashDialog"):
                self.assertFalse([line for line in asked if setting in line], f"tools/run's prefix got {setting}")

    def test_a_failed_build_starts_nothing(self):
        """The build fails: tools/run exits with its code and starts no Brennik, stale or not."""
        with tempfile.TemporaryDirectory() as scratch:
            tree, environment = stand_in_tree(SOURCE, scratch)
            done = subprocess.run([os.path.join(tree, "tools", "run")], cwd=tree, stdin=subprocess.DEVNULL,
                                  env=dict(environment, DISPLAY=":99", BRENNIK_STAND_IN_BUILD_FAIL="program"),
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
            self.assertNotIn("Starting Brennik", done.stdout)
            self.assertFalse([arguments for _, arguments in calls(scratch, "wine") if "Brennik.exe" in arguments],
                             "a Brennik was started")

    def test_each_signal_leaves_nothing_of_the_session(self):
        """Each signal, once or three times, to tools/run alone or to its whole group."""
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for times, to_group in ((1, False), (3, False), (1, True), (3, True)):
                with self.subTest(signal.Signals(number).name, times=times, to_group=to_group), \
                        tempfile.TemporaryDirectory() as scratch:
                    tree, run = self.start(scratch)
                    sessions = os.path.join(tree, "build", "run-sessions")
                    for _ in range(times):
                        (os.killpg if to_group else os.kill)(run.pid, number)
                        time.sleep(0.1)
                    said = run.communicate(timeout=60)[0].decode(errors="replace")
                    time.sleep(0.3)
                    left = processes_with("BRENNIK_SIGNAL_ROW", scratch)
                    mounts = session_mounts(sessions)
                    for pid in left:  # a failed row ends what it left, so the next starts clean
                        os.kill(pid, signal.SIGKILL)
                    self.assertEqual(run.returncode, 128 + number, said)
                    self.assertEqual(left, [], f"left running: {command_lines(left)}")
                    self.assertEqual(mounts, [], "a mount of the session is left")
                    self.assertEqual(os.listdir(sessions), [], "the session's folder is left")

    # The session folder's removal, once the row asks for it, slowed and announced, so that a signal can
    # be sent while it runs.
    SLOW_REMOVAL = ('case "$*" in *session.*) if [ -e "$BRENNIK_SIGNAL_ROW/slow" ]; then '
                    ': >"$BRENNIK_SIGNAL_ROW/removing"; sleep 0.5; fi ;; esac\n'
                    'exec /bin/rm "$@"\n')

    def test_a_signal_during_the_clean_up_waits_for_it(self):
        """Brennik was killed; while its session is being removed, each signal, once or three times, to
        tools/run alone or to its whole group: the removal ends whole, and the exit code stays Brennik's."""
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for times, to_group in ((1, False), (1, True), (3, True)):
                with self.subTest(signal.Signals(number).name, times=times, to_group=to_group), \
                        tempfile.TemporaryDirectory() as scratch:
                    os.makedirs(os.path.join(scratch, "stand-ins"))
                    write_program(os.path.join(scratch, "stand-ins", "rm"), self.SLOW_REMOVAL)
                    tree, run = self.start(scratch)
                    sessions = os.path.join(tree, "build", "run-sessions")
                    open(os.path.join(scratch, "slow"), "w").close()
                    for pid in processes_with("BRENNIK_SIGNAL_ROW", scratch, "sleep 600"):
                        os.kill(pid, signal.SIGKILL)
                    deadline = time.time() + 30
                    while not os.path.exists(os.path.join(scratch, "removing")):
                        self.assertLess(time.time(), deadline, "the session's removal did not start")
                        time.sleep(0.02)
                    for _ in range(times):
                        (os.killpg if to_group else os.kill)(run.pid, number)
                        time.sleep(0.1)
                    said = run.communicate(timeout=60)[0].decode(errors="replace")
                    left = processes_with("BRENNIK_SIGNAL_ROW", scratch)
                    for pid in left:
                        os.kill(pid, signal.SIGKILL)
                    self.assertEqual(run.returncode, 137, said)
                    self.assertEqual(left, [], f"left running: {command_lines(left)}")
                    self.assertEqual(session_mounts(sessions), [], "a mount of the session is left")
                    self.assertEqual(os.listdir(sessions), [], "the session's folder is left")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
