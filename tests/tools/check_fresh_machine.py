#!/usr/bin/env python3
"""tools/fresh-machine leaves nothing behind however its run ends: the command's
own end, or INT, TERM or HUP while it runs or while it cleans up. Every mount it made (the host's
/proc, /sys and /dev in the root among them) is gone and so is its copy of the
root, so that no later removal of the copy can reach the host's files through
them. Driven on a root of a few folders holding bash, env and sleep (--root),
with no debootstrap and no network; needs root, as mounting does. The root it
keeps in its cache is made anew on its eighth day, or when this machine's
archives change.

    check_fresh_machine.py SOURCE_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from needs_root import needs_root
from processes import send_signal
from stand_ins import slow_removal, write_program
from waiting import came_true

SOURCE = None
PROGRAMS = ("/bin/bash", "/usr/bin/env", "/bin/sleep")


def small_root(root):
    """A root holding the programs the run needs and the libraries they load."""
    for folder in ("proc", "sys", "dev", "etc", "tmp", "root", "home", "usr/bin", "usr/lib"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    for link, target in (("bin", "usr/bin"), ("lib", "usr/lib"), ("lib64", "usr/lib64")):
        os.symlink(target, os.path.join(root, link))
    os.makedirs(os.path.join(root, "usr/lib64"), exist_ok=True)
    needed = set(PROGRAMS)
    for program in PROGRAMS:
        listed = subprocess.run(["ldd", program], stdout=subprocess.PIPE, text=True, check=True).stdout
        needed.update(part for line in listed.splitlines() for part in line.split() if part.startswith("/"))
    for path in needed:
        real = os.path.realpath(path)
        for name in {path, real}:
            inside = os.path.join(root, "usr", name.lstrip("/").removeprefix("usr/"))
            os.makedirs(os.path.dirname(inside), exist_ok=True)
            if not os.path.exists(inside):
                shutil.copy2(real, inside)


def mounts_under(folder):
    with open("/proc/self/mounts") as mounts:
        return [line.split()[1] for line in mounts if line.split()[1].startswith(folder + "/")]


@needs_root("to mount")
class Cleanup(unittest.TestCase):
    def run_in_root(self, scratch, command, signal_number=None, times=1, options=(), environment=None,
                    to_group=True, removing=None):
        """tools/fresh-machine on the small root; its exit code, once it has ended (by the signal, if given,
        sent once the command runs, or once the file removing names exists, as many times in a row as
        asked, to its whole group as timeout sends it, or to it alone)."""
        root, runs = os.path.join(scratch, "root"), os.path.join(scratch, "runs")
        os.makedirs(runs)
        small_root(root)
        run = subprocess.Popen([os.path.join(SOURCE, "tools", "fresh-machine"), *options, "--root", root,
                                "bookworm", *command], env=dict(environment or os.environ, TMPDIR=runs),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
        if signal_number is not None:
            self.assertTrue(came_true(lambda: os.path.exists(removing) if removing else
                                      mounts_under(runs) and self.sleeping(runs), 60), "the command never started")
            self.closed = [os.stat(os.path.join(runs, name)).st_mode & 0o077 == 0 for name in os.listdir(runs)]
            send_signal(run.pid, signal_number, times, to_group)
        try:
            said = run.communicate(timeout=120)[0].decode(errors="replace")
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            said = run.communicate()[0].decode(errors="replace") + "\n(ended after 120 s)"
        # Taken away before anything else, even a failed assertion, can remove the scratch
        # folder: a removal must never reach the host's /proc, /sys or /dev through a mount left in it.
        self.left = mounts_under(runs)
        for point in reversed(self.left):
            subprocess.run(["umount", "-l", point], check=False)
        return run.returncode, said, runs

    @staticmethod
    def sleeping(runs):
        """Whether a process whose root lies in the runs folder is running."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/root").startswith(runs + "/"):
                    return True
            except OSError:
                pass
        return False

    def assert_nothing_left(self, runs, said):
        self.assertEqual(self.left, [], said)
        self.assertEqual(os.listdir(runs), [], "the copy of the root is left")
        self.assertFalse(self.sleeping(runs), "a process of the root is left")

    def test_the_command_ending_by_itself(self):
        with tempfile.TemporaryDirectory() as scratch:
            code, said, runs = self.run_in_root(scratch, ["bash", "-c", "exit 3"])
            self.assertEqual(code, 3, said)
            self.assertIn("exited 3", said)
            self.assert_nothing_left(runs, said)

    def test_each_signal_while_the_command_runs(self):
        """Each signal, once or three times, to the whole group or to the tool alone; meanwhile the root
        lies in a folder no other user may enter."""
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for times, to_group in ((1, True), (3, True), (1, False)):
                with self.subTest(signal.Signals(number).name, times=times, to_group=to_group), \
                        tempfile.TemporaryDirectory() as scratch:
                    code, said, runs = self.run_in_root(scratch, ["sleep", "600"], number, times,
                                                        to_group=to_group)
                    self.assertEqual(code, 130, said)
                    self.assertEqual(self.closed, [True], "the root's folder is open to other users")
                    self.assert_nothing_left(runs, said)

    def test_a_signal_during_the_clean_up_waits_for_it(self):
        """The command has ended by itself; while the copy is being removed, each signal, to the whole group
        or to the tool alone: the removal ends whole, and the exit code stays the command's."""
        for number, times, to_group in ((signal.SIGINT, 1, True), (signal.SIGTERM, 3, True),
                                        (signal.SIGHUP, 1, False)):
            with self.subTest(signal.Signals(number).name, times=times, to_group=to_group), \
                    tempfile.TemporaryDirectory() as scratch:
                programs = os.path.join(scratch, "stand-ins")
                os.makedirs(programs)
                write_program(os.path.join(programs, "rm"), slow_removal("*brennik-fresh-*/root"))
                environment = dict(os.environ, PATH=f"{programs}:{os.environ['PATH']}", BRENNIK_SIGNAL_ROW=scratch,
                                   BRENNIK_STAND_IN_LOG=os.path.join(scratch, "calls.log"))
                code, said, runs = self.run_in_root(scratch, ["bash", "-c", "exit 3"], number, times,
                                                    environment=environment, to_group=to_group,
                                                    removing=os.path.join(scratch, "removing"))
                self.assertEqual(code, 3, said)
                self.assert_nothing_left(runs, said)

    ENDINGS = [("its own end", ["bash", "-c", "exit 3"], None, 3), ("INT", ["sleep", "600"], signal.SIGINT, 130),
               ("TERM three times", ["sleep", "600"], signal.SIGTERM, 130)]

    def test_the_folders_it_is_handed_keep_their_files(self):
        """--output's folder and the display's socket folder are the user's: however the run ends, their
        files are there after it, and nothing of the run is left."""
        sockets = "/tmp/.X11-unix"
        os.makedirs(sockets, mode=0o1777, exist_ok=True)
        for what, command, number, expected in self.ENDINGS:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch, \
                    tempfile.NamedTemporaryFile(dir=sockets, prefix="brennik-check-") as socket_file:
                output = os.path.join(scratch, "output")
                os.makedirs(output)
                with open(os.path.join(output, "mine.txt"), "w") as mine:
                    mine.write("the user's\n")
                code, said, runs = self.run_in_root(
                    scratch, command, number, 3 if "three" in what else 1, ["--output", output, "--display"],
                    dict(os.environ, DISPLAY=":0"))
                self.assertEqual(code, expected, said)
                self.assertEqual(os.listdir(output), ["mine.txt"], said)
                self.assertTrue(os.path.exists(socket_file.name), "a file of the display's folder was removed")
                self.assert_nothing_left(runs, said)


