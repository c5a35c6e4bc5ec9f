#!/usr/bin/python3
"""Checks a downloaded release against a rebuild: whether the zip, its
signature and every file beside it are what the commit it names gives.

In steps (docs/release.md says each in full):
  1. read the download: the zip, SHA256SUMS when beside it (every sum must
     match) and BUILDINFO (the one beside the zip, or --buildinfo), each
     file once, within one bound;
  2. SHA256SUMS must list the zip, BUILDINFO and the signature;
  3. the commit must be on a local branch of this repository (or on --ref:
     a remote-tracking branch or a tag counts only when named);
  4. the zipped Brennik.exe must name BUILDINFO's commit and version, and be
     signed exactly when BUILDINFO says so;
  5. a signature is judged as Windows judges it (tools/lib/authenticode.py),
     its signer one tools/lib/release-signers lists or --signer names, every
     certificate valid now or when a time-stamp verified whole says
     (tools/lib/timestamp.py); nothing is fetched from the network;
  6. the commit is rebuilt with its own tools/release in a clean clone (in a
     fresh root of the recorded Debian release if this machine runs another);
  7. the download's zip must be the rebuild's, name and bytes (for a signed
     one, the zip packed around the rebuilt exe with the download's signature
     attached again);
  8. the verdict names only what was verified: the commit, the listed signer,
     and whether the zip is one tools/lib/published-releases records.

Every text the download holds is shown with its control characters and
bidirectional marks escaped. The check's own work is bounded in processor
time and memory, and every process it runs in time.

Exit codes:
  0  the download is the release (one line)
  1  it is not (the lines say what differs)
  2  it cannot be checked (one line says why)
"""
import argparse
import codecs
import contextlib
import datetime
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

# Its own folder, wherever a link to it lies (~/bin, say).
HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
from lib.arguments import ArgumentParser  # noqa: E402
from lib import signers  # noqa: E402
# Debian's packages of the modules the judgement needs; tools/setup installs them.
PACKAGES = {"asn1crypto": "python3-asn1crypto", "cryptography": "python3-cryptography"}
try:
    from lib.authenticode import Malformed, Refused, UnlistedSigner, check_valid_at, judge, pem, program_digest
    from lib.buildinfo import codenames, debian_release, read as read_buildinfo
    from lib import timestamp
    from lib.download import (PROGRAM, SIGNATURE, SIGNATURE_LIMIT, SUM_LINE, TAGGED_SUM_LINE, Download, NotTheRelease,
                              Program, Uncheckable, open_release, read_member, recorded_build, shown, text_lines)
    MISSING = None
except ImportError as failure:
    MISSING = (failure.name or "").split(".")[0]

ROOT = os.path.dirname(HERE)
# The rebuild sees only these of the checker's environment: nothing else may shape its bytes.
KEPT_ENVIRONMENT = ("PATH", "HOME", "USER", "LOGNAME", "LANG")
NAME = "tools/check-release"
COMMANDS = os.path.join(ROOT, "tools", "bin")
REBUILD, OFFLINE = os.path.join(COMMANDS, "rebuild-release"), os.path.join(COMMANDS, "offline")
PUBLISHED = os.path.join(ROOT, "tools", "lib", "published-releases")
# The authorities this system trusts, for a time-stamp; never the download's own certificates.
SYSTEM_AUTHORITIES = "/etc/ssl/certs/ca-certificates.crt"
# Bounds on what the check runs: git answers at once, osslsigncode in seconds, and a
# rebuild in a fresh root (installing a toolchain first) in well under an hour.
GIT_LIMIT, OSSLSIGNCODE_LIMIT, REBUILD_LIMIT = 60, 120, 3600
# How long a process the check ends may take to clean up after itself.
CLEAN_UP_LIMIT = 60
# The check's own work: a genuine release is read and judged in under a second and some 100 MB.
OWN_TIME, OWN_MEMORY = 60, 1024 * 1024 * 1024


class Overrun(BaseException):
    """The check's own work outran its bound in processor time: it stops, whatever it was reading."""


