#!/usr/bin/env python3
"""tools/check-release on downloads it cannot check: each gets one line on
standard error naming what is wrong, nothing on standard output, no traceback,
and exit code 2, before anything is rebuilt.

    check_release_input.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE = None
BUILDINFO = ("Source: Brennik\nVersion: 2.0.0\nCommit: {commit}\nDebian: {debian}\nSigned: no\nPackages:\n"
             " cmake 3.25.1-1\n")
GOOD = {"commit": "5008826" + "0" * 33, "debian": "12 (bookworm)"}


def members(*named):
    """A zip's members: (name, bytes) pairs."""
    return list(named) or [("Brennik.exe", b"MZ" + bytes(100)), ("BrennikDocumentationV2.txt", b"Guide\r\n")]


CASES = [
    # (what, BUILDINFO text or None for none, the zip as members or as raw bytes, a word the line must hold)
    ("no BUILDINFO", None, members(), "BUILDINFO"),
    ("an empty BUILDINFO", "", members(), "empty"),
    ("a garbled BUILDINFO", b"\xff\xfe\x00garbage\x9c", members(), "not text"),
    ("a BUILDINFO of something else", "Source: Other\nCommit: x\n", members(), "Source"),
    ("an empty Debian line", BUILDINFO.format(commit=GOOD["commit"], debian=""), members(), "Debian"),
    ("an unknown Debian", BUILDINFO.format(commit=GOOD["commit"], debian="11 (bullseye)"), members(), "Debian"),
    ("a commit that is not 40 hex digits", BUILDINFO.format(commit="5008826", debian=GOOD["debian"]), members(),
     "Commit"),
    ("a file that is no zip", BUILDINFO.format(**GOOD), b"PK but not a zip at all", "no zip"),
    ("a member that would unpack to more than a release holds", BUILDINFO.format(**GOOD),
     members(("Brennik.exe", bytes(17 * 1024 * 1024))), "more than a release holds"),
    ("a member named with ../", BUILDINFO.format(**GOOD),
     members(("Brennik.exe", b"MZ"), ("../gdiplus.dll", b"MZ")), "outside its folder"),
]


class BadInput(unittest.TestCase):
    def test_each_gets_one_line_and_exit_2(self):
        for what, buildinfo, archive, word in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                if buildinfo is not None:
                    with open(os.path.join(folder, "BUILDINFO"), "wb") as out:
                        out.write(buildinfo if isinstance(buildinfo, bytes) else buildinfo.encode())
                path = os.path.join(folder, "Brennik-2.0-win32.zip")
                if isinstance(archive, bytes):
                    with open(path, "wb") as out:
                        out.write(archive)
                else:
                    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
                        for name, data in archive:
                            out.writestr(name, data)
                done = subprocess.run([os.path.join(SOURCE, "tools", "check-release"), path], capture_output=True,
                                      text=True, stdin=subprocess.DEVNULL, timeout=60)
                lines = done.stderr.splitlines()
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("tools/check-release: "), lines[0])
                self.assertIn(word, lines[0])


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
