#!/usr/bin/env python3
"""The tools refuse, in one line and with exit 2, what would make them touch
what is not theirs or do nothing visible: tools/wine-isolated a PREFIX it did
not make (a folder of the user's, the template itself, a folder holding it, a
link, a file), tools/run a DISPLAY at which no X server answers, every tool
that builds a build folder it cannot write. Whatever was
there before is there after.

    check_refusals.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

from scratch_tree import contents, copy_tracked

SOURCE = None


class WineIsolated(unittest.TestCase):
    """Each row: what PREFIX is, made in a scratch folder holding the template
    (a folder with a system.reg) and a folder of the user's with a file in it."""

    ROWS = [
        ("a folder of the user's", "projects", "no prefix tools/wine-isolated made"),
        ("the template itself", "template", "no prefix tools/wine-isolated made"),
        ("the folder holding the template", ".", "no prefix tools/wine-isolated made"),
        ("a link to a prefix it made", "link", "no prefix tools/wine-isolated made"),
        ("a file", "projects/notes.txt", "no prefix tools/wine-isolated made"),
        ("a folder inside the template", "template/inner", "inside the template"),
        ("the template, marked as made by it", "marked", "holds the template"),
    ]

    def test_a_prefix_it_did_not_make_is_refused_and_left_as_it_was(self):
        for what, prefix, said in self.ROWS:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                template = os.path.join(scratch, "template")
                os.makedirs(os.path.join(template, "drive_c"))
                open(os.path.join(template, "system.reg"), "w").write("WINE REGISTRY Version 2\n")
                os.makedirs(os.path.join(scratch, "projects"))
                open(os.path.join(scratch, "projects", "notes.txt"), "w").write("mine\n")
                os.makedirs(os.path.join(scratch, "made"))
                open(os.path.join(scratch, "made", ".made-by-wine-isolated"), "w").close()
                os.symlink("made", os.path.join(scratch, "link"))
                # A marked folder that holds the template is still not to be removed.
                os.makedirs(os.path.join(scratch, "marked"))
                open(os.path.join(scratch, "marked", ".made-by-wine-isolated"), "w").close()
                os.makedirs(os.path.join(scratch, "marked", "template"))
                open(os.path.join(scratch, "marked", "template", "system.reg"), "w").write("WINE REGISTRY Version 2\n")
                marked_template = os.path.join("marked", "template")
                before = contents(scratch)
                done = subprocess.run(
                    [os.path.join(SOURCE, "tools", "wine-isolated"),
                     marked_template if prefix == "marked" else "template", prefix, "true"],
                    cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (2, ""), done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("tools/wine-isolated: ") and said in lines[0], lines[0])
                self.assertIn(scratch, lines[0], "a relative path is named as the absolute one it means")
                self.assertEqual(contents(scratch), before, "nothing removed or changed")

    def test_a_relative_template_that_is_no_prefix_is_named_in_one_line(self):
        with tempfile.TemporaryDirectory() as scratch:
            done = subprocess.run([os.path.join(SOURCE, "tools", "wine-isolated"), "nowhere", "prefix", "true"],
                                  cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 2)
            self.assertEqual(done.stderr, f"tools/wine-isolated: {scratch}/nowhere is not a prepared Wine prefix\n")
            self.assertEqual(os.listdir(scratch), [])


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
