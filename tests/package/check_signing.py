#!/usr/bin/env python3
"""A signed and an unsigned release, made by tools/release in a clone, checked as
a user would check them: the signed exe verifies against the throwaway
certificate that signed it and starts its window under Wine; SHA256SUMS covers
the zip, BUILDINFO and the signature; tools/check-release confirms both zips
against a rebuild, and refuses, naming what differs, a zip whose exe was
changed by one byte, one whose exe carries the signature of another build, and
ones with the guide changed, left out or renamed or a DLL added (their
SHA256SUMS made anew, as a tamperer would), and a BUILDINFO that no longer has
its listed sum; and tools/release refuses a checkout with a staged or an
unstaged change.

    check_signing.py SOURCE_DIR BUILD_DIR PROBE
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from working_tree import clone_working_tree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ZIP = "Brennik-2.0-win32.zip"
GUIDE = "BrennikDocumentationV2.txt"
FAILURES = []


def check(condition, what):
    print(f"{'ok' if condition else 'FAILED'}: {what}", flush=True)
    if not condition:
        FAILURES.append(what)


def release(clone, into, environment):
    """tools/release in the clone, its files copied into the folder into, as a download would hold them."""
    subprocess.run([os.path.join(clone, "tools", "release")], cwd=clone, env=environment, check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(into)
    built = os.path.join(clone, "build", "win32")
    for name in (ZIP, "BUILDINFO", "SHA256SUMS", "Brennik.exe.sig"):
        if os.path.exists(os.path.join(built, name)):
            shutil.copy(os.path.join(built, name), into)


def zipped_exe(folder):
    with zipfile.ZipFile(os.path.join(folder, ZIP)) as archive:
        return archive.read("Brennik.exe")


def tampered(source_folder, target_folder, change):
    """A copy of a release folder whose zip's members, as [(ZipInfo, bytes)], are what change
    makes of them, with SHA256SUMS made anew, as a tamperer would."""
    shutil.copytree(source_folder, target_folder)
    with zipfile.ZipFile(os.path.join(source_folder, ZIP)) as old:
        members = change([(entry, old.read(entry)) for entry in old.infolist()])
    with zipfile.ZipFile(os.path.join(target_folder, ZIP), "w", zipfile.ZIP_DEFLATED) as new:
        for entry, data in members:
            new.writestr(entry, data)
    with open(os.path.join(target_folder, "SHA256SUMS")) as sums:
        listed = [line.split()[1] for line in sums]
    with open(os.path.join(target_folder, "SHA256SUMS"), "w") as sums:
        for name in listed:
            with open(os.path.join(target_folder, name), "rb") as data:
                sums.write(f"{hashlib.sha256(data.read()).hexdigest()}  {name}\n")
    return target_folder


def replaced(name, data):
    return lambda members: [(entry, data if entry.filename == name else old) for entry, old in members]


def check_release(clone, folder):
    done = subprocess.run([os.path.join(clone, "tools", "check-release"), os.path.join(folder, ZIP)],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    print("  " + done.stdout.strip().replace("\n", "\n  "))
    return done.returncode, done.stdout


def starts_under_wine(exe, probe, build):
    """Whether the exe shows its main window in a Wine session of its own and closes with 0."""
    script = ("import sys; sys.path.insert(0, sys.argv[3]); from desktop import Probe, start_brennik\n"
              "process, window = start_brennik(Probe(sys.argv[2]), sys.argv[1]); window.close()\n"
              "sys.exit(process.wait(20))")
    return subprocess.run([os.path.join(ROOT, "tools", "wine-isolated"), os.path.join(build, "wineprefix"),
                           os.path.join(build, "signing-prefix"), sys.executable, "-c", script, exe, probe,
                           os.path.join(ROOT, "tests", "e2e")], stdin=subprocess.DEVNULL, timeout=300).returncode == 0


def check_signed_release(signed, unsigned, certificate, key, probe, build, place):
    """The signed release as a user receives it: the signature, the sums, no key, and a program that starts."""
    exe = os.path.join(place, "Brennik.exe")
    with open(exe, "wb") as out:
        out.write(zipped_exe(signed))
    verified = subprocess.run(["osslsigncode", "verify", "-CAfile", certificate, "-in", exe],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(verified.returncode == 0 and "Signature verification: ok" in verified.stdout,
          "the signed exe verifies against the certificate that signed it")
    digests = set(re.findall(r"Message digest algorithm\s*:\s*(\S+)", verified.stdout))
    check(digests == {"SHA256"}, f"the signature's digests are SHA-256, as Windows asks of code signing: {sorted(digests)}")
    sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=signed, stdout=subprocess.PIPE, text=True)
    check(sums.returncode == 0 and sorted(line.split(":")[0] for line in sums.stdout.splitlines())
          == sorted([ZIP, "BUILDINFO", "Brennik.exe.sig"]), "SHA256SUMS covers the zip, BUILDINFO and the signature")
    check(not os.path.exists(os.path.join(unsigned, "Brennik.exe.sig")), "the unsigned release has no signature")
    with open(key) as pem:
        key_line = pem.read().split("-----")[2].strip().splitlines()[1]
    check(not any(key_line in open(os.path.join(folder, name), errors="replace").read()
                  for folder in (signed, unsigned) for name in os.listdir(folder)),
          "no line of the key is in the release")
    check(starts_under_wine(exe, probe, build), "the signed exe starts its window under Wine and closes with 0")


def check_refuses_changed_checkouts(clone):
    """tools/release stops on a change to a tracked file, staged or not: its release
    would name a commit that does not hold what it was built from."""
    readme = os.path.join(clone, "README.md")
    with open(readme, "a") as out:
        out.write("A change.\n")
    for how in ("unstaged", "staged"):
        if how == "staged":
            subprocess.run(["git", "add", "README.md"], cwd=clone, check=True)
        done = subprocess.run([os.path.join(clone, "tools", "release")], cwd=clone, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        check(done.returncode == 1 and "uncommitted changes" in done.stderr,
              f"tools/release refuses a checkout with a {how} change")
    subprocess.run(["git", "reset", "-q", "--hard"], cwd=clone, check=True)


def check_against_rebuilds(clone, signed, unsigned, place):
    """tools/check-release on both releases, and on downloads that are not what their commit gives."""
    for folder, kind in ((signed, "signed"), (unsigned, "unsigned")):
        code, _ = check_release(clone, folder)
        check(code == 0, f"tools/check-release accepts the {kind} zip")
    program = bytearray(zipped_exe(unsigned))
    program[len(program) // 2] ^= 0x01
    code, said = check_release(clone, tampered(unsigned, os.path.join(place, "changed"),
                                                replaced("Brennik.exe", bytes(program))))
    check(code == 1 and "Brennik.exe is changed" in said, "tools/check-release refuses an exe changed by one byte")
    # The signed release's signature attached to that changed build.
    with open(os.path.join(place, "changed.exe"), "wb") as out:
        out.write(bytes(program))
    subprocess.run(["osslsigncode", "attach-signature", "-sigin", os.path.join(signed, "Brennik.exe.sig"),
                    "-in", os.path.join(place, "changed.exe"), "-out", os.path.join(place, "resigned.exe")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(place, "resigned.exe"), "rb") as data:
        resigned = tampered(signed, os.path.join(place, "resigned"), replaced("Brennik.exe", data.read()))
    code, said = check_release(clone, resigned)
    check(code == 1 and "Brennik.exe is changed" in said,
          "tools/check-release refuses an exe carrying the signature of another build")
    with zipfile.ZipFile(os.path.join(unsigned, ZIP)) as archive:
        guide = archive.read(GUIDE)
    for what, change, named in (
            ("a changed guide", replaced(GUIDE, guide + b"\r\n"), f"{GUIDE} is changed"),
            ("a DLL added beside the exe", lambda members: members + [(zipfile.ZipInfo("gdiplus.dll"), b"MZ")],
             "gdiplus.dll is added"),
            ("the guide left out", lambda members: [(e, d) for e, d in members if e.filename != GUIDE],
             f"{GUIDE} is missing"),
            ("the guide renamed", lambda members: [(zipfile.ZipInfo("README.txt") if e.filename == GUIDE else e, d)
                                                   for e, d in members], f"{GUIDE} is renamed README.txt")):
        code, said = check_release(clone, tampered(unsigned, os.path.join(place, what.replace(" ", "-")), change))
        check(code == 1 and named in said, f"tools/check-release refuses a zip with {what}, naming it")
    # A BUILDINFO changed after the sums were made: found before anything is rebuilt.
    edited = os.path.join(place, "edited")
    shutil.copytree(unsigned, edited)
    with open(os.path.join(edited, "BUILDINFO"), "a") as out:
        out.write("Note: edited\n")
    code, said = check_release(clone, edited)
    check(code == 1 and "the sum of BUILDINFO is not the one SHA256SUMS lists" in said,
          "tools/check-release names a file whose sum does not match SHA256SUMS")


def main():
    source, build, probe = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    place = os.path.join(build, "signing")
    shutil.rmtree(place, ignore_errors=True)
    clone = os.path.join(place, "brennik")
    clone_working_tree(source, clone)
    check_refuses_changed_checkouts(clone)
    keys = tempfile.mkdtemp()  # the key never lies in a build tree
    try:
        key, certificate = os.path.join(keys, "key.pem"), os.path.join(keys, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        certificate, "-days", "2", "-subj", "/CN=Brennik throwaway test signer"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        environment = {name: value for name, value in os.environ.items() if not name.startswith("BRENNIK_SIGN_")}
        signed, unsigned = os.path.join(place, "signed"), os.path.join(place, "unsigned")
        release(clone, signed, dict(environment, BRENNIK_SIGN_KEY=key, BRENNIK_SIGN_CERT=certificate))
        release(clone, unsigned, environment)
        check_signed_release(signed, unsigned, certificate, key, probe, build, place)
    finally:
        shutil.rmtree(keys)
    check_against_rebuilds(clone, signed, unsigned, place)
    if FAILURES:
        return 1
    shutil.rmtree(place, ignore_errors=True)
    return 0

if __name__ == "__main__":
    sys.exit(main())
