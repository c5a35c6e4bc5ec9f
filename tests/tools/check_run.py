#!/usr/bin/env python3
"""tools/run starts Brennik on the display it is given in a Wine session of its
own, exits with Brennik's exit code (a clean close, a killed Brennik), and once
Brennik has ended, or it is ended by Ctrl-C, TERM or a closed terminal, to it
or to its whole group, leaves no process of its session behind and no session
folder: no server, no service, nothing. What a killed run left, the next one
removes. Two at once never end each other.

    check_run.py SOURCE_DIR PROBE_EXE     (DISPLAY: a running X server)
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from processes import command_lines, processes_with, send_signal

SOURCE = PROBE = None


class Started:
    """A tools/run in a process group of its own, as a terminal starts one, its output in a file;
    once its window shows, the session it made and Brennik's window there."""

    def __init__(self, test):
        self.test = test
        self.output = tempfile.NamedTemporaryFile(prefix="tools-run.", suffix=".log")
        self.process = subprocess.Popen([os.path.join(SOURCE, "tools", "run")], stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT, start_new_session=True)
        self.session = self.window = None

    def said(self):
        with open(self.output.name, errors="replace") as said:
            return said.read()

    def wait_for_window(self):
        deadline = time.time() + 240
        while self.window is None and time.time() < deadline and self.process.poll() is None:
            found = re.search(r"^Starting Brennik, in the Wine session (.+)$", self.said(), re.MULTILINE)
            if found:
                self.session = found.group(1)
                shown = self.probe("main")
                self.window = shown.stdout.split()[0].decode() if shown.returncode == 0 else None
            time.sleep(0.5)
        self.test.assertIsNotNone(self.window, "no Brennik window in 240 s" if self.process.poll() is None else
                                  f"tools/run ended with {self.process.returncode} before its window showed:\n"
                                  + self.said())
        return self

    def probe(self, *arguments):
        return subprocess.run([os.path.join(SOURCE, "tools", "bin", "in-session"), self.session,
                               os.path.join(SOURCE, "tools", "bin", "wine-run"), PROBE, *arguments],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)

    def brennik(self):
        """The PID of Brennik.exe itself, in this session."""
        pids = [pid for pid in processes_with("WINEPREFIX", self.session) if "Brennik.exe" in command_lines([pid])]
        self.test.assertTrue(pids, "no Brennik.exe process in " + self.session)
        return pids[0]

    def ended(self, limit=60):
        try:
            return self.process.wait(limit)
        finally:
            if self.process.poll() is None:
                os.killpg(self.process.pid, signal.SIGKILL)

    def assert_nothing_left(self):
        # A server that outlives the session ends on its own only after a while: give it none.
        left = processes_with("WINEPREFIX", self.session)
        self.test.assertEqual(left, [], f"still running in {self.session}: {command_lines(left)}")
        self.test.assertFalse(os.path.exists(self.session), f"the session's folder {self.session} is left")


class Run(unittest.TestCase):
    def test_ends_with_brennik_and_leaves_no_process_behind(self):
        run = Started(self).wait_for_window()
        self.assertEqual(run.probe("close", run.window).returncode, 0, "the window closes")
        self.assertEqual(run.ended(), 0, "tools/run exits with Brennik's exit code")
        run.assert_nothing_left()

    def test_two_at_once_each_end_alone_with_their_own_code(self):
        first, second = Started(self), Started(self)
        first.wait_for_window(), second.wait_for_window()
        self.assertNotEqual(first.session, second.session)
        self.assertEqual(first.probe("close", first.window).returncode, 0, "the first window closes")
        self.assertEqual(first.ended(), 0, "the first tools/run exits with 0")
        first.assert_nothing_left()
        self.assertIsNone(second.process.poll(), "closing the first Brennik ended the second tools/run")
        self.assertEqual(second.probe("main").returncode, 0, "the second window is still there")
        os.kill(second.brennik(), signal.SIGKILL)
        self.assertEqual(second.ended(), 128 + signal.SIGKILL, "a killed Brennik's code is tools/run's")
        second.assert_nothing_left()

    # (signal, to the whole group as a terminal and timeout send it or to tools/run alone, how many times)
    SIGNALS = [(signal.SIGINT, True, 1), (signal.SIGTERM, True, 1), (signal.SIGHUP, True, 3),
               (signal.SIGTERM, False, 1)]

    def test_each_signal_ends_the_session(self):
        """Ctrl-C, TERM and a closed terminal's HUP, to the whole group or to tools/run alone, once or three
        times: the session ends whole."""
        runs = [(row, Started(self)) for row in self.SIGNALS]
        for _, run in runs:
            run.wait_for_window()
        for (number, to_group, times), run in runs:
            send_signal(run.process.pid, number, times, to_group)
        for (number, to_group, times), run in runs:
            with self.subTest(signal.Signals(number).name, to_group=to_group, times=times):
                self.assertEqual(run.ended(), 128 + number, run.said())
                run.assert_nothing_left()

    def test_what_a_killed_run_left_the_next_run_removes(self):
        """KILL to the whole group leaves its session's processes and folder; the next tools/run ends and
        removes them before it starts its own, and leaves its own running."""
        killed = Started(self).wait_for_window()
        os.killpg(killed.process.pid, signal.SIGKILL)
        killed.process.wait(30)
        self.assertTrue(processes_with("WINEPREFIX", killed.session), "a killed run left nothing to remove")
        following = Started(self).wait_for_window()
        killed.assert_nothing_left()
        self.assertEqual(following.probe("close", following.window).returncode, 0, "the next window closes")
        self.assertEqual(following.ended(), 0)
        following.assert_nothing_left()


if __name__ == "__main__":
    SOURCE, PROBE = (os.path.abspath(argument) for argument in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
