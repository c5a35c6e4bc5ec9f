#!/usr/bin/env python3
"""The tools refuse, in one line and with exit 2, what would make them touch
what is not theirs or do nothing visible: tools/wine-isolated a PARENT it
cannot make its session in (none, a file, inside the template however it is
named) or a template it did not prepare, tools/run a DISPLAY at which no X
server answers, every tool that builds a build folder it cannot write.
Whatever was there before is there after; tools/wine-isolated's session is a
copy whose writes reach nothing else, and it removes that session alone, on
any signal too.

    check_refusals.py SOURCE_DIR
"""
import fcntl
import itertools
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from needs_root import needs_root
from processes import processes_with, send_signal, still_running
from scratch_tree import contents, copy_tracked
from stand_ins import PROGRAMS, slow_removal, write_program
from waiting import came_true
from check_tool_runs import session_mounts

SOURCE = None
# The command a signal row runs in its session: told apart from the stand-in Xvfb's sleep, which
# runs before the session is made.
COMMAND = ["sleep", "700"]
COMMAND_LINE = " ".join(COMMAND)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


class WineIsolated(unittest.TestCase):
    """Each row, in a scratch folder holding a prepared template (its mark, a system.reg and a
    win.ini, its lock file beside it), a half-made one (a system.reg but no mark), a folder of the
    user's with a file in it, a folder with a copied marker of the old kind, one whose marker is a
    link, a link to a folder, and a session another run is using."""

    def scratch(self, scratch):
        tools = os.path.join(scratch, "stand-ins")
        os.makedirs(tools)
        for name, body in PROGRAMS.items():
            write_program(os.path.join(tools, name), body)
        environment = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", BRENNIK_STAND_IN_LOG=os.devnull)
        # Prepared as every tool prepares one, by the stand-in Wine.
        subprocess.run([os.path.join(SOURCE, "tools", "bin", "wine-template"), "prepare",
                        os.path.join(scratch, "template")], env=environment, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True, timeout=60)
        write(os.path.join(scratch, "template", "drive_c", "windows", "win.ini"), "[windows]\n")
        write(os.path.join(scratch, "half-made", "system.reg"), "WINE REGISTRY Version 2\n")
        write(os.path.join(scratch, "projects", "notes.txt"), "mine\n")
        write(os.path.join(scratch, "copied-marker", ".made-by-wine-isolated"), "")
        os.makedirs(os.path.join(scratch, "linked-marker"))
        os.symlink("/etc/hostname", os.path.join(scratch, "linked-marker", ".made-by-wine-isolated"))
        os.symlink("projects", os.path.join(scratch, "lnk"))
        os.makedirs(os.path.join(scratch, "other-run", "session.live", "drive_c"))
        write(os.path.join(scratch, "other-run", "session.live", "system.reg"), "in use\n")
        os.symlink("template", os.path.join(scratch, "template-link"))
        return environment

    def isolated(self, scratch, environment, template, parent, *command, **how):
        return subprocess.run([os.path.join(SOURCE, "tools", "wine-isolated"), template, parent, *command],
                              cwd=scratch, env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=60, **how)

    REFUSED = [
        ("a PARENT that does not exist", "template", "missing", "is not a folder"),
        ("a file as PARENT", "template", "projects/notes.txt", "is not a folder"),
        ("the template as PARENT", "template", "template", "inside the template"),
        ("a folder inside the template", "template", "template/drive_c", "inside the template"),
        ("the template through a link", "template", "template-link/drive_c", "inside the template"),
        ("the template through ..", "template", "template/drive_c/..", "inside the template"),
        ("a template it did not prepare", "projects", "projects", "not a Wine prefix Brennik's tools prepared"),
        ("a template half made", "half-made", "projects", "not a Wine prefix Brennik's tools prepared"),
    ]

    def test_what_it_cannot_use_is_refused_in_one_line_and_left_as_it_was(self):
        for what, template, parent, said in self.REFUSED:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                environment = self.scratch(scratch)
                before = contents(scratch)
                done = self.isolated(scratch, environment, template, parent, "true")
                self.assertEqual((done.returncode, done.stdout), (2, ""), done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("tools/wine-isolated: ") and said in lines[0], lines[0])
                self.assertIn(scratch, lines[0], "a relative path is named as the absolute one it means")
                self.assertEqual(contents(scratch), before, "nothing removed or changed")

    PARENTS = [("a folder of the user's", "projects"), ("a folder with a copied marker", "copied-marker"),
               ("a folder whose marker is a link", "linked-marker"), ("a link with a slash", "lnk/"),
               ("a folder through ..", "projects/../copied-marker"), ("another run's sessions", "other-run")]

    def test_a_session_is_a_copy_and_only_it_is_removed(self):
        """The session writes into its C:\\windows (win.ini, as Wine's programs do), which must reach
        neither the template nor another session; afterwards the tree is as it was, byte for byte."""
        write = 'printf "INJECTED\\n" >>"$WINEPREFIX/drive_c/windows/win.ini"; ls "$WINEPREFIX/drive_c/windows"'
        for what, parent in self.PARENTS:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                environment = self.scratch(scratch)
                before = contents(scratch)
                done = self.isolated(scratch, environment, "template", parent, "sh", "-c", write)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("win.ini", done.stdout, "the session holds the template's files")
                self.assertEqual(contents(scratch), before, "the template, or something else, changed")
                second = self.isolated(scratch, environment, "template", parent, "sh", "-c",
                                       'cat "$WINEPREFIX/drive_c/windows/win.ini"')
                self.assertEqual(second.stdout, "[windows]\n", "one session's write reached another's")

    def test_two_sessions_side_by_side_see_nothing_of_each_other(self):
        """The first session writes into its win.ini and waits; the second, started beside it, reads its own."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            written = os.path.join(scratch, "written")
            first = subprocess.Popen(
                [os.path.join(SOURCE, "tools", "wine-isolated"), "template", "projects", "sh", "-c",
                 'printf "FIRST\\n" >>"$WINEPREFIX/drive_c/windows/win.ini" && : >"$0" && exec sleep 600', written],
                cwd=scratch, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                self.assertTrue(came_true(lambda: os.path.exists(written), 30), "the first session never wrote")
                second = self.isolated(scratch, environment, "template", "projects", "sh", "-c",
                                       'cat "$WINEPREFIX/drive_c/windows/win.ini"')
                self.assertEqual((second.returncode, second.stdout), (0, "[windows]\n"),
                                 "the first session's write reached the second")
            finally:
                os.kill(first.pid, signal.SIGTERM)
                first.wait(30)
            with open(os.path.join(scratch, "template", "drive_c", "windows", "win.ini")) as template:
                self.assertEqual(template.read(), "[windows]\n", "a session's write reached the template")

    def test_a_template_of_another_wine_is_prepared_again(self):
        """After a Wine upgrade a session refuses the old template in one line naming both Wines, and the
        next preparation makes it anew for the installed one."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            wine = os.path.join(scratch, "stand-ins", "wine")
            with open(wine) as program:
                older = program.read()
            with open(wine, "w") as program:
                program.write(older.replace("echo wine-stand-in;", "echo wine-stand-in-2;"))
            refused = self.isolated(scratch, environment, "template", "projects", "true")
            self.assertEqual(refused.returncode, 2, refused.stderr)
            self.assertEqual(len(refused.stderr.splitlines()), 1, refused.stderr)
            self.assertIn("prepared by wine-stand-in, not by the installed wine-stand-in-2", refused.stderr)
            self.assertEqual(self.prepared(environment, os.path.join(scratch, "template")).returncode, 0)
            self.assertEqual(self.isolated(scratch, environment, "template", "projects", "true").returncode, 0)

    def test_the_template_cannot_be_written_from_inside_a_session(self):
        """A program that writes through the template's path, whole as one could through Z:, or relative
        to the folder it was started in, is refused: inside the session the template is read-only,
        while its own layer stays writable."""
        for path in ('"$0"', "template"):
            with self.subTest(path), tempfile.TemporaryDirectory() as scratch:
                environment = self.scratch(scratch)
                template = os.path.join(scratch, "template")
                before = contents(template)
                done = self.isolated(scratch, environment, "template", "projects", "sh", "-c",
                                     'printf "OWN\n" >>"$WINEPREFIX/drive_c/windows/win.ini" && echo own && '
                                     f'printf "INJECTED\n" >>{path}/drive_c/windows/win.ini', template)
                self.assertEqual(done.stdout, "own\n", "the session's own layer was not writable")
                self.assertNotEqual(done.returncode, 0, "the write through the template's path went through")
                self.assertIn("Read-only", done.stderr)
                self.assertEqual(contents(template), before, "the template changed")

    def test_its_display_serves_no_network(self):
        """The session's virtual display (the real Xvfb here) listens on no TCP port, so no one on the
        network reaches it, with or without an X authority."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            os.remove(os.path.join(scratch, "stand-ins", "Xvfb"))
            done = self.isolated(scratch, environment, "template", "projects", "sh", "-c",
                                 'echo "$DISPLAY"; cat /proc/net/tcp /proc/net/tcp6 2>/dev/null')
            self.assertEqual(done.returncode, 0, done.stderr)
            display, *table = done.stdout.splitlines()
            port = f"{6000 + int(display.lstrip(':').split('.')[0]):04X}"
            listening = [line for line in table if len(line.split()) > 3 and line.split()[3] == "0A"
                         and line.split()[1].endswith(f":{port}")]
            self.assertEqual(listening, [], f"the display {display} listens on TCP port {int(port, 16)}")

    AS_ANOTHER_USER = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]

    @needs_root("to run it as another user")
    def test_another_user_has_a_session_of_its_own_too(self):
        """A user but root mounts the overlay in a user namespace of its own, over a template it owns,
        and removes all of the session, the overlay's unreadable work folder included. Where this
        system gives such a user no user namespace (in a chroot, as tools/fresh-machine's root is), the
        session is a copy, said in one line."""
        namespaces = subprocess.run([*self.AS_ANOTHER_USER, "unshare", "--map-root-user", "--mount", "true"],
                                    stdin=subprocess.DEVNULL, capture_output=True).returncode == 0
        # In /tmp, which every user may pass through, whatever TMPDIR the shell has; the user's own
        # TMPDIR is a folder it owns.
        with tempfile.TemporaryDirectory(dir="/tmp") as scratch:
            environment = self.scratch(scratch)
            subprocess.run(["chown", "-R", "65534:65534", scratch], check=True)
            os.chmod(scratch, 0o755)
            before = contents(scratch)
            done = subprocess.run([*self.AS_ANOTHER_USER, os.path.join(SOURCE, "tools", "wine-isolated"), "template",
                                   "projects", "sh", "-c", 'printf "INJECTED\\n" >>"$WINEPREFIX/drive_c/windows/win.ini" '
                                   '&& cat "$WINEPREFIX/drive_c/windows/win.ini"'],
                                  cwd=scratch, env=dict(environment, HOME=scratch, TMPDIR=scratch), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual((done.returncode, done.stdout), (0, "[windows]\nINJECTED\n"), done.stderr)
            copied = ["tools/wine-isolated: no overlay for the Wine session here (this system lets this user mount "
                      "none); copying the template instead"]
            self.assertEqual(done.stderr.splitlines(), [] if namespaces else copied)
            self.assertEqual(contents(scratch), before, "the template, or something else, changed or is left")

    def test_start_session_refuses_what_is_not_its_own(self):
        """Called as an outside script would call it, with nothing or with a template no preparation
        finished, it stops in one line before it makes, copies or mounts anything."""
        for what, arguments in (("no arguments", []), ("a template but no PARENT", ["template"]),
                                ("a template half made", ["half-made", "projects"])):
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                environment = self.scratch(scratch)
                before = contents(scratch)
                done = subprocess.run([os.path.join(SOURCE, "tests", "tools", "start-session"), *arguments],
                                      cwd=scratch, env=environment, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=60)
                self.assertNotEqual(done.returncode, 0, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertEqual(contents(scratch), before, "something was made or changed")

    def test_a_preparation_that_fails_leaves_nothing_that_is_used(self):
        """Wine's first start fails: one line says so, no template is there to be used, and the next
        preparation makes it afresh."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            fresh = os.path.join(scratch, "fresh")
            wineboot = os.path.join(scratch, "stand-ins", "wineboot")
            write_program(wineboot, 'mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" && : >"$WINEPREFIX/system.reg" && exit 1\n')
            done = self.prepared(environment, fresh)
            self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("wineboot --init", done.stderr)
            self.assertFalse(os.path.exists(fresh), "a failed preparation left a template to be used")
            self.assertNotEqual(self.isolated(scratch, environment, "fresh", "projects", "true").returncode, 0)
            write_program(wineboot, PROGRAMS["wineboot"])
            done = self.prepared(environment, fresh)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(self.isolated(scratch, environment, "fresh", "projects", "true").returncode, 0)
            self.assertFalse(os.path.exists(fresh + ".preparing"), "the failed preparation's folder is left")

    def test_a_killed_preparation_neither_hangs_the_next_nor_is_used(self):
        """KILL to the whole group of a preparation while Wine first starts, its server (which, as Wine's
        does, leaves the group and lives on) still running: the next preparation neither waits on a lock
        that server holds nor takes the half-made prefix, ends that server, and makes the template."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            fresh, booting = os.path.join(scratch, "fresh"), scratch + "-booting"
            stand_ins = os.path.join(scratch, "stand-ins")
            write_program(os.path.join(stand_ins, "wineserver"),
                          'case "$1" in -p) setsid sleep 600 </dev/null >/dev/null 2>&1 & ;; esac\n')
            write_program(os.path.join(stand_ins, "wineboot"),
                          f'mkdir -p "$WINEPREFIX/drive_c" && : >"$WINEPREFIX/system.reg" && : >{booting}\n'
                          f'exec sleep 600\n')
            killed = subprocess.Popen([os.path.join(SOURCE, "tools", "bin", "wine-template"), "prepare", fresh],
                                      env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                self.wait_until(lambda: os.path.exists(booting), "Wine's first start never began")
                os.killpg(killed.pid, signal.SIGKILL)
                killed.wait(30)
            finally:
                os.remove(booting)
            leaked = processes_with("WINEPREFIX", fresh + ".preparing")
            self.assertTrue(leaked, "no server lived on to hold the lock")
            self.assertNotEqual(self.isolated(scratch, environment, "fresh", "projects", "true").returncode, 0,
                                "the half-made prefix was used")
            write_program(os.path.join(stand_ins, "wineboot"), PROGRAMS["wineboot"])
            done = self.prepared(environment, fresh)
            # The stand-in server of this preparation lives on, as no stand-in -k ends it.
            for pid in processes_with("WINEPREFIX", fresh + ".preparing"):
                os.kill(pid, signal.SIGKILL)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertFalse([pid for pid in leaked if still_running(pid)], "the killed run's server is left")
            self.assertFalse(os.path.exists(fresh + ".preparing"))
            self.assertEqual(self.isolated(scratch, environment, "fresh", "projects", "true").returncode, 0)

    def test_a_preparation_that_must_wait_says_so_in_one_line(self):
        """While another run holds the template's lock (preparing it, or with a session of it open), a
        preparation says in one line what it waits for, then goes on once the lock is free."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            fresh = os.path.join(scratch, "fresh")
            with open(fresh + ".lock", "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_SH)
                waiting = subprocess.Popen([os.path.join(SOURCE, "tools", "bin", "wine-template"), "prepare", fresh],
                                           env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.STDOUT, text=True)
                said = select.select([waiting.stdout], [], [], 10)[0]
                first = waiting.stdout.readline() if said else "(nothing said within 10 s)"
                self.assertIn(f"waiting for {fresh}: another run is preparing it, or has a Wine session of it open",
                              first)
                self.assertIsNone(waiting.poll(), "it did not wait for the lock")
            said = waiting.communicate(timeout=60)[0]
            self.assertEqual(waiting.returncode, 0, said)
            self.assertNotIn("waiting", said, "it said more than once that it waits")

    @staticmethod
    def prepared(environment, template):
        return subprocess.run([os.path.join(SOURCE, "tools", "bin", "wine-template"), "prepare", template, "test"],
                              env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def test_each_signal_ends_the_command_and_removes_the_session(self):
        """INT, TERM and HUP, to the whole group as timeout and a terminal send them or to the tool alone,
        once or three times in a row, while the command runs or while the session is being removed:
        nothing of the session is left, no process, no mount, no folder; the exit code names a signal
        that ended the command, and is the command's own once it had ended."""
        for number, (to_group, times), during in itertools.product(
                (signal.SIGINT, signal.SIGTERM, signal.SIGHUP), ((True, 1), (True, 3), (False, 1)),
                ("the command", "the clean-up")):
            with self.subTest(signal.Signals(number).name, to_group=to_group, times=times, during=during), \
                    tempfile.TemporaryDirectory() as scratch:
                environment = dict(self.scratch(scratch), BRENNIK_SIGNAL_ROW=scratch)
                before = contents(scratch)
                write_program(os.path.join(scratch, "stand-ins", "rm"), slow_removal("*session.*"))
                command = COMMAND if during == "the command" else ["true"]
                removing = os.path.join(scratch, "removing")  # the stand-in rm's announcement
                run = self.started(scratch, environment, command)
                if during == "the command":
                    self.wait_until(lambda: processes_with("BRENNIK_SIGNAL_ROW", scratch, COMMAND_LINE),
                                    "the command did not start")
                else:
                    self.wait_until(lambda: os.path.exists(removing), "the session's removal did not start")
                send_signal(run.pid, number, times, to_group)
                code = run.wait(30)
                os.remove(os.path.join(scratch, "stand-ins", "rm"))
                os.remove(removing)
                self.assert_nothing_left(scratch, before)
                # Once the command has ended, its exit code is the run's, whatever arrives meanwhile.
                self.assertEqual(code, 128 + number if during == "the command" else 0)

    def test_what_a_killed_run_left_the_next_run_removes(self):
        """KILL to the whole group leaves the session's holder, its mount and its folder; the next run
        with the same PARENT ends and removes them, and nothing of another run's live session."""
        with tempfile.TemporaryDirectory() as scratch:
            environment = dict(self.scratch(scratch), BRENNIK_SIGNAL_ROW=scratch)
            before = contents(scratch)
            live = self.started(scratch, dict(environment, BRENNIK_SIGNAL_ROW=scratch + "-live"), COMMAND)
            try:
                self.wait_until(lambda: processes_with("BRENNIK_SIGNAL_ROW", scratch + "-live", COMMAND_LINE),
                                "the live run's command did not start")
                killed = self.started(scratch, environment, COMMAND)
                self.wait_until(lambda: processes_with("BRENNIK_SIGNAL_ROW", scratch, COMMAND_LINE),
                                "the command did not start")
                os.killpg(killed.pid, signal.SIGKILL)
                killed.wait(30)
                self.assertTrue(processes_with("BRENNIK_SIGNAL_ROW", scratch), "the kill left nothing to remove")
                self.assertEqual(self.isolated(scratch, environment, "template", "projects", "true").returncode, 0)
                self.assertEqual(processes_with("BRENNIK_SIGNAL_ROW", scratch), [], "the killed run's are left")
                self.assertTrue(processes_with("BRENNIK_SIGNAL_ROW", scratch + "-live", COMMAND_LINE),
                                "the next run ended another run's live session")
            finally:
                os.killpg(live.pid, signal.SIGTERM)
                live.wait(30)
            self.assert_nothing_left(scratch, before)

    @staticmethod
    def started(scratch, environment, command):
        return subprocess.Popen([os.path.join(SOURCE, "tools", "wine-isolated"), "template", "projects", *command],
                                cwd=scratch, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)

    def wait_until(self, condition, failure):
        self.assertTrue(came_true(condition, 30), failure)

    def assert_nothing_left(self, scratch, before):
        time.sleep(0.5)
        left = processes_with("BRENNIK_SIGNAL_ROW", scratch)
        mounts = session_mounts(scratch)
        for pid in left:  # a failed row ends what it left, so the next starts clean
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(left, [], "a process of the session is left")
        self.assertEqual(mounts, [], "a mount of the session is left")
        self.assertEqual(contents(scratch), before, "the session's folder is left")


@needs_root("to run the tools as another user")
class UnwritableBuild(unittest.TestCase):
    """A build folder another user made (an earlier run with sudo, say): every
    tool that writes there stops with one line naming it, and changes nothing."""

    TOOLS = [("tools/test", ["core"]), ("tools/build", []), ("tools/run", []), ("tools/release", []),
             ("tools/coverage", []), ("tools/check-run", []), ("tools/screenshot", [])]

    def test_each_tool_names_the_folder_in_one_line(self):
        """The whole build folder root's, or only a folder in it (build/ the user's, build/win32 root's)."""
        for whose in ("build", "build/win32"):
            with tempfile.TemporaryDirectory() as scratch:
                os.chmod(scratch, 0o755)
                copy_tracked(SOURCE, scratch)
                os.makedirs(os.path.join(scratch, "build", "win32"))
                if whose != "build":
                    os.chown(os.path.join(scratch, "build"), 65534, 65534)
                self.each_tool_refuses(scratch, os.path.join(scratch, whose))

    def each_tool_refuses(self, scratch, unwritable):
        before = contents(scratch)
        for tool, arguments in self.TOOLS:
            with self.subTest(tool, unwritable=unwritable):
                # Nobody may read the copy but not write its build folder, which root made.
                done = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                       os.path.join(scratch, tool), *arguments], cwd=scratch,
                                      env=dict(os.environ, DISPLAY=":0", HOME=scratch), stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(f"cannot write in {unwritable} (owned by root)", lines[0])
                self.assertEqual(contents(scratch), before, "nothing changed")


class OddPath(unittest.TestCase):
    def test_a_colon_in_the_checkouts_path_is_refused_before_anything_is_built(self):
        """make cannot take a colon in a path: every tool that builds says so in one line, naming it."""
        with tempfile.TemporaryDirectory() as scratch:
            tree = os.path.join(scratch, "a:b")
            copy_tracked(SOURCE, tree)
            before = contents(scratch)
            for tool, arguments in (("tools/build", []), ("tools/test", ["core"])):
                with self.subTest(tool):
                    done = subprocess.run([os.path.join(tree, tool), *arguments], cwd=tree, stdin=subprocess.DEVNULL,
                                          capture_output=True, text=True, timeout=120)
                    self.assertEqual((done.returncode, len(done.stderr.splitlines())), (2, 1), done.stderr)
                    self.assertIn("holds a colon", done.stderr)
                    self.assertEqual(contents(scratch), before, "something was built")


class Run(unittest.TestCase):
    def test_a_display_no_x_server_answers_at_is_said_in_one_line(self):
        # A display number no server holds: none has its socket.
        number = next(n for n in range(917, 1000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        done = subprocess.run([os.path.join(SOURCE, "tools", "run")], env=dict(os.environ, DISPLAY=f":{number}"),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(done.stderr.splitlines(),
                         [f"tools/run: no X server answers at DISPLAY=:{number}: nothing could be shown there"])
        self.assertNotIn("Starting Brennik", done.stdout)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
