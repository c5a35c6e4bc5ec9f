"""A test only root can run (mounting, another user's rights): run by anyone else,
it is skipped with one line that says so, and, when tools/test runs it, that
line is also written to the file BRENNIK_SKIPPED names, which tools/test shows
after the stage. In CI, which runs as root, it always runs."""
import os
import sys
import unittest


def needs_root(why):
    runs = os.geteuid() == 0 or bool(os.environ.get("CI"))

    def decorate(test):
        if not runs and os.environ.get("BRENNIK_SKIPPED"):
            with open(os.environ["BRENNIK_SKIPPED"], "a") as skipped:
                skipped.write(f"{test.__qualname__} ({os.path.basename(sys.argv[0])}): needs root, {why}\n")
        return unittest.skipUnless(runs, f"needs root, {why}")(test)
    return decorate
