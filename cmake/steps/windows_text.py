#!/usr/bin/env python3
"""Writes a text file with Windows line endings, CR LF on every line, whatever
endings it had: Notepad before Windows 10 version 1809 shows a file of bare
line feeds as one long line, and Help > Documentation opens the guide there.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tools"))
from lib.arguments import ArgumentParser  # noqa: E402


def main():
    parser = ArgumentParser(prog="cmake/steps/windows_text.py", description=__doc__)
    parser.add_argument("source", metavar="SOURCE", help="the text file to read")
    parser.add_argument("output", metavar="OUTPUT", help="the file to write with CR LF endings")
    arguments = parser.parse_args()
    try:
        with open(arguments.source, "rb") as source:
            text = source.read()
        with open(arguments.output, "wb") as output:
            output.write(text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    except OSError as failure:
        parser.exit(2, f"cmake/steps/windows_text.py: {failure.strerror}: {failure.filename}\n")


if __name__ == "__main__":
    main()
