#!/usr/bin/env python3
"""tools/run starts Brennik on the display it is given, exits with Brennik's
exit code once the window is closed, and leaves no process of its Wine prefix
behind: no server, no service, nothing.

    check_run.py SOURCE_DIR PROBE_EXE     (DISPLAY: a running X server)
"""
import os
import subprocess
import sys
import time
import unittest

SOURCE = PROBE = None
MAIN_CLASS = "myWindowClass"


def processes_of(prefix):
    """The PIDs of every process whose environment names this Wine prefix."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix) + b"\0"
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if wanted in environ.read() + b"\0":
                    found.append(int(pid))
        except OSError:
            pass  # ended meanwhile, or not ours to read
    return found


class Run(unittest.TestCase):
    def probe(self, prefix, *arguments):
        return subprocess.run([os.path.join(SOURCE, "tools", "wine-run"), PROBE, *arguments],
                              env=dict(os.environ, WINEPREFIX=prefix), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)

    def test_ends_with_brennik_and_leaves_no_process_behind(self):
        prefix = os.path.join(SOURCE, "build", "wine-run")
        run = subprocess.Popen([os.path.join(SOURCE, "tools", "run")], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            deadline, window = time.time() + 240, None
            while window is None and time.time() < deadline and run.poll() is None:
                found = self.probe(prefix, "find", MAIN_CLASS)
                window = found.stdout.split()[0].decode() if found.returncode == 0 else None
                time.sleep(0.5)
            self.assertIsNotNone(window, "no Brennik window in 240 s" if run.poll() is None
                                 else f"tools/run ended with {run.returncode} before its window showed")
            self.assertEqual(self.probe(prefix, "close", window).returncode, 0, "the window closes")
            self.assertEqual(run.wait(60), 0, "tools/run exits with Brennik's exit code")
        finally:
            if run.poll() is None:
                run.kill()
        said = run.stdout.read().decode()
        self.assertIn("Starting Brennik", said)
        # A server that outlives the session ends on its own only after a while: give it none.
        left = processes_of(prefix)
        self.assertEqual(left, [], f"still running in {prefix}: " + ", ".join(
            open(f"/proc/{pid}/cmdline", "rb").read().replace(b"\0", b" ").decode(errors="replace")
            for pid in left if os.path.exists(f"/proc/{pid}")))


if __name__ == "__main__":
    SOURCE, PROBE = (os.path.abspath(argument) for argument in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