def bound_own_work():
    """Bounds the check's own reading and judging, whatever the download nests or names: memory by
    the address space this process may take, time by the processor time it may use (SIGXCPU, which
    raises Overrun). The processes it starts are bounded by bounded() instead."""
    for limit, bound in ((resource.RLIMIT_AS, OWN_MEMORY), (resource.RLIMIT_CPU, OWN_TIME)):
        hard = resource.getrlimit(limit)[1]
        resource.setrlimit(limit, (bound if hard == resource.RLIM_INFINITY else min(bound, hard), hard))

    def overrun(*_):
        signal.signal(signal.SIGXCPU, signal.SIG_IGN)  # once: the clean-up may take a moment too
        raise Overrun()
    signal.signal(signal.SIGXCPU, overrun)


def unbounded_child():
    """A child's own limits back at the system's: a rebuild takes more than the check's reading."""
    for limit in (resource.RLIMIT_AS, resource.RLIMIT_CPU):
        resource.setrlimit(limit, (resource.getrlimit(limit)[1],) * 2)
    signal.signal(signal.SIGXCPU, signal.SIG_DFL)


def bounded(command, limit, **settings):
    """command run to its end, or ended with everything it started once limit seconds have passed, or
    when the check itself is stopped."""
    process = subprocess.Popen(command, start_new_session=True, preexec_fn=unbounded_child, **settings)
    try:
        output, errors = process.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        end_group(process)
        raise Uncheckable(f"{shown(os.path.basename(command[0]))} did not end within {limit} s; the check stops "
                          f"there") from None
    except BaseException:
        end_group(process)
        raise
    return subprocess.CompletedProcess(command, process.returncode, output, errors)


def end_group(process):
    """Ends process and everything it started: asked first, so that a rebuild in a fresh root takes
    its mounts down (tools/fresh-machine cleans up on TERM), then made to."""
    with uninterrupted():
        ask_then_make_end(process)


def ask_then_make_end(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(CLEAN_UP_LIMIT)
    except subprocess.TimeoutExpired:
        pass
    except ProcessLookupError:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


STOPPING = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def stop_on_signals():
    """A TERM, HUP or INT (Ctrl-C) stops the check: what it started is ended and what it made is
    removed on the way out, and a further signal is ignored, so that nothing cuts that short."""
    def stop(number, _):
        for name in STOPPING:
            signal.signal(name, signal.SIG_IGN)
        raise SystemExit(128 + number)
    for name in STOPPING:
        signal.signal(name, stop)


@contextlib.contextmanager
def uninterrupted():
    """A clean-up no signal cuts short: one that arrives meanwhile stops the check once it is done."""
    held = signal.pthread_sigmask(signal.SIG_BLOCK, STOPPING)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)


@contextlib.contextmanager
def workspace():
    """A temporary folder, removed whole however the check ends."""
    folder = tempfile.mkdtemp()
    try:
        yield folder
    finally:
        with uninterrupted():
            shutil.rmtree(folder, ignore_errors=True)


def require_offline():
    """Raises unless osslsigncode can run here with no network (tools/bin/offline)."""
    if bounded([OFFLINE, "true"], OSSLSIGNCODE_LIMIT, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL).returncode:
        raise Uncheckable("cannot run osslsigncode without a network here: this system refuses a network namespace "
                          "to this user (unshare --net --map-root-user)")


def trusted_signers(extra):
    """The fingerprints of the signers this checkout lists, and of those named with --signer."""
    try:
        return signers.listed(extra)
    except signers.Unreadable as failure:
        raise Uncheckable(str(failure)) from None


def judged_as_windows_would(program, trusted, authorities, work):
    """The download's signature judged as Windows would, with the listed certificate as the only
    key that may have signed: (the signature's bytes, what verified), with the verified chain left
    in work as chain.pem for the rebuild; raises naming what Windows, or this repository, would not
    accept."""
    signature = program.signature()
    if len(signature) > SIGNATURE_LIMIT:
        raise NotTheRelease(f"its signature is {len(signature)} bytes, more than a release's signature holds")
    try:
        judged = judge(signature, program.digest(), trusted)
        with open(os.path.join(work, "chain.pem"), "w") as out:
            out.write(pem(judged.chain))
        at = (time_stamped_at(judged, authorities, work) if judged.timestamp
              else datetime.datetime.now(datetime.timezone.utc))
        check_valid_at(judged, at, judged.timestamp)
    except Malformed as failure:
        raise NotTheRelease(f"its signature is not one Windows reads: {failure}") from None
    except UnlistedSigner as failure:
        raise NotTheRelease(f"{shown(failure)} ({os.path.relpath(signers.LIST, ROOT)}; --signer trusts one more)") \
            from None
    except Refused as failure:
        raise NotTheRelease(shown(failure)) from None
    except (NotTheRelease, Uncheckable):
        raise
    except Exception as failure:  # asn1crypto and cryptography fail in many ways on bytes made to break them
        raise Uncheckable(f"its signature holds what this check cannot read ({type(failure).__name__})") from None
    return signature, judged


