#!/usr/bin/env python3
"""Rebuilds the release the way someone checking it would, and compares it with
this build's, byte for byte: tools/release in a clone at another path, at least
a minute later, with another time zone, locale and umask. Brennik.exe, its debug
information, the zip and SHA256SUMS must be the same; where they are not,
diffoscope shows where.

    check_reproducible.py SOURCE_DIR BUILD_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from working_tree import clone_working_tree


def main():
    source, build = sys.argv[1], sys.argv[2]
    # Configured anew, so that this build too is stamped with the last commit's time.
    subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "release_zip"], check=True, stdout=subprocess.DEVNULL)
    # A folder of this run's own, kept when the bytes differ, so that the rebuild can be looked at.
    place = tempfile.mkdtemp(prefix="rebuild.", dir=build)
    clone = os.path.join(place, "somewhere", "else", "brennik")
    clone_working_tree(source, clone)

    linked = os.path.getmtime(os.path.join(build, "Brennik.exe"))
    wait = linked + 61 - time.time()
    if wait > 0:
        print(f"waiting {wait:.0f} s, so that the rebuild is linked more than a minute after this build")
        time.sleep(wait)
    # The rebuild's commit is a temporary one when the checkout has changes, so it
    # is told the commit this build names.
    with open(os.path.join(build, "generated", "source-commit")) as commit:
        source_commit = commit.read().strip()
    environment = dict(os.environ, TZ="XST-13:45", LC_ALL="C", LANG="C", BRENNIK_SOURCE_COMMIT=source_commit)
    environment.pop("SOURCE_DATE_EPOCH", None)
    started = time.time()
    subprocess.run(["sh", "-c", 'umask 077 && exec tools/release'], cwd=clone, env=environment, check=True,
                   stdout=subprocess.DEVNULL)
    print(f"rebuilt in {clone} in {time.time() - started:.0f} s, TZ {environment['TZ']}, LC_ALL C, umask 077")

    rebuilt = os.path.join(clone, "build", "win32")
    (archive,) = glob.glob(os.path.join(build, "Brennik-*-win32.zip"))
    released = ("Brennik.exe", "Brennik.exe.debug", os.path.basename(archive), "SHA256SUMS")
    different = []
    for name in released:
        with open(os.path.join(build, name), "rb") as ours, open(os.path.join(rebuilt, name), "rb") as theirs:
            if ours.read() != theirs.read():
                different.append(name)
    if not different:
        shutil.rmtree(place, ignore_errors=True)
        print(f"the same bytes: {', '.join(released)}")
        return 0
    print(f"the rebuild is kept in {clone}")
    for name in different:
        print(f"{name} differs:")
        shown = subprocess.run(["diffoscope", "--max-report-size", "60000", "--max-page-size", "60000", "--text", "-",
                                os.path.join(build, name), os.path.join(rebuilt, name)],
                               stdout=subprocess.PIPE, text=True, errors="replace")
        print(shown.stdout)
    return 1


if __name__ == "__main__":
    sys.exit(main())
