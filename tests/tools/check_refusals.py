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
import itertools
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from needs_root import needs_root
from processes import processes_with
from scratch_tree import contents, copy_tracked
from stand_ins import PROGRAMS, prepared_mark, write_program
from check_tool_runs import session_mounts

SOURCE = None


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
        template = os.path.join(scratch, "template")
        for name, text in (("system.reg", "WINE REGISTRY Version 2\n"), (prepared_mark(SOURCE), ""),
                           ("drive_c/windows/win.ini", "[windows]\n")):
            write(os.path.join(template, name), text)
        write(os.path.join(scratch, "template.lock"), "")  # beside every template it prepares
        write(os.path.join(scratch, "half-made", "system.reg"), "WINE REGISTRY Version 2\n")
        write(os.path.join(scratch, "projects", "notes.txt"), "mine\n")
        write(os.path.join(scratch, "copied-marker", ".made-by-wine-isolated"), "")
        os.makedirs(os.path.join(scratch, "linked-marker"))
        os.symlink("/etc/hostname", os.path.join(scratch, "linked-marker", ".made-by-wine-isolated"))
        os.symlink("projects", os.path.join(scratch, "lnk"))
        os.makedirs(os.path.join(scratch, "other-run", "session.live", "drive_c"))
        write(os.path.join(scratch, "other-run", "session.live", "system.reg"), "in use\n")
        os.symlink("template", os.path.join(scratch, "template-link"))
        tools = os.path.join(scratch, "stand-ins")
        os.makedirs(tools)
        for name, body in PROGRAMS.items():
            write_program(os.path.join(tools, name), body)
        return dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", BRENNIK_STAND_IN_LOG=os.devnull)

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
                deadline = time.time() + 30
                while not os.path.exists(written):
                    self.assertLess(time.time(), deadline, "the first session never wrote")
                    time.sleep(0.05)
                second = self.isolated(scratch, environment, "template", "projects", "sh", "-c",
                                       'cat "$WINEPREFIX/drive_c/windows/win.ini"')
                self.assertEqual((second.returncode, second.stdout), (0, "[windows]\n"),
                                 "the first session's write reached the second")
            finally:
                os.kill(first.pid, signal.SIGTERM)
                first.wait(30)
            with open(os.path.join(scratch, "template", "drive_c", "windows", "win.ini")) as template:
                self.assertEqual(template.read(), "[windows]\n", "a session's write reached the template")

    AS_ANOTHER_USER = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]

    @needs_root("to run it as another user")
    def test_another_user_has_a_session_of_its_own_too(self):
        """A user but root mounts the overlay in a user namespace of its own, over a template it owns,
        and removes all of the session, the overlay's unreadable work folder included. Where this
        system gives such a user no user namespace (in a chroot, as tools/fresh-machine's root is), the
        session is a copy, said in one line."""
        namespaces = subprocess.run([*self.AS_ANOTHER_USER, "unshare", "--map-root-user", "--mount", "true"],
                                    stdin=subprocess.DEVNULL, capture_output=True).returncode == 0
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            subprocess.run(["chown", "-R", "65534:65534", scratch], check=True)
            os.chmod(scratch, 0o755)
            before = contents(scratch)
            done = subprocess.run([*self.AS_ANOTHER_USER, os.path.join(SOURCE, "tools", "wine-isolated"), "template",
                                   "projects", "sh", "-c", 'printf "INJECTED\\n" >>"$WINEPREFIX/drive_c/windows/win.ini" '
                                   '&& cat "$WINEPREFIX/drive_c/windows/win.ini"'],
                                  cwd=scratch, env=dict(environment, HOME=scratch), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual((done.returncode, done.stdout), (0, "[windows]\nINJECTED\n"), done.stderr)
            copied = ["tools/wine-isolated: no overlay for the Wine session here; copying the template instead"]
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
                done = subprocess.run(["sh", "-c", '. "$0/tools/lib/wine-session" && start_session "$@"', SOURCE,
                                       *arguments], cwd=scratch, env=environment, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=60)
                self.assertNotEqual(done.returncode, 0, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertEqual(contents(scratch), before, "something was made or changed")

    def test_a_preparation_that_fails_leaves_no_mark(self):
        with tempfile.TemporaryDirectory() as scratch:
            environment = self.scratch(scratch)
            write_program(os.path.join(scratch, "stand-ins", "wineboot"), "exit 1\n")
            done = subprocess.run(["sh", "-ec", '. "$0/tools/lib/wine-session" && prepare_template "$1" test', SOURCE,
                                   os.path.join(scratch, "fresh")], cwd=scratch, env=environment,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertFalse(os.path.exists(os.path.join(scratch, "fresh", prepared_mark(SOURCE))),
                             "a failed preparation left its template marked as prepared")

    def test_each_signal_ends_the_command_and_removes_the_session(self):
        """Sent once, or three times in a row as timeout sends it: nothing of the session is left, no
        process, no mount, no folder."""
        for number, times in itertools.product((signal.SIGINT, signal.SIGTERM, signal.SIGHUP), (1, 3)):
            with self.subTest(signal.Signals(number).name, times=times), tempfile.TemporaryDirectory() as scratch:
                environment = dict(self.scratch(scratch), BRENNIK_SIGNAL_ROW=scratch)
                before = contents(scratch)
                run = subprocess.Popen([os.path.join(SOURCE, "tools", "wine-isolated"), "template", "projects",
                                        "sleep", "600"], cwd=scratch, env=environment, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
                deadline = time.time() + 30
                while not processes_with("BRENNIK_SIGNAL_ROW", scratch, "sleep 600") and time.time() < deadline:
                    time.sleep(0.1)
                self.assertTrue(processes_with("BRENNIK_SIGNAL_ROW", scratch, "sleep 600"), "the command did not start")
                for _ in range(times):
                    os.kill(run.pid, number)
                    time.sleep(0.1)
                code = run.wait(30)
                time.sleep(0.5)
                left = processes_with("BRENNIK_SIGNAL_ROW", scratch)
                mounts = session_mounts(scratch)
                for pid in left:  # a failed row ends what it left, so the next starts clean
                    os.kill(pid, signal.SIGKILL)
                self.assertEqual(code, 128 + number, "its exit code names the signal")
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
        with tempfile.TemporaryDirectory() as scratch:
            os.chmod(scratch, 0o755)
            copy_tracked(SOURCE, scratch)
            os.makedirs(os.path.join(scratch, "build", "win32"))
            before = contents(scratch)
            for tool, arguments in self.TOOLS:
                with self.subTest(tool):
                    # Nobody may read the copy but not write its build folder, which root made.
                    done = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                           os.path.join(scratch, tool), *arguments], cwd=scratch,
                                          env=dict(os.environ, DISPLAY=":0", HOME=scratch), stdin=subprocess.DEVNULL,
                                          capture_output=True, text=True, timeout=120)
                    self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                    lines = done.stderr.splitlines()
                    self.assertEqual(len(lines), 1, done.stderr)
                    self.assertIn(f"cannot write in {scratch}/build", lines[0])
                    self.assertEqual(contents(scratch), before, "nothing changed")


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