def time_stamped_at(judged, authorities, work):
    """The time a time-stamp moves the judgement to, once it is verified whole (tools/lib/timestamp.py)
    against the authorities this system trusts, with no network."""
    if not os.path.isfile(authorities):
        raise NotTheRelease(f"its time-stamp cannot be verified: this system trusts no time-stamping authority "
                            f"({authorities} is missing)")
    stamp = timestamp.read(judged.timestamp, judged.signer_info, judged.certificates, judged.signer)
    timestamp.verify(stamp, authorities, work, lambda command: bounded(
        [OFFLINE, *command], OSSLSIGNCODE_LIMIT, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL).returncode)
    return stamp.time


def git(*arguments):
    return bounded(["git", "-C", ROOT, *arguments], GIT_LIMIT, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                   stderr=subprocess.PIPE)


def reachable_from(commit, ref):
    """The local branch commit is on, or ref when it is given and commit is on it; raises
    otherwise. A remote-tracking branch or a tag counts only when named: any fetch brings
    them, from anyone."""
    found = git("cat-file", "-e", f"{commit}^{{commit}}")
    if b"dubious ownership" in found.stderr:
        raise Uncheckable(f"git refuses this repository ({ROOT}): it belongs to another user (see git's "
                          f"safe.directory)")
    if found.returncode:
        raise Uncheckable(f"commit {commit} is not in this repository ({ROOT}); fetch it first")
    if ref is not None:
        resolved = git("rev-parse", "--verify", "--quiet", "--end-of-options", f"{ref}^{{commit}}")
        if ref.startswith("-") or resolved.returncode:
            raise Uncheckable(f"--ref {shown(ref)} names no branch, tag or commit of this repository")
        if git("merge-base", "--is-ancestor", commit, resolved.stdout.decode().strip()).returncode:
            raise Uncheckable(f"commit {commit} is not on {shown(ref)}; none of its code is run")
        return ref
    def containing(*namespaces):
        return git("for-each-ref", "--contains", commit, "--format=%(refname:short)",
                   *namespaces).stdout.decode("utf-8", "replace").split()
    local = containing("refs/heads")
    if local:
        return f"the branch {local[0]}"
    elsewhere = containing("refs/remotes", "refs/tags")
    if elsewhere:
        raise Uncheckable(f"commit {commit} is on no local branch, only on {shown(elsewhere[0])}, which a fetch "
                          f"brought from elsewhere; none of its code is run: update a local branch to it, or name "
                          f"it with --ref {shown(elsewhere[0])} if you trust where it came from")
    raise Uncheckable(f"commit {commit} is on no branch or tag of this repository; none of its code is run "
                      f"(--ref names one it is on)")


def rebuild(commit, release, into):
    """Rebuilds commit with its own tools/release into the folder into (tools/bin/rebuild-release), in a
    clean environment; where it runs is decided by the Debian release. What the rebuild prints is kept,
    and its last line said only when it fails."""
    for helper in (REBUILD, OFFLINE):
        shutil.copy(helper, into)
    environment = {name: os.environ[name] for name in KEPT_ENVIRONMENT if name in os.environ}
    settings = dict(stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment)
    if release.split()[0] == debian_release().split()[0]:
        with workspace() as work:
            clone = os.path.join(work, "brennik")
            if bounded(["git", "clone", "-q", ROOT, clone], REBUILD_LIMIT, **settings).returncode:
                raise Uncheckable(f"cloning this repository to rebuild {commit} failed")
            done = bounded(["sh", os.path.join(into, "rebuild-release"), into, commit], REBUILD_LIMIT, cwd=clone,
                           **settings)
    else:
        print(f"{NAME}: this machine runs Debian {debian_release()}; rebuilding in a fresh Debian {release}",
              file=sys.stderr)
        done = bounded([os.path.join(ROOT, "tools", "fresh-machine"), "--output", into, codenames()[release.split()[0]],
                        "sh", "/output/rebuild-release", "/output", commit], REBUILD_LIMIT, **settings)
    if done.returncode:
        said = done.stdout.decode("utf-8", "replace").strip().splitlines()
        raise Uncheckable(f"rebuilding {commit} failed (exit {done.returncode})"
                          + (f"; its last line: {said[-1]}" if said else ""))


