"""The checkout's working tree as a clone elsewhere, for the release checks that
rebuild it as someone checking a release would."""
import os
import subprocess


def git(source, *args, **how):
    return subprocess.run(["git", "-C", source, *args], check=True, stdout=subprocess.PIPE, text=True, **how).stdout.strip()


def clone_working_tree(source, clone):
    """A clone holding the working tree's tracked files as one commit dated like
    the last one, so that uncommitted work is rebuilt as the build saw it."""
    subprocess.run(["git", "clone", "-q", source, clone], check=True)
    date = git(source, "log", "-1", "--format=%cI")
    identity = dict(os.environ, GIT_AUTHOR_NAME="rebuild", GIT_AUTHOR_EMAIL="rebuild@localhost",
                    GIT_COMMITTER_NAME="rebuild", GIT_COMMITTER_EMAIL="rebuild@localhost", GIT_COMMITTER_DATE=date)
    work = git(source, "stash", "create", env=identity)
    if work:
        subprocess.run(["git", "-C", clone, "fetch", "-q", source, work], check=True)
    # On a branch of its own, even from a detached checkout: the release checker
    # rebuilds only commits a branch or tag holds.
    subprocess.run(["git", "-C", clone, "checkout", "-q", "-B", "working-tree", work or "HEAD"], check=True)
