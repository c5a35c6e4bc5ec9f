"""A test only root can run (mounting, another user's rights): run by anyone else,
it is skipped with one line that says so; in CI, which runs as root, it always runs."""
import os
import unittest


def needs_root(why):
    return unittest.skipUnless(os.geteuid() == 0 or os.environ.get("CI"), f"needs root, {why}")