def member_differences(download, expected):
    """Lines naming each member added, missing, renamed or changed, or what else differs."""
    def content(info):
        return (info.CRC, info.file_size)
    added = {name: info for name, info in download.items() if name not in expected}
    missing = {name: info for name, info in expected.items() if name not in download}
    lines = []
    for name, info in sorted(missing.items()):
        renamed = next((other for other, added_info in added.items() if content(added_info) == content(info)), None)
        if renamed:
            lines.append(f"  {name} is renamed {shown(renamed)}")
            del added[renamed]
        else:
            lines.append(f"  {name} is missing")
    lines += [f"  {shown(name)} is added, which the release does not hold" for name in sorted(added)]
    for name in sorted(download.keys() & expected.keys()):
        ours, theirs = download[name], expected[name]
        if content(ours) != content(theirs):
            lines.append(f"  {name} is changed")
        elif (ours.date_time, ours.external_attr, ours.compress_type) != \
                (theirs.date_time, theirs.external_attr, theirs.compress_type):
            lines.append(f"  {name} has the release's bytes but another date, mode or packing")
    if not lines:
        reordered = list(download) != list(expected)
        lines.append("  the same members, but " + ("in another order" if reordered else "packed otherwise"))
    return lines


def package_differences(recorded_packages, rebuilt_packages):
    """The packages BUILDINFO records at other versions than the rebuild used; osslsigncode
    signs, so only a signed release records it, and the rebuild never does."""
    return [f"  {shown(package)}: recorded {shown(recorded_packages.get(package, '(none)'))}, rebuilt with "
            f"{rebuilt_packages.get(package, '(none)')}"
            for package in sorted(recorded_packages.keys() | rebuilt_packages.keys())
            if package != "osslsigncode" and recorded_packages.get(package) != rebuilt_packages.get(package)]


def toolchain_differences(changed):
    if changed:
        return ["The toolchain differs from the one recorded in BUILDINFO:", *changed]
    return ["The toolchain is the recorded one, package for package: the release itself differs."]


class Claimed:
    """What the download says of itself: the zip opened with its members, SHA256SUMS's names, and
    BUILDINFO's fields and packages."""

    def __init__(self, archive, members, listed, recorded, packages):
        self.archive, self.members, self.listed = archive, members, listed
        self.recorded, self.packages = recorded, packages
        self.commit, self.signed = recorded["Commit"], recorded["Signed"] == "yes"


def read_download(download):
    """The zip opened, every sum SHA256SUMS lists checked (when it is there), and BUILDINFO read."""
    archive, members = open_release(download.zip)
    listed = download.sums()
    recorded, packages = recorded_build(download.buildinfo())
    return Claimed(archive, members, listed, recorded, packages)


def read_program(claimed):
    """The zipped exe, once it agrees with BUILDINFO on commit, version and signing."""
    if PROGRAM not in claimed.members:
        raise NotTheRelease(f"it holds no {PROGRAM}")
    with claimed.archive:
        program = Program(read_member(claimed.archive, PROGRAM))
    recorded = claimed.recorded
    commit = program.strings.get("SourceCommit")
    if commit != recorded["Commit"]:
        raise NotTheRelease(f"BUILDINFO names commit {recorded['Commit']}, its {PROGRAM} {shown(commit)}")
    for key in ("FileVersion", "ProductVersion"):
        if program.strings.get(key) != recorded["Version"]:
            raise NotTheRelease(f"BUILDINFO names version {recorded['Version']}, its {PROGRAM}'s {key} is "
                                f"{shown(program.strings.get(key))}")
    if program.signed != claimed.signed:
        raise NotTheRelease(f"BUILDINFO says Signed: {recorded['Signed']}, but its {PROGRAM} is "
                            f"{'signed' if program.signed else 'unsigned'}")
    return program


