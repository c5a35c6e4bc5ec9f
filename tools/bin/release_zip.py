#!/usr/bin/python3
"""Packs the release zip and its SHA256SUMS from a Windows build folder, the same
bytes on every machine (tools/lib/release_zip.py says how).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from lib.arguments import ArgumentParser  # noqa: E402
from lib.release_zip import RELEASE_TIME, pack  # noqa: E402


def main():
    parser = ArgumentParser(prog="tools/bin/release-zip", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archive", metavar="ZIP", help="the zip to write; SHA256SUMS is written beside it")
    parser.add_argument("build", metavar="BUILD", help="the Windows build folder the files come from")
    parser.add_argument("--program", metavar="EXE", help="the Brennik.exe to pack in place of the build's own")
    parser.add_argument("--listed", metavar="FILE", action="append", default=[],
                        help="a file beside the zip that SHA256SUMS lists too")
    arguments = parser.parse_args()
    try:
        pack(arguments.archive, arguments.build, arguments.program, arguments.listed)
    except FileNotFoundError as missing:
        parser.exit(2, f"tools/bin/release-zip: no such file: {missing}\n")
    except ValueError:
        parser.exit(2, f"tools/bin/release-zip: {os.path.join(arguments.build, RELEASE_TIME)} holds no time\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
