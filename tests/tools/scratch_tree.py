"""A scratch copy of the checkout's tracked files, and what a tree holds, for the
tests that run tools in a tree that must come out untouched."""
import os
import shutil
import stat
import subprocess


def copy_tracked(source, tree):
    """Every file git tracks in source, copied into tree with its times."""
    tracked = subprocess.run(["git", "ls-files", "-z"], cwd=source, check=True, stdout=subprocess.PIPE).stdout
    for path in filter(None, tracked.decode().split("\0")):
        if os.path.exists(os.path.join(source, path)):
            os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
            shutil.copy2(os.path.join(source, path), os.path.join(tree, path), follow_symlinks=False)


def contents(root):
    """Every path under root: a folder, a link with its target, a file with its bytes and time, anything
    else by its kind."""
    found = {}
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.join(folder, name)
            facts = os.lstat(path)
            if os.path.islink(path):
                found[os.path.relpath(path, root)] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[os.path.relpath(path, root)] = ("folder",)
            elif not stat.S_ISREG(facts.st_mode):  # a FIFO left behind would block a reading
                found[os.path.relpath(path, root)] = ("special", stat.S_IFMT(facts.st_mode))
            else:
                with open(path, "rb") as data:
                    found[os.path.relpath(path, root)] = ("file", data.read(), facts.st_mtime_ns)
    return found