@needs_root("to mount")
class CachedRoot(unittest.TestCase):
    """The root tools/fresh-machine makes and keeps in its cache, with stand-ins for debootstrap, which
    copies the small root, and for the root's own apt-get, run through chroot."""
    PROGRAMS = {
        "debootstrap": 'for argument; do target=${last:-}; last=$argument; done\n'
                       'mkdir -p "$target/etc/apt/sources.list.d" && cp -a "$BRENNIK_SMALL_ROOT/." "$target/"\n',
        "chroot": 'case "$*" in *apt-get*) exit 0 ;; esac\nexec /usr/sbin/chroot "$@"\n',
    }

    def run_fresh(self, scratch):
        """tools/fresh-machine on the cache in scratch; whether it made the root anew."""
        programs, runs = os.path.join(scratch, "stand-ins"), os.path.join(scratch, "runs")
        os.makedirs(runs, exist_ok=True)
        environment = dict(os.environ, PATH=f"{programs}:{os.environ['PATH']}", TMPDIR=runs,
                           BRENNIK_FRESH_CACHE=os.path.join(scratch, "cache"),
                           BRENNIK_SMALL_ROOT=os.path.join(scratch, "small"),
                           BRENNIK_STAND_IN_LOG=os.path.join(scratch, "calls.log"))
        done = subprocess.run([os.path.join(SOURCE, "tools", "fresh-machine"), "bookworm", "bash", "-c", "exit 0"],
                              env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(os.listdir(runs), [], "the copy of the root is left")
        return "making a minimal Debian root" in done.stdout

    def test_the_root_is_made_anew_on_the_eighth_day_or_for_other_archives(self):
        day = 24 * 60 * 60
        rows = [("its seventh day", 7 * day - 3600, None, False), ("its eighth day", 7 * day + 3600, None, True),
                ("made from other archives", 0, "Types: deb\nURIs: http://elsewhere.example\n", True)]
        with tempfile.TemporaryDirectory() as scratch:
            small_root(os.path.join(scratch, "small"))
            os.makedirs(os.path.join(scratch, "stand-ins"))
            for name, body in self.PROGRAMS.items():
                write_program(os.path.join(scratch, "stand-ins", name), body)
            self.assertTrue(self.run_fresh(scratch), "no root was made for an empty cache")
            made = os.path.join(scratch, "cache", "bookworm", ".made")
            for what, age, archives, anew in rows:
                with self.subTest(what):
                    if archives is not None:
                        with open(made, "w") as mark:
                            mark.write(archives)
                    os.utime(made, (time.time() - age, time.time() - age))
                    self.assertEqual(self.run_fresh(scratch), anew)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
