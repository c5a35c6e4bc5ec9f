#!/usr/bin/env python3
"""tools/run, driven on stand-ins for Wine, Xvfb, the set-up and the build in a
scratch copy of the checkout: it prepares its prefix as a user's desktop has
it (Wine's frames drawn by the window manager, not by Wine), and however it is
ended, a signal sent once or three times in a row as timeout sends it, it
leaves no process of its session, no mount and no session folder. tools/setup,
on stand-ins for dpkg, apt-get and lslocks: it installs only what is missing,
and waits for a package lock another apt-get holds, saying so.

    check_tool_runs.py SOURCE_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from processes import command_lines, processes_with, send_signal
from stand_ins import calls, slow_removal, stand_in_tree, write_program
from waiting import came_true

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
        started = came_true(lambda: run.poll() is not None or
                            processes_with("BRENNIK_SIGNAL_ROW", scratch, "sleep 600"), 60)
        self.assertIsNone(run.poll(), run.stdout.read().decode(errors="replace") if run.poll() else "")
        self.assertTrue(started, "Brennik never started")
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
                    send_signal(run.pid, number, times, to_group)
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

    def test_a_signal_during_the_clean_up_waits_for_it(self):
        """Brennik was killed; while its session is being removed, each signal, once or three times, to
        tools/run alone or to its whole group: the removal ends whole, and the exit code stays Brennik's."""
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for times, to_group in ((1, False), (1, True), (3, True)):
                with self.subTest(signal.Signals(number).name, times=times, to_group=to_group), \
                        tempfile.TemporaryDirectory() as scratch:
                    os.makedirs(os.path.join(scratch, "stand-ins"))
                    write_program(os.path.join(scratch, "stand-ins", "rm"), slow_removal("*session.*"))
                    tree, run = self.start(scratch)
                    sessions = os.path.join(tree, "build", "run-sessions")
                    for pid in processes_with("BRENNIK_SIGNAL_ROW", scratch, "sleep 600"):
                        os.kill(pid, signal.SIGKILL)
                    self.assertTrue(came_true(lambda: os.path.exists(os.path.join(scratch, "removing")), 30),
                                    "the session's removal did not start")
                    send_signal(run.pid, number, times, to_group)
                    said = run.communicate(timeout=60)[0].decode(errors="replace")
                    left = processes_with("BRENNIK_SIGNAL_ROW", scratch)
                    for pid in left:
                        os.kill(pid, signal.SIGKILL)
                    self.assertEqual(run.returncode, 137, said)
                    self.assertEqual(left, [], f"left running: {command_lines(left)}")
                    self.assertEqual(session_mounts(sessions), [], "a mount of the session is left")
                    self.assertEqual(os.listdir(sessions), [], "the session's folder is left")


class Setup(unittest.TestCase):
    PROGRAMS = {
        # Every package asked for is installed, unless the row says none is.
        "dpkg-query": '[ -z "${BRENNIK_STAND_IN_NONE_INSTALLED:-}" ] || exit 1\n'
                      'for name in "$@"; do case "$name" in -*) ;; *) echo "$name install ok installed" ;; esac; done\n',
        "dpkg": 'case "$1" in --print-architecture) echo amd64 ;; esac\n',
        "lslocks": '[ -z "${BRENNIK_STAND_IN_LOCKED:-}" ] || echo /var/lib/dpkg/lock\n',
        "apt-get": "exit 0\n",
        "sudo": 'exec "$@"\n',
    }

    def setup_run(self, scratch, **rows):
        programs = os.path.join(scratch, "stand-ins")
        os.makedirs(programs)
        for name, body in self.PROGRAMS.items():
            write_program(os.path.join(programs, name), body)
        environment = dict(os.environ, PATH=f"{programs}:{os.environ['PATH']}",
                           BRENNIK_STAND_IN_LOG=os.path.join(scratch, "calls.log"), **rows)
        return subprocess.run([os.path.join(SOURCE, "tools", "setup")], env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def test_it_installs_only_what_is_missing_and_waits_for_the_lock(self):
        """Nothing missing: no apt-get at all. Everything missing: both apt-get runs wait for the lock, and
        when another holds it, tools/setup says so in one line, before it waits; when none does, it says
        nothing of a lock."""
        for missing, locked in ((False, False), (True, False), (True, True)):
            with self.subTest(missing=missing, locked=locked), tempfile.TemporaryDirectory() as scratch:
                rows = {"BRENNIK_STAND_IN_NONE_INSTALLED": "1"} if missing else {}
                if locked:
                    rows["BRENNIK_STAND_IN_LOCKED"] = "1"
                done = self.setup_run(scratch, **rows)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                asked = [arguments for _, arguments in calls(scratch, "apt-get")]
                if not missing:
                    self.assertEqual(asked, [], "apt-get ran with nothing missing")
                    continue
                self.assertEqual([arguments.split()[2] for arguments in asked], ["update", "install"])
                for arguments in asked:
                    self.assertTrue(arguments.startswith("-o DPkg::Lock::Timeout=600 "), arguments)
                said = [line for line in done.stdout.splitlines() if "lock" in line]
                self.assertEqual(said, ["tools/setup: another apt-get or dpkg holds the package lock; waiting for it "
                                        "(at most 10 minutes)"] if locked else [], done.stdout)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
