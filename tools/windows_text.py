#!/usr/bin/env python3
"""Writes a text file with Windows line endings, CR LF on every line, whatever
endings it had: Notepad before Windows 10 version 1809 shows a file of bare
line feeds as one long line, and Help > Documentation opens the guide there.
"""
from arguments import ArgumentParser


def main():
    parser = ArgumentParser(prog="tools/windows_text.py", description=__doc__)
    parser.add_argument("source", metavar="SOURCE", help="the text file to read")
    parser.add_argument("output", metavar="OUTPUT", help="the file to write with CR LF endings")
    arguments = parser.parse_args()
    try:
        with open(arguments.source, "rb") as source:
            text = source.read()
        with open(arguments.output, "wb") as output:
            output.write(text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    except OSError as failure:
        parser.exit(2, f"tools/windows_text.py: {failure.strerror}: {failure.filename}\n")


if __name__ == "__main__":
    main()
