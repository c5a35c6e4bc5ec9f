#!/usr/bin/env python3
"""tools/check-release on downloads it cannot check: each gets one line on
standard error naming what is wrong, nothing on standard output, no traceback,
and exit code 2, before anything is rebuilt. It runs in a clone of the working
tree, from the download's own folder, as someone checking a download would; no
byte of the download's control characters may reach its output.

    check_release_input.py SOURCE_DIR
"""
import hashlib
import os
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "release"))
from processes import send_signal, still_running  # noqa: E402
from working_tree import clone_working_tree  # noqa: E402

SOURCE = None
CLONE = None
ZIP = "Brennik-2.0-win32.zip"
BUILDINFO = ("Source: Brennik\nVersion: 2.0.0\nCommit: {commit}\nDebian: {debian}\nSigned: no\nPackages:\n"
             " cmake 3.25.1-1\n")
GOOD = {"debian": "12 (bookworm)"}  # and the clone's own commit, filled in once it is made
IDENTITY = {"GIT_AUTHOR_NAME": "x", "GIT_AUTHOR_EMAIL": "x@x", "GIT_COMMITTER_NAME": "x", "GIT_COMMITTER_EMAIL": "x@x"}
MARKERS = None  # where a fork's tools would leave their marker
ESCAPE = "\x1b[2J\x1b[H"


def members(*named):
    """A zip's members: (name, bytes) pairs."""
    return list(named) or [("Brennik.exe", b"MZ" + bytes(100)), ("BrennikDocumentationV2.txt", b"Guide\r\n")]


def zipped(entries, compression=zipfile.ZIP_DEFLATED):
    """A zip's bytes; each entry is (name, bytes)."""
    path = os.path.join(tempfile.mkdtemp(), "z.zip")
    with zipfile.ZipFile(path, "w", compression) as out:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = compression
            out.writestr(info, data)
    with open(path, "rb") as data:
        return data.read()


def flagged_encrypted(data):
    """A zip whose members say they are encrypted, in the local and the central headers."""
    data = bytearray(data)
    for signature, at in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        found = data.find(signature)
        while found >= 0:
            data[found + at] |= 0x01
            found = data.find(signature, found + 1)
    return bytes(data)


def corrupt_middle(data):
    """A zip whose first member's packed bytes are garbled."""
    name_length, extra_length = struct.unpack_from("<HH", data, 26)
    at = 30 + name_length + extra_length + 8
    return data[:at] + bytes(byte ^ 0x5a for byte in data[at:at + 16]) + data[at + 16:]


def few_directories_exe():
    """A PE header whose optional header lists two data directories, not sixteen."""
    optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10b, 2, 30, 0, 0, 0, 0x1000, 0x1000, 0x2000,
                           0x400000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x2000, 0x200, 0, 2, 0, 0x100000, 0x1000,
                           0x100000, 0x1000, 0, 2) + bytes(16)
    header = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14c, 0, 0, 0, 0, len(optional), 0x102) + optional
    dos = b"MZ" + bytes(58) + struct.pack("<I", 64)
    return (dos + header).ljust(0x200, b"\0")


