"""The checkout's working tree as a clone elsewhere, for the release checks that
rebuild it as someone checking a release would."""
import os
import subprocess
import tempfile


def git(source, *args, **how):
    return subprocess.run(["git", "-C", source, *args], check=True, stdout=subprocess.PIPE, text=True, **how).stdout.strip()


def clone_working_tree(source, clone):
    """A clone holding the working tree's files, tracked and untracked alike (but
    those git ignores), as one commit dated like the last one, so that
    uncommitted work, a new file not yet added included, is rebuilt as the build
    saw it."""
    subprocess.run(["git", "clone", "-q", source, clone], check=True)
    date = git(source, "log", "-1", "--format=%cI")
    identity = dict(os.environ, GIT_AUTHOR_NAME="rebuild", GIT_AUTHOR_EMAIL="rebuild@localhost",
                    GIT_COMMITTER_NAME="rebuild", GIT_COMMITTER_EMAIL="rebuild@localhost", GIT_COMMITTER_DATE=date,
                    GIT_AUTHOR_DATE=date)
    with tempfile.TemporaryDirectory() as work:
        # An index of its own, so that the checkout's own is left as it is.
        index = dict(identity, GIT_INDEX_FILE=os.path.join(work, "index"))
        git(source, "read-tree", "HEAD", env=index)
        git(source, "add", "-A", env=index)
        tree = git(source, "write-tree", env=index)
    commit = "HEAD"
    if tree != git(source, "rev-parse", "HEAD^{tree}"):
        commit = git(source, "commit-tree", tree, "-p", "HEAD", "-m", "the working tree", env=identity)
        subprocess.run(["git", "-C", clone, "fetch", "-q", source, commit], check=True)
    # On a branch of its own, even from a detached checkout: the release checker
    # rebuilds only commits a local branch holds.
    subprocess.run(["git", "-C", clone, "checkout", "-q", "-B", "working-tree", commit], check=True)