def check_listing(download, claimed):
    """SHA256SUMS, when beside the zip, lists the zip, BUILDINFO and the signature."""
    if claimed.listed is None:
        return
    wanted = [download.name, "BUILDINFO"] + ([SIGNATURE] if claimed.signed else [])
    unlisted = [file for file in wanted if file not in claimed.listed]
    if unlisted:
        raise NotTheRelease(f"its SHA256SUMS does not list {', '.join(shown(file) for file in unlisted)}")


def judge_signature(download, program, trusted, authorities, rebuilt):
    """The download's signature judged, and left in rebuilt for the rebuild to attach; None when unsigned."""
    beside = download.beside(SIGNATURE, SIGNATURE_LIMIT)
    if not program.signed:
        if beside is not None:
            raise NotTheRelease(f"a {SIGNATURE} lies beside it, but its {PROGRAM} is unsigned")
        return None
    require_offline()  # the time-stamp's verification and the rebuild's attach both need it
    signature, judged = judged_as_windows_would(program, trusted, authorities, rebuilt)
    # tools/release writes what the osslsigncode of its Debian release extracts: either form.
    if beside is not None and beside not in (signature, program.certificate_table()):
        raise NotTheRelease(f"the {SIGNATURE} beside it is not its {PROGRAM}'s signature")
    for file, content in (("download.sig", signature), ("download-table.sig", program.certificate_table())):
        with open(os.path.join(rebuilt, file), "wb") as out:
            out.write(content)
    return judged


def rebuilt_zip(rebuilt, judged):
    """The zip the rebuild gives for this download, (its path, whether the download's signature fits it):
    the build's own for an unsigned release, the one packed around the signed exe for a signed one."""
    with open(os.path.join(rebuilt, PROGRAM), "rb") as data:
        fitted = judged is not None and program_digest(data.read()) == judged.signed_digest
    packed = os.path.join(rebuilt, "signed") if fitted else rebuilt
    zips = [entry for entry in os.listdir(packed) if entry.endswith(".zip")]
    if not zips:
        raise Uncheckable(f"osslsigncode could not attach the download's signature to the rebuilt {PROGRAM}, "
                          f"which it fits")
    return os.path.join(packed, zips[0]), fitted


def compare(download, claimed, judged, rebuilt):
    """Raises, naming what differs, unless the download's zip is the rebuild's, name and bytes."""
    expected_path, fitted = rebuilt_zip(rebuilt, judged)
    with open(expected_path, "rb") as data:
        expected = data.read()
    _, rebuilt_packages = read_buildinfo(os.path.join(rebuilt, "BUILDINFO"))
    changed = package_differences(claimed.packages, rebuilt_packages)
    if expected == download.zip:
        if download.name != os.path.basename(expected_path):
            raise NotTheRelease(f"it has the rebuild's bytes, but the rebuild's zip is named "
                                f"{os.path.basename(expected_path)}")
        return changed
    with zipfile.ZipFile(expected_path) as rebuilt_zip_file:
        expected_members = {info.filename: info for info in rebuilt_zip_file.infolist()}
    differences = member_differences(claimed.members, expected_members)
    if judged and not fitted:
        differences.insert(0, f"  its signature was made for another {PROGRAM} than the rebuild's")
    raise NotTheRelease("\n".join(["its zip is not the rebuild's:", *differences, *toolchain_differences(changed)]))


def verdict(download, claimed, on, judged, changed, published):
    """What is verified, said as fact: the commit, the listed signer, and whether these are the very
    bytes Brennik published. Nothing the signature says of the certificates above its signer is
    named: none of them is verified here."""
    kind = (f"signed by {shown(judged.signer.subject_text)}, SHA-256 {judged.signer.fingerprint}, a listed "
            f"release signer" if judged else "unsigned")
    version = claimed.recorded["Version"]
    if download.reading.sum_of(download.zip) in published:
        text = f"{NAME}: {shown(download.name)} is the published release {version} of {claimed.commit} ({kind})"
    else:
        text = (f"{NAME}: {shown(download.name)} is the release of {claimed.commit} on {shown(on)} ({kind}): the "
                f"whole zip is the rebuild's, byte for byte, though not the bytes Brennik published as {version} "
                f"({os.path.relpath(PUBLISHED, ROOT)} lists no zip with its sum)")
    if changed:
        text += "\nYet BUILDINFO records other package versions than the rebuild's:\n" + "\n".join(changed)
    return text


