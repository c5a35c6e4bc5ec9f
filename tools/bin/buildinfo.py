#!/usr/bin/python3
"""Writes BUILDINFO, the record of what a release was built from and with
(tools/lib/buildinfo.py says what it holds), or records in one written before
that the release is signed.

    tools/bin/buildinfo COMMIT VERSION BUILDINFO
    tools/bin/buildinfo --signed BUILDINFO
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from lib.arguments import ArgumentParser  # noqa: E402
from lib.buildinfo import Malformed, read, write  # noqa: E402


def main():
    parser = ArgumentParser(prog="tools/bin/buildinfo", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("given", metavar="COMMIT VERSION BUILDINFO", nargs="+",
                        help="the commit the release is built from, Brennik's version (say 2.0.0) and the file to "
                             "write; with --signed, BUILDINFO alone")
    parser.add_argument("--signed", action="store_true",
                        help="the release is signed: record osslsigncode too in the BUILDINFO written before")
    arguments = parser.parse_args()
    if arguments.signed:
        if len(arguments.given) != 1:
            parser.error("--signed takes the BUILDINFO alone")
        try:
            recorded, _ = read(arguments.given[0])
        except (OSError, Malformed) as failure:
            parser.exit(2, f"tools/bin/buildinfo: cannot read {arguments.given[0]}: {failure}\n")
        write(arguments.given[0], recorded["Commit"], recorded["Version"], True)
        return 0
    if len(arguments.given) != 3:
        parser.error("needs COMMIT, VERSION and BUILDINFO")
    commit, version, output = arguments.given
    if not re.fullmatch(r"[0-9a-f]{7,40}(-modified)?", commit):
        parser.error(f"COMMIT is no commit id: {commit!r}")
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
        parser.error(f"VERSION is no version: {version!r}")
    write(output, commit, version, False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
