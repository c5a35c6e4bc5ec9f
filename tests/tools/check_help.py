#!/usr/bin/env python3
"""Every executable in tools/, tools/bin/, cmake/steps/ and bench/ answers -h and --help
with its usage and exit 0, and refuses an unknown option or a wrong argument
with exit 2 and two lines: one naming it, beginning with the tool's name, and
"Try 'TOOL --help'"; one missing its WINEPREFIX or DISPLAY says in one line
what to set; either way it does nothing else. Each runs in a copy of the checkout's files, which must come out with
not a file added, removed or changed.

    check_help.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from scratch_tree import contents, copy_tracked

SOURCE = None
# An unknown option, after whatever a tool needs before it, for the tools that
# take positional arguments; and wrong arguments of other kinds.
UNKNOWN_OPTION = {
    "cmake/steps/delay_imports.py": ["nm", "program"],
    "tools/bin/release-zip": ["out.zip", "build"],
    "tools/check-release": ["some.zip"],
    "tools/bin/buildinfo": ["commit", "2.0.0", "BUILDINFO"],
    "tools/bin/signers": ["allows", "00" * 32],
    "cmake/steps/windows_text.py": ["source", "output"],
}
WRONG_ARGUMENTS = {
    "tools/test": [["nostage"], ["e2e", "No.Such.Test"], ["--list", "core"]],
    "tools/build": [["nosuchpart"], ["native", "win32"]],
    "tools/fresh-machine": [["sid"], ["--output", "/no/such/folder"], ["tools/check-run"]],
    "tools/check-release": [["one.zip", "two.zip"], ["--bogus"]],
    "tools/bin/buildinfo": [["commit-only"], ["a", "2.0.0", "BUILDINFO"], ["0" * 40, "two", "BUILDINFO"],
                            ["--signed", "one", "two"]],
    "tools/bin/wine-template": [["prepare"], ["check"], ["nosuchcommand"]],
    "tools/bin/debian-releases": [["--codename"]],
    "tools/bin/in-session": [["only-a-prefix"]],
    "tools/bin/wine-run": [[]],
    "tools/wine-isolated": [["only-a-template"]],
    "bench/tool-cost": [[]],
    "bench/run-to-window": [["twice"], ["3", "4"]],
    "cmake/steps/make_art.py": [["one", "two"]],
    "cmake/steps/delay_imports.py": [["nm-only"]],
    "tools/bin/release-zip": [["out.zip"]],
}


def executables(root):
    """The commands a person types, those the tools run, the build's steps and the benchmarks; a Python
    command once, by the name its link gives it."""
    found = set()
    for folder in ("tools", "tools/bin", "cmake/steps", "bench"):
        for name in os.listdir(os.path.join(root, folder)):
            path = os.path.join(root, folder, name)
            if os.path.isfile(path) and os.access(path, os.X_OK):
                found.add(os.path.join(folder, name))
    linked = {os.path.join(os.path.dirname(name), os.readlink(os.path.join(root, name)))
              for name in found if os.path.islink(os.path.join(root, name))}
    return sorted(found - linked)


class Layout(unittest.TestCase):
    def test_commands_have_their_run_bit_and_modules_none_nor_a_shebang(self):
        """tools/lib holds modules and data, sourced or imported, none of them run; a file with a shebang
        in tools/, tools/bin/, cmake/steps/ or bench/ is a command, which may be run. A Python command is a
        .py file; in tools/, tools/bin/ and bench/ the name it is called by is a link to it beside it."""
        tracked = subprocess.run(["git", "ls-files", "-z", "tools", "cmake/steps", "bench"], cwd=SOURCE, check=True,
                                 stdout=subprocess.PIPE).stdout.decode().split("\0")
        for name in filter(None, tracked):
            path = os.path.join(SOURCE, name)
            folder = os.path.dirname(name)
            with self.subTest(name):
                if os.path.islink(path):
                    target = os.readlink(path)
                    self.assertEqual(os.path.dirname(target), "", "a link names a command beside it")
                    self.assertTrue(target.endswith(".py") and os.path.isfile(path) and not os.path.islink(
                        os.path.join(SOURCE, folder, target)), "a link names a Python command beside it")
                    continue
                with open(path, "rb") as data:
                    start = data.readline()
                if folder == "tools/lib":
                    self.assertFalse(os.access(path, os.X_OK), "a module has no run bit")
                    self.assertFalse(start.startswith(b"#!"), "a module has no shebang")
                elif folder in ("tools", "tools/bin", "cmake/steps", "bench") and start.startswith(b"#!"):
                    self.assertTrue(os.access(path, os.X_OK), "a command has its run bit")
                    if b"python" in start:
                        self.assertTrue(name.endswith(".py"), "a Python command is a .py file")


class Help(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp()
        copy_tracked(SOURCE, self.tree)
        self.before = contents(self.tree)

    def tearDown(self):
        shutil.rmtree(self.tree)

    def run_tool(self, tool, *arguments):
        # No display and no Wine prefix: a tool that set out to work would have neither.
        # Python's own cache of compiled modules is not the tool's doing.
        environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WINEPREFIX")}
        environment["PYTHONDONTWRITEBYTECODE"] = "1"
        done = subprocess.run([os.path.join(self.tree, tool), *arguments], cwd=self.tree, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        after = contents(self.tree)
        changed = sorted(path for path in after.keys() | self.before.keys() if after.get(path) != self.before.get(path))
        self.assertEqual(changed, [], f"{tool} {' '.join(arguments)} changed the tree")
        return done

    def test_every_tool_answers_help_and_does_nothing_else(self):
        for tool in executables(self.tree):
            for flag in ("-h", "--help"):
                with self.subTest(tool=tool, flag=flag):
                    done = self.run_tool(tool, flag)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(done.stdout.startswith("usage:"), done.stdout[:200])
                    self.assertGreater(len(done.stdout.splitlines()), 2, "says what it does and takes")

    def test_every_tool_refuses_what_it_does_not_take(self):
        for tool in executables(self.tree):
            unknown = [*UNKNOWN_OPTION.get(tool, []), "--no-such-option"]
            for arguments in [unknown, *WRONG_ARGUMENTS.get(tool, [])]:
                with self.subTest(tool=tool, arguments=arguments):
                    done = self.run_tool(tool, *arguments)
                    self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                    lines = done.stderr.splitlines()
                    self.assertEqual(len(lines), 2, f"a refusal and where to read more: {done.stderr[:600]}")
                    self.assertEqual(lines[1], f"Try '{tool} --help'")
                    # The refusal names the wrong argument, or what is missing.
                    wrong = arguments[-1] if arguments == unknown else None
                    named = wrong in done.stderr if wrong else any(
                        word in done.stderr for word in [*arguments, "required", "needs", "no program", "at most"])
                    self.assertTrue(named, f"the refusal names what was wrong: {done.stderr[:300]}")
                    if wrong:
                        self.assertEqual(done.stderr.count(wrong), 1, f"named once: {done.stderr[:300]}")
                    self.assertTrue(lines[0].startswith(f"{tool}: "), f"the refusal begins with {tool}: {lines[0]}")

    def test_a_missing_or_wrong_input_is_one_line_and_exit_2(self):
        for tool, arguments, words in (
                ("cmake/steps/windows_text.py", ["no-such-guide.txt", "out.txt"], "no-such-guide.txt"),
                ("tools/bin/release-zip", ["out.zip", "no-such-build"], "no such file: no-such-build/"),
                ("tools/bin/in-session", ["/no/such/prefix", "true"], "no Wine session has the prefix"),
                ("tools/screenshot", ["--output", "no-such-folder/brennik.png"], "its folder does not exist"),
                ("tools/screenshot", ["--check", "--output", "no-such.png"], "no picture there to check"),
                ("tools/screenshot", ["--exe", "README.md", "--probe", "README.md", "--output", "x.png"],
                 "is not a Windows program")):
            with self.subTest(tool=tool, arguments=arguments):
                done = self.run_tool(tool, *arguments)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith(f"{tool}") and words in lines[0], lines[0])

    def test_a_tool_missing_its_environment_says_in_one_line_what_to_set(self):
        for tool, arguments, variable in (("tools/bin/wine-run", ["program.exe"], "WINEPREFIX"),
                                          ("tools/check-run", [], "DISPLAY"), ("tools/run", [], "DISPLAY"),
                                          ("tools/fresh-machine", ["--display"], "DISPLAY")):
            with self.subTest(tool=tool):
                done = self.run_tool(tool, *arguments)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith(f"{tool}:") and variable in lines[0], lines[0])


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