def sum_of(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def sums_of(folder, *names):
    return "".join(f"{sum_of(os.path.join(folder, name))}  {name}\n" for name in names)


# Each case writes a download into its folder: a BUILDINFO (None: none; bytes or text), the zip (members,
# raw bytes, or None to leave it to more), and more, a function of the folder that adds or changes files.
def buildinfo(**changes):
    return BUILDINFO.format(**dict(GOOD, **changes))


def fifo(name):
    def make(folder):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            os.remove(path)
        os.mkfifo(path)
    return make


def sums(text):
    def write(folder):
        with open(os.path.join(folder, "SHA256SUMS"), "w", newline="") as out:
            out.write(text(folder) if callable(text) else text)
    return write


def linked(target, name):
    return lambda folder: os.symlink(target, os.path.join(folder, name))


def listed_link(folder):
    """SHA256SUMS listing, with its right sum, a link to a file outside the download."""
    os.symlink("/etc/hostname", os.path.join(folder, "notes.txt"))
    sums(lambda f: sums_of(f, ZIP, "BUILDINFO", "notes.txt"))(folder)


def sparse_zip(folder):
    with open(os.path.join(folder, ZIP), "wb") as out:
        out.truncate(1 << 30)


def sparse_file(path, size):
    """A file of size zero bytes that takes no disk."""
    with open(path, "wb") as out:
        out.truncate(size)


def large_files_listed(folder):
    """SHA256SUMS listing three files of 15 MiB each beside the zip: each within a release's bound,
    together beyond what a release's files hold."""
    for number in range(3):
        sparse_file(os.path.join(folder, f"part{number}.bin"), 15 * 1024 * 1024)
    sums(lambda f: sums_of(f, ZIP, "BUILDINFO") + "".join(f"{'0' * 64}  part{number}.bin\n" for number in range(3)))(
        folder)


def one_file_under_many_names(folder):
    """SHA256SUMS listing 150 hard links to one file of 16 MiB, each with a wrong sum: the sender's disk
    holds 16 MiB, and a check that kept each name's bytes would hold 2.4 GB."""
    sparse_file(os.path.join(folder, "big.bin"), 16 * 1024 * 1024)
    for number in range(150):
        os.link(os.path.join(folder, "big.bin"), os.path.join(folder, f"link{number}.bin"))
    sums(lambda f: sums_of(f, ZIP, "BUILDINFO") + "".join(f"{'0' * 64}  link{number}.bin\n"
                                                        for number in range(150)))(folder)


def folder_as_zip(folder):
    os.remove(os.path.join(folder, ZIP))
    os.mkdir(os.path.join(folder, ZIP))


def no_zip(folder):
    os.remove(os.path.join(folder, ZIP))


def dangling_commit(folder):
    """BUILDINFO naming a commit the clone holds on no branch or tag."""
    tree = subprocess.run(["git", "-C", CLONE, "rev-parse", "HEAD^{tree}"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()
    commit = subprocess.run(["git", "-C", CLONE, "commit-tree", tree, "-m", "a commit no branch holds"],
                            stdout=subprocess.PIPE, text=True, check=True, env=dict(os.environ, **IDENTITY)).stdout.strip()
    with open(os.path.join(folder, "BUILDINFO"), "w") as out:
        out.write(buildinfo(commit=commit))


def fork_commit(name, ref):
    """A commit whose own tools/setup and tools/release would leave a marker, held only by ref (a
    remote-tracking branch or a tag, as a fetch from someone's fork brings them): none of it may run."""
    marker = os.path.join(MARKERS, name)
    tree = subprocess.run(["git", "-C", CLONE, "rev-parse", "HEAD^{tree}"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()
    script = subprocess.run(["git", "-C", CLONE, "hash-object", "-w", "--stdin"], input=f"#!/bin/sh\ntouch {marker}\n",
                            stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    index = dict(os.environ, GIT_INDEX_FILE=os.path.join(MARKERS, f"{name}.index"), **IDENTITY)
    subprocess.run(["git", "-C", CLONE, "read-tree", tree], env=index, check=True)
    for tool in ("tools/setup", "tools/release"):
        subprocess.run(["git", "-C", CLONE, "update-index", "--cacheinfo", f"100755,{script},{tool}"], env=index,
                       check=True)
    forked = subprocess.run(["git", "-C", CLONE, "write-tree"], env=index, stdout=subprocess.PIPE, text=True,
                            check=True).stdout.strip()
    commit = subprocess.run(["git", "-C", CLONE, "commit-tree", forked, "-p", "HEAD", "-m", f"the fork's {name}"],
                            env=index, stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    subprocess.run(["git", "-C", CLONE, "update-ref", ref, commit], check=True)
    return commit, marker


def utf8_name_not_utf8(data):
    return data.replace("é".encode(), b"\xff\xfe")


def cases():
    return [
        # (what, BUILDINFO, the zip, more, a word the line must hold)
        ("no BUILDINFO", None, members(), None, "BUILDINFO"),
        ("an empty BUILDINFO", "", members(), None, "empty"),
        ("a garbled BUILDINFO", b"\xff\xfe\x00garbage\x9c", members(), None, "not text"),
        ("a BUILDINFO of something else", "Source: Other\nCommit: x\n", members(), None, "Source"),
        ("an empty Debian line", buildinfo(debian=""), members(), None, "Debian"),
        ("an unknown Debian", buildinfo(debian="11 (bullseye)"), members(), None, "Debian"),
        ("a commit that is not 40 hex digits", buildinfo(commit="5008826"), members(), None, "Commit"),
        ("a field named twice", buildinfo() + "Signed: yes\n", members(), None, "Signed twice"),
        ("an unknown field", buildinfo().replace("Packages:", "Signer: someone\nPackages:"), members(), None,
         "no field"),
        ("a form feed in BUILDINFO", buildinfo().replace("cmake 3.25.1-1", "cmake 3.25.1-1\f"), members(), None,
         "\\x0c"),
        ("a vertical tab in BUILDINFO", buildinfo().replace("Signed: no", "Signed: no\v"), members(), None, "\\x0b"),
        ("a BUILDINFO that is a FIFO", buildinfo(), members(), fifo("BUILDINFO"), "not a regular file"),
        ("a commit on no branch or tag", buildinfo(), members(), dangling_commit, "no branch or tag"),
        ("a SHA256SUMS that is a FIFO", buildinfo(), members(), fifo("SHA256SUMS"), "not a regular file"),
        ("a SHA256SUMS linked to the user list", buildinfo(), members(), linked("/etc/passwd", "SHA256SUMS"),
         "symbolic link"),
        ("a listed file linked outside the folder", buildinfo(), members(), listed_link, "symbolic link"),
        ("an empty SHA256SUMS", buildinfo(), members(), sums(""), "empty"),
        ("a SHA256SUMS with carriage returns alone", buildinfo(), members(),
         sums(lambda f: sums_of(f, ZIP, "BUILDINFO").replace("\n", "\r")), "\\x0d"),
        ("a vertical tab in SHA256SUMS", buildinfo(), members(),
         sums(lambda f: sums_of(f, ZIP, "BUILDINFO").replace("  ", "\v ", 1)), "\\x0b"),
        ("an escape in a name SHA256SUMS lists", buildinfo(), members(),
         sums(lambda f: sums_of(f, ZIP) + "0" * 64 + "  " + ESCAPE + "\n"), "\\x1b"),
        ("a file that is no zip", buildinfo(), b"PK but not a zip at all", None, "no zip"),
        # tools/check-release README.md: what is wrong is the zip, not a BUILDINFO beside it.
        ("a text given as the zip, nothing beside it", None, b"# Brennik\n", None, "no zip"),
        ("files beside it larger together than a release's", buildinfo(), members(), large_files_listed,
         "together are larger than a release's"),
        ("a zip larger than a release could be", buildinfo(), None, sparse_zip, "larger than"),
        ("no zip at all", buildinfo(), members(), no_zip, "no such file"),
        ("a folder given as the zip", buildinfo(), members(), folder_as_zip, "is a folder"),
        ("a member that would unpack to more than a release holds", buildinfo(),
         members(("Brennik.exe", bytes(17 * 1024 * 1024))), None, "more than a release holds"),
        ("a member named with ../", buildinfo(), members(("Brennik.exe", b"MZ"), ("../gdiplus.dll", b"MZ")), None,
         "outside its folder"),
        ("a member named with an escape", buildinfo(), members(("Brennik.exe", b"MZ"), ("/" + ESCAPE + "x", b"MZ")),
         None, "\\x1b"),
        ("an encrypted member", buildinfo(), flagged_encrypted(zipped(members())), None, "Brennik.exe"),
        ("a member flagged UTF-8 that is not", buildinfo(), utf8_name_not_utf8(zipped([("é.exe", b"MZ")])), None,
         "UTF-8"),
        ("a corrupt LZMA member", buildinfo(), corrupt_middle(zipped([("Brennik.exe", bytes(4096))], zipfile.ZIP_LZMA)),
         None, "cannot unpack"),
        ("an exe with two data directories", buildinfo(), zipped([("Brennik.exe", few_directories_exe())]), None,
         "data directories"),
    ]


def write_download(folder, info, archive, more):
    if info is not None:
        with open(os.path.join(folder, "BUILDINFO"), "wb") as out:
            out.write(info if isinstance(info, bytes) else info.encode())
    if archive is not None:
        with open(os.path.join(folder, ZIP), "wb") as out:
            out.write(archive if isinstance(archive, bytes) else zipped(archive))
    if more:
        more(folder)


def check_release(folder, *options, memory=None):
    """The check's result and all it said; with memory, it may take no more than that many bytes."""
    limited = memory and (lambda: resource.setrlimit(resource.RLIMIT_AS, (memory, memory)))
    done = subprocess.run([os.path.join(CLONE, "tools", "check-release"), *options, ZIP], cwd=folder,
                          capture_output=True, stdin=subprocess.DEVNULL, timeout=60, preexec_fn=limited or None)
    return done, (done.stdout + done.stderr).decode("utf-8", "replace")


def forked(name, ref):
    """A download naming a fork's commit that ref holds, and the marker its tools would leave."""
    commit, marker = fork_commit(name, ref)
    return (lambda folder: write_download(folder, buildinfo(commit=commit), members(), None)), marker


def sums_in(form):
    """A download whose SHA256SUMS is in one of the forms sha256sum -c reads."""
    def write(folder):
        write_download(folder, buildinfo(), members(), None)
        lines = sums_of(folder, ZIP, "BUILDINFO").splitlines()
        sums(lambda _: "".join(form(*line.split("  ")) + "\n" for line in lines))(folder)
    return write


def buildinfo_elsewhere(folder):
    """SHA256SUMS beside the zip and its BUILDINFO, with --buildinfo naming another one."""
    write_download(folder, buildinfo(), members(), None)
    sums(lambda f: sums_of(f, ZIP, "BUILDINFO"))(folder)
    with open(os.path.join(os.path.dirname(folder), "BUILDINFO"), "w") as out:
        out.write(buildinfo().replace("cmake 3.25.1-1", "cmake 3.25.1-2"))


class BadInput(unittest.TestCase):
    def test_each_gets_one_line_and_exit_2(self):
        for what, info, archive, more, word in cases():
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                write_download(folder, info, archive, more)
                done, said = check_release(folder)
                self.assert_one_line(done, said, word)

    def assert_one_line(self, done, said, word):
        lines = done.stderr.decode("utf-8", "replace").splitlines()
        self.assertEqual(done.returncode, 2, said)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(len(lines), 1, said)
        self.assertTrue(lines[0].startswith("tools/check-release: "), lines[0])
        self.assertIn(word, lines[0])
        self.assertNotIn(b"\x1b", done.stderr)

    def test_only_this_repository_own_history_is_rebuilt(self):
        """A commit only a fetch from elsewhere brought, or one beside the ref named, is refused
        before any of its code runs; named with --ref, the one on it is taken (and the check goes on
        to the zip, whose program is no Windows program, so nothing is rebuilt)."""
        base = GOOD["commit"]
        remote, remote_marker = forked("remote", "refs/remotes/fork/evil")
        tag, tag_marker = forked("tag", "refs/tags/v9.9")
        beside, beside_marker = forked("beside", "refs/remotes/fork/beside")
        refused = [("a fork's remote-tracking branch", remote, [], "fork/evil", remote_marker),
                   ("a fork's tag", tag, [], "v9.9", tag_marker),
                   ("a commit beside the ref named", beside, ["--ref", base], "is not on", beside_marker),
                   ("a --ref that names nothing", remote, ["--ref", "no-such-branch"], "names no branch", remote_marker),
                   ("a --ref that is an option", remote, ["--ref=--output=x"], "names no branch", remote_marker)]
        for what, download, options, word, marker in refused:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                download(folder)
                done, said = check_release(folder, *options)
                self.assert_one_line(done, said, word)
                self.assertFalse(os.path.exists(marker), "the fork's own tools ran")
        for what, download, ref in (("the fork's branch named with --ref", remote, "fork/evil"),
                                    ("a commit below the ref named", lambda folder: write_download(
                                        folder, buildinfo(commit=base), members(), None), "fork/evil")):
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                download(folder)
                done, said = check_release(folder, "--ref", ref)
                self.assertEqual(done.returncode, 1, said)
                self.assertIn("Brennik.exe is not a Windows program", said)
        self.assertFalse(os.path.exists(remote_marker), "the fork's own tools ran")

    def test_one_file_linked_under_many_names_is_read_once(self):
        """Within 512 MiB, the check reads the one file once and says which sums are wrong."""
        with tempfile.TemporaryDirectory() as folder:
            write_download(folder, buildinfo(), members(), one_file_under_many_names)
            done, said = check_release(folder, memory=512 * 1024 * 1024)
            self.assertEqual(done.returncode, 1, said)
            self.assertIn("its files do not match SHA256SUMS", said)
            self.assertEqual(said.count("is not the one SHA256SUMS lists"), 150, said[:400])

    def test_sums_as_sha256sum_reads_them(self):
        """The ./NAME and the BSD forms are taken (the check goes on to the zip), and a BUILDINFO
        given elsewhere must be the one the sums list."""
        for what, form in (("./NAME", lambda digest, name: f"{digest}  ./{name}"),
                           ("the BSD form", lambda digest, name: f"SHA256 ({name}) = {digest}")):
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                sums_in(form)(folder)
                done, said = check_release(folder)
                self.assertEqual(done.returncode, 1, said)
                self.assertIn("Brennik.exe is not a Windows program", said)
        with tempfile.TemporaryDirectory() as place:
            folder = os.path.join(place, "download")
            os.mkdir(folder)
            buildinfo_elsewhere(folder)
            done, said = check_release(folder, "--buildinfo", os.path.join(place, "BUILDINFO"))
            self.assert_one_line(done, said, "is not the one the SHA256SUMS")


# The check's own bounds, shown on the check itself with a bound of 2 s: a reading that runs away
# stops with Overrun, memory beyond the bound is refused, and a process it starts has neither bound.
BOUNDS_SHOWN = """
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("check_release", sys.argv[1])
module = importlib.util.module_from_spec(importlib.util.spec_from_loader("check_release", loader))
loader.exec_module(module)
module.OWN_TIME = 2
module.bound_own_work()
child = module.bounded(["sh", "-c", "ulimit -t; ulimit -v"], 60, stdout=module.subprocess.PIPE)
print("child:", " ".join(child.stdout.decode().split()))
try:
    bytearray(module.OWN_MEMORY)
except MemoryError:
    print("memory: refused")
try:
    while True:
        pass
except module.Overrun:
    print("time: overrun")
"""


class OwnBounds(unittest.TestCase):
    def test_its_own_reading_is_bounded_and_what_it_starts_is_not(self):
        # The check's own interpreter, Debian's, which has its modules.
        done = subprocess.run(["/usr/bin/python3", "-c", BOUNDS_SHOWN, os.path.join(CLONE, "tools", "check-release")],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.stdout.splitlines(), ["child: unlimited unlimited", "memory: refused", "time: overrun"],
                         done.stderr)


class Stopped(unittest.TestCase):
    def test_a_signal_ends_what_it_started_asking_first(self):
        """TERM, HUP or INT, to the check alone or to its whole group as timeout and a terminal send
        them, once or three times, while git (which it starts in a session of git's own) runs: the
        check exits 128 + the signal with no traceback, and git, here a stand-in that would sleep for
        ten minutes, is asked to end (TERM) before it is made to, so that it can clean up."""
        for name, to_group, times in (("TERM", True, 1), ("HUP", True, 1), ("INT", True, 1), ("TERM", False, 1),
                                      ("HUP", True, 3), ("INT", False, 3)):
            what = f"{name} {times} time{'s' if times > 1 else ''} to {'the group' if to_group else 'the check'}"
            with self.subTest(what), tempfile.TemporaryDirectory() as place:
                number = getattr(signal, f"SIG{name}")
                check, git, asked = self.started_with_a_slow_git(place)
                try:
                    send_signal(check.pid, number, times, to_group)
                    _, errors = check.communicate(timeout=90)
                    self.assertEqual(check.returncode, 128 + number, errors)
                    self.assertNotIn(b"Traceback", errors)
                    self.assertFalse(still_running(git), "git, which the check started, is still running")
                    self.assertTrue(os.path.exists(asked), "git was killed without being asked to end")
                finally:
                    check.kill()
                    check.wait()

    def started_with_a_slow_git(self, place):
        """The check, in a process group of its own, once it runs a stand-in git: (the check, git's pid,
        the file git writes when asked to end)."""
        folder, stand_ins = os.path.join(place, "download"), os.path.join(place, "bin")
        os.mkdir(folder)
        os.mkdir(stand_ins)
        started, asked = os.path.join(place, "git.pid"), os.path.join(place, "git.asked")
        with open(os.path.join(stand_ins, "git"), "w") as git:
            git.write(f"#!/bin/sh\ntrap 'echo asked > {asked}; exit 143' TERM\necho $$ > {started}\n"
                      f"sleep 600 &\nwait\n")
        os.chmod(os.path.join(stand_ins, "git"), 0o755)
        write_download(folder, buildinfo(), members(), None)
        check = subprocess.Popen([os.path.join(CLONE, "tools", "check-release"), ZIP], cwd=folder,
                                 env=dict(os.environ, PATH=f"{stand_ins}:{os.environ['PATH']}"),
                                 start_new_session=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        for _ in range(600):
            if os.path.exists(started) and os.path.getsize(started):
                break
            self.assertIsNone(check.poll(), "the check ended before it ran git")
            time.sleep(0.1)
        time.sleep(0.2)  # the stand-in's trap is set before it writes its pid; give it its wait
        with open(started) as pid:
            return check, int(pid.read()), asked

    def test_a_signal_during_the_clean_up_waits_for_it(self):
        """A TERM to the whole group as the check's folder is being removed (here sent by the removal
        itself, before it starts): the folder is removed whole, then the check stops with 143."""
        with tempfile.TemporaryDirectory() as place:
            done = subprocess.run(["/usr/bin/python3", "-c", CLEAN_UP_SIGNALLED,
                                   os.path.join(CLONE, "tools", "check-release")], capture_output=True, text=True,
                                  timeout=60, start_new_session=True, env=dict(os.environ, TMPDIR=place))
            self.assertEqual(done.returncode, 128 + signal.SIGTERM, done.stderr)
            self.assertEqual(os.listdir(place), [], "the clean-up was cut short")
            self.assertIn("removed", done.stdout)


# A workspace of the check's, with files in it, whose removal starts with a TERM to the whole group.
CLEAN_UP_SIGNALLED = """
import importlib.machinery, importlib.util, os, signal, sys
loader = importlib.machinery.SourceFileLoader("check_release", sys.argv[1])
module = importlib.util.module_from_spec(importlib.util.spec_from_loader("check_release", loader))
loader.exec_module(module)
module.stop_on_signals()
removal = module.shutil.rmtree
def signalled_removal(folder, **options):
    os.killpg(0, signal.SIGTERM)
    removal(folder, **options)
    print("removed", flush=True)
module.shutil.rmtree = signalled_removal
with module.workspace() as work:
    for number in range(200):
        open(os.path.join(work, str(number)), "w").close()
"""


class HowItIsRun(unittest.TestCase):
    def test_through_a_link_and_before_setup_it_says_one_line(self):
        """Through a link in another folder it finds its modules; under a Python that lacks them (-S
        leaves out Debian's packages, as a Python without them would) --help works and a check is one
        line naming the package, exit 2."""
        with tempfile.TemporaryDirectory() as place:
            link = os.path.join(place, "check-release")
            os.symlink(os.path.join(CLONE, "tools", "check-release"), link)
            for what, command, word in (
                    ("through a link", [link, "no-such.zip"], "no such file"),
                    ("without asn1crypto", ["/usr/bin/python3", "-S", link, "no-such.zip"], "python3-asn1crypto")):
                with self.subTest(what):
                    done = subprocess.run(command, cwd=place, capture_output=True, timeout=60)
                    lines = done.stderr.decode().splitlines()
                    self.assertEqual((done.returncode, len(lines)), (2, 1), done.stderr)
                    self.assertIn(word, lines[0])
            done = subprocess.run(["/usr/bin/python3", "-S", link, "--help"], capture_output=True, text=True,
                                  timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("usage: tools/check-release", done.stdout)

    def test_the_published_list_in_either_form_or_refused_in_one_line(self):
        """tools/lib/published-releases in sha256sum's --tag form, after a byte-order mark, is read (the
        check goes on to the zip); a line that is no sum is refused in one line, exit 2."""
        listed = os.path.join(CLONE, "tools", "lib", "published-releases")
        with open(listed, "rb") as original:
            kept = original.read()
        try:
            for what, content, code, word in (
                    ("--tag form after a byte-order mark",
                     b"\xef\xbb\xbf# published\nSHA256 (Brennik-2.0-win32.zip) = " + b"ab" * 32 + b"  # 2.0.0\n", 1,
                     "Brennik.exe is not a Windows program"),
                    ("a line that is no sum", kept + b"4f2a...e1  Brennik-2.0-win32.zip\n", 2, "is no SHA-256 sum")):
                with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                    with open(listed, "wb") as out:
                        out.write(content)
                    write_download(folder, buildinfo(), members(), None)
                    done, said = check_release(folder)
                    self.assertEqual(done.returncode, code, said)
                    self.assertIn(word, said)
        finally:
            with open(listed, "wb") as out:
                out.write(kept)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    with tempfile.TemporaryDirectory() as work:
        CLONE = os.path.join(work, "brennik")
        MARKERS = os.path.join(work, "markers")
        os.mkdir(MARKERS)
        clone_working_tree(SOURCE, CLONE)
        GOOD["commit"] = subprocess.run(["git", "-C", CLONE, "rev-parse", "HEAD"], stdout=subprocess.PIPE,
                                        text=True, check=True).stdout.strip()
        result = unittest.main(verbosity=2, exit=False).result
    sys.exit(not result.wasSuccessful())