def published_sums():
    """The SHA-256 sums of the zips Brennik published, as tools/lib/published-releases lists them:
    in either form sha256sum writes, a comment after #; any other line is refused."""
    name = os.path.relpath(PUBLISHED, ROOT)
    try:
        with open(PUBLISHED, "rb") as listed:
            content = listed.read()
    except OSError as failure:
        raise Uncheckable(f"cannot read the list of published releases: {failure.strerror} ({PUBLISHED})") from None
    sums = set()
    for number, line in enumerate(text_lines(content.removeprefix(codecs.BOM_UTF8), name), 1):
        text = line.split("#", 1)[0].strip()
        match = SUM_LINE.fullmatch(text) or TAGGED_SUM_LINE.fullmatch(text)
        if text and not match:
            raise Uncheckable(f"{name}'s line {number} is no SHA-256 sum as sha256sum writes it")
        if match:
            sums.add(match.group("hex").lower())
    return sums


def check(download, trusted, authorities, ref):
    """The verdict of a download that is the release; raises otherwise."""
    published = published_sums()
    claimed = read_download(download)
    check_listing(download, claimed)
    on = reachable_from(claimed.commit, ref)
    program = read_program(claimed)
    with workspace() as work:
        judged = judge_signature(download, program, trusted, authorities, work)
        rebuild(claimed.commit, claimed.recorded["Debian"], work)
        changed = compare(download, claimed, judged, work)
    return verdict(download, claimed, on, judged, changed, published)


def terminal_safe(report):
    """The report's own lines, with anything that slipped past shown() escaped all the same."""
    return "\n".join(shown(line) for line in report.split("\n"))


def main():
    parser = ArgumentParser(prog=NAME, description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("zip", metavar="ZIP", help="the release zip, with BUILDINFO (and SHA256SUMS) beside it")
    parser.add_argument("--buildinfo", help="the release's BUILDINFO (default: beside the zip); when SHA256SUMS is "
                                            "beside the zip, it must be the BUILDINFO it lists")
    parser.add_argument("--signer", metavar="FINGERPRINT", action="append", default=[],
                        type=signers.fingerprint_argument,
                        help="trust one more release signer for this check (its certificate's SHA-256 fingerprint)")
    parser.add_argument("--time-stamp-authorities", metavar="PEM", default=SYSTEM_AUTHORITIES,
                        help="trust the time-stamping authorities of this file rather than the system's (default: "
                             f"{SYSTEM_AUTHORITIES})")
    parser.add_argument("--ref", help="accept a commit reachable from this ref (a remote-tracking branch, a tag or "
                                      "a commit) rather than from a local branch")
    arguments = parser.parse_args()
    if MISSING:
        print(f"{NAME}: needs Python's {MISSING} ({PACKAGES.get(MISSING, 'its Debian package')}); run tools/setup "
              f"first", file=sys.stderr)
        return 2
    bound_own_work()
    stop_on_signals()
    try:
        download = Download(arguments.zip, arguments.buildinfo)
        print(terminal_safe(check(download, trusted_signers(arguments.signer), arguments.time_stamp_authorities,
                                  arguments.ref)))
        return 0
    except NotTheRelease as failure:
        print(terminal_safe(f"{NAME}: {shown(os.path.basename(arguments.zip))} is not the release: {failure}"))
        return 1
    except Uncheckable as failure:
        print(terminal_safe(f"{NAME}: {failure}"), file=sys.stderr)
    except MemoryError:
        print(f"{NAME}: the download needs more memory than this check may take ({OWN_MEMORY // 2**20} MiB); "
              f"the check stops there", file=sys.stderr)
    except Overrun:
        print(f"{NAME}: the download takes more than the {OWN_TIME} s of processor time this check may use; the "
              f"check stops there", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
