#!/usr/bin/env python3
"""Packs the release zip and its SHA256SUMS from the given files, the same bytes
on every machine: entries in the order given, each dated at the release's time
(SOURCE_DATE_EPOCH, in UTC) with fixed permissions, whatever the files' own
times, the time zone or the umask. SHA256SUMS, beside the zip, lists the zip
and the files given with --listed (BUILDINFO, the detached signature).
"""
import argparse
import hashlib
import os
import time
import zipfile
from arguments import ArgumentParser


def main():
    parser = ArgumentParser(prog="tools/release_zip.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archive", metavar="ZIP", help="the zip to write; SHA256SUMS is written beside it")
    parser.add_argument("epoch", metavar="EPOCH", type=int, help="the release's time, in seconds since 1970")
    parser.add_argument("files", metavar="FILE", nargs="+", help="the files to pack, in this order")
    parser.add_argument("--listed", metavar="FILE", action="append", default=[],
                        help="a file beside the zip that SHA256SUMS lists too")
    arguments = parser.parse_args()
    archive, epoch, files = arguments.archive, arguments.epoch, arguments.files
    missing = [path for path in files + arguments.listed if not os.path.isfile(path)]
    if missing:
        parser.exit(2, f"tools/release_zip.py: no such file: {missing[0]}\n")
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip cannot date anything before 1980
    with zipfile.ZipFile(archive + ".new", "w") as release:
        for path in files:
            entry = zipfile.ZipInfo(os.path.basename(path), date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3
            mode = 0o755 if path.endswith(".exe") else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            with open(path, "rb") as data:
                release.writestr(entry, data.read(), compresslevel=9)
    os.replace(archive + ".new", archive)
    with open(os.path.join(os.path.dirname(archive), "SHA256SUMS"), "w", newline="\n") as sums:
        for path in [archive, *arguments.listed]:
            with open(path, "rb") as data:
                sums.write(f"{hashlib.sha256(data.read()).hexdigest()}  {os.path.basename(path)}\n")


if __name__ == "__main__":
    main()
