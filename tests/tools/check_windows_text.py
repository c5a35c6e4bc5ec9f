#!/usr/bin/env python3
"""cmake/steps/windows_text.py gives the guide CR LF on every line, whatever endings
the checkout gave it: bare line feeds (Linux), CR LF (Git for Windows' default
checkout, the README's Windows build) or a mixture, never CR CR LF.

    check_windows_text.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = None
CASES = [
    # (what, the checkout's text, what the build must ship)
    ("line feeds", b"Brennik\n\nKeys:\n", b"Brennik\r\n\r\nKeys:\r\n"),
    ("CR LF, as Git for Windows checks out", b"Brennik\r\n\r\nKeys:\r\n", b"Brennik\r\n\r\nKeys:\r\n"),
    ("a mixture", b"Brennik\r\nKeys:\n", b"Brennik\r\nKeys:\r\n"),
]


class WindowsText(unittest.TestCase):
    def test_every_line_ends_in_one_cr_lf(self):
        for what, text, shipped in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                source, output = os.path.join(folder, "in.txt"), os.path.join(folder, "out.txt")
                with open(source, "wb") as out:
                    out.write(text)
                subprocess.run([sys.executable, os.path.join(SOURCE, "cmake", "steps", "windows_text.py"), source, output],
                               check=True)
                with open(output, "rb") as data:
                    self.assertEqual(data.read(), shipped)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
