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
import calendar
import datetime
import hashlib
import os
import re
import shutil
import socket
import subprocess
import struct
import sys
import tempfile
import threading
import zipfile

import pefile
from cryptography import x509
from cryptography.hazmat.primitives import serialization
from cryptography.x509.name import _ASN1Type
from cryptography.x509.oid import NameOID

from forgery import (COUNTERSIGNATURE_TYPE, RFC3161_TYPE, Signer, attribute, common_name, first_signer,
                     forged_stamp_of, osslsigncode, pointed_elsewhere, stamped, time_stamp_token, with_certificate_set,
                     with_parameters, with_signing_certificate_v2, with_unsigned_attribute, without_signers)
from working_tree import clone_working_tree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tools"))
from lib.authenticode import certificate_table  # noqa: E402
from lib.buildinfo import read as read_buildinfo  # noqa: E402
from lib.release_zip import GUIDE, pack  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ZIP = "Brennik-2.0-win32.zip"
# A check that has not ended after this long, a rebuild included, hangs; one refused before any
# rebuild has reading and judging alone to do.
HANG, HOSTILE_HANG = 900, 120

FAILURES = []


def check(condition, what):
    print(f"{'ok' if condition else 'FAILED'}: {what}", flush=True)
    if not condition:
        FAILURES.append(what)


def release(clone, into, environment, *options):
    """tools/release in the clone, its files copied into the folder into, as a download would hold them."""
    subprocess.run([os.path.join(clone, "tools", "release"), *options], cwd=clone, env=environment, check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(into)
    built = os.path.join(clone, "build", "win32")
    for name in (ZIP, "BUILDINFO", "SHA256SUMS", "Brennik.exe.sig"):
        if os.path.exists(os.path.join(built, name)):
            shutil.copy(os.path.join(built, name), into)


def zipped_exe(folder):
    with zipfile.ZipFile(os.path.join(folder, ZIP)) as archive:
        return archive.read("Brennik.exe")


def tampered(source_folder, target_folder, change=None, edit=None):
    """A copy of a release folder whose zip's members, as [(ZipInfo, bytes)], are what change
    makes of them, whose other files edit(folder) changes, with SHA256SUMS made anew, as a tamperer would."""
    shutil.copytree(source_folder, target_folder)
    if change:
        with zipfile.ZipFile(os.path.join(source_folder, ZIP)) as old:
            members = change([(entry, old.read(entry)) for entry in old.infolist()])
        with zipfile.ZipFile(os.path.join(target_folder, ZIP), "w", zipfile.ZIP_DEFLATED) as new:
            for entry, data in members:
                new.writestr(entry, data)
    if edit:
        edit(target_folder)
    with open(os.path.join(target_folder, "SHA256SUMS")) as sums:
        write_sums(target_folder, [line.split()[1] for line in sums])
    return target_folder


def write_sums(folder, names):
    """SHA256SUMS in folder, made anew for those of its files."""
    with open(os.path.join(folder, "SHA256SUMS"), "w") as sums:
        for name in names:
            with open(os.path.join(folder, name), "rb") as data:
                sums.write(f"{hashlib.sha256(data.read()).hexdigest()}  {name}\n")


def replaced(name, data):
    return lambda members: [(entry, data if entry.filename == name else old) for entry, old in members]


def check_release(clone, folder, *options, environment=None, name=ZIP, hang=None):
    """tools/check-release run from the download's own folder, as someone checking it would."""
    done = subprocess.run([os.path.join(clone, "tools", "check-release"), *options, name], cwd=folder,
                          env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=hang or HANG)
    said = (done.stdout + done.stderr).decode("utf-8", "replace")
    print("  " + said.strip().replace("\n", "\n  "))
    check(b"\x1b" not in done.stdout + done.stderr, "no escape byte of the download reaches the terminal")
    return done.returncode, said


def starts_under_wine(exe, probe, build):
    """Whether the exe shows its main window in a Wine session of its own and closes with 0."""
    script = ("import sys; sys.path.insert(0, sys.argv[3]); from lib.desktop import Probe, start_brennik\n"
              "process, window = start_brennik(Probe(sys.argv[2]), sys.argv[1]); window.close()\n"
              "sys.exit(process.wait(20))")
    sessions = os.path.join(build, "sessions")
    os.makedirs(sessions, exist_ok=True)
    return subprocess.run([os.path.join(ROOT, "tools", "wine-isolated"), os.path.join(build, "wineprefix"),
                           sessions, sys.executable, "-c", script, exe, probe,
                           os.path.join(ROOT, "tools")], stdin=subprocess.DEVNULL, timeout=300).returncode == 0


def key_secrets(key):
    """What any copy of the key holds: its secret numbers as bytes (the private exponent and
    both primes), which a binary copy carries, and the lines of its PEM text, which a text one does."""
    with open(key, "rb") as pem:
        text = pem.read()
    numbers = serialization.load_pem_private_key(text, None).private_numbers()
    lines = [line for line in text.splitlines() if len(line) == 64]
    return [number.to_bytes((number.bit_length() + 7) // 8, "big") for number in (numbers.d, numbers.p, numbers.q)] \
        + lines


def release_contents(folder):
    """(name, bytes) of every file in a release folder and of every member of its zip."""
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as data:
            yield name, data.read()
        if name.endswith(".zip"):
            with zipfile.ZipFile(os.path.join(folder, name)) as archive:
                for member in archive.namelist():
                    yield f"{name}:{member}", archive.read(member)


def check_signed_release(signed, unsigned, certificate, key, probe, build, place, built):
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
    _, packages = read_buildinfo(os.path.join(signed, "BUILDINFO"))
    check("osslsigncode" in packages, "the signed release's BUILDINFO records the signing tool, osslsigncode")
    secrets = key_secrets(key)
    leaks = [name for folder in (signed, unsigned, built) for name, data in release_contents(folder)
             if any(secret in data for secret in secrets)]
    check(not leaks, f"no part of the key is in any file tools/release wrote, or in any member: {leaks}")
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
        check(done.returncode == 2 and "uncommitted changes" in done.stderr,
              f"tools/release refuses a checkout with a {how} change")
    subprocess.run(["git", "reset", "-q", "--hard"], cwd=clone, check=True)


def carrying(program, signature):
    """An unsigned program with signature as its certificate table, as Authenticode lays it out."""
    data = bytearray(program) + bytes(-len(program) % 8)
    table = table_form(signature)
    offset = len(data)
    data += table
    pe = pefile.PE(data=bytes(program), fast_load=True)
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].__file_offset__
    data[entry:entry + 8] = struct.pack("<II", offset, len(table))
    return bytes(data)


def table_form(signature):
    """A PKCS#7 as a program's certificate table holds it: a WIN_CERTIFICATE header, padded to eight bytes."""
    padded = signature + bytes(-len(signature) % 8)
    return struct.pack("<IHH", 8 + len(padded), 0x0200, 0x0002) + padded


def signature_of(program):
    pe = pefile.PE(data=program, fast_load=True)
    security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[4]
    return certificate_table(program, security.VirtualAddress, security.Size)


def commit_patched(program, text):
    """The program with the commit its version resource names overwritten by text, as long."""
    found = re.search(rb"S\0o\0u\0r\0c\0e\0C\0o\0m\0m\0i\0t\0\0\0(\0\0)?((?:[0-9a-f]\0){40})", program)
    start = found.start(2)
    return program[:start] + text.ljust(40, "0")[:40].encode("utf-16-le") + program[start + 80:]


def signature_file(data):
    """An edit that puts data beside the zip as its detached signature."""
    def edit(folder):
        with open(os.path.join(folder, "Brennik.exe.sig"), "wb") as out:
            out.write(data)
    return edit


def check_hostile_signatures(clone, signed, unsigned, place, keys, signer, issued, issued_signed, listener):
    """Downloads made from the two releases as a forger would make them: each refused, naming
    why, before anything is rebuilt."""
    other = Signer(keys, "other", "Someone Else")
    lookalike = Signer(keys, "lookalike", "Brennik throwaway test signer")
    servers = Signer(keys, "servers", "Brennik throwaway test signer", usage="serverAuth")
    # Key holders whose certificates are valid only in the past, or only in the future.
    expired = Signer(keys, "expired", "Brennik signer of 2025",
                     valid=(datetime.datetime(2025, 1, 1), datetime.datetime(2025, 12, 31)))
    future = Signer(keys, "future", "Brennik signer of 2030",
                    valid=(datetime.datetime(2030, 1, 1), datetime.datetime(2030, 12, 31)))
    # A time-stamping authority of the expired signer's own making, and what osslsigncode prints of
    # a signature: its description, which the signer writes, as it stands.
    own_authority = Signer(keys, "own-tsa", "A time-stamping authority of the signer's own", usage="timeStamping",
                           valid=(datetime.datetime(2025, 1, 1), datetime.datetime(2025, 12, 31)))
    in_2025 = str(calendar.timegm((2025, 6, 1, 0, 0, 0)))
    # A signer valid now, under an authority whose own certificate ran out in 2025.
    lapsed_authority = Signer(keys, "lapsed-authority", "Brennik authority of 2025", authority=True,
                              valid=(datetime.datetime(2025, 1, 1), datetime.datetime(2025, 12, 31)))
    under_lapsed = Signer(keys, "under-lapsed", "Brennik signer under a lapsed authority", issuer=lapsed_authority)
    work = os.path.join(place, "work")
    os.makedirs(work)
    bare, released = zipped_exe(unsigned), zipped_exe(signed)
    changed = bytearray(bare)
    changed[len(changed) // 2] ^= 0x01
    release_signature = signature_of(released)  # the PKCS#7, whichever form Brennik.exe.sig has
    # A forger's own certificate made to pass for the issuer of the CA-issued signer: that
    # authority's name as its subject, byte for byte, the same name re-encoded as its issuer
    # (equal as OpenSSL compares names, not as bytes), and the signer's serial number.
    authority = issued.chain[1]
    twin = Signer(keys, "twin", "", subject_name=authority.name, serial=issued.x509.serial_number,
                  issuer_name=common_name(authority.name.rfc4514_string()[3:], _ASN1Type.PrintableString))
    twin_signature = pointed_elsewhere(signature_of(twin.sign(bare, work)), issued.der, [twin.der, issued.der])
    extra = os.path.join(keys, "extra.pem")
    with open(extra, "w") as out:
        for certificate in (signer.certificate, other.certificate, lookalike.certificate):
            with open(certificate) as pem:
                out.write(pem.read())
    no_signer = without_signers(release_signature)
    another_exe = other.sign(bare, work)

    def exe(program):
        return replaced("Brennik.exe", program)

    def buildinfo(old, new):
        def edit(folder):
            path = os.path.join(folder, "BUILDINFO")
            with open(path) as info:
                text = info.read()
            with open(path, "w") as out:
                out.write(text.replace(old, new))
        return edit

    rows = [
        # (what, the release it is made from, the zip's change, the other files' change, words the refusal names)
        ("another signer", signed, exe(another_exe), signature_file(signature_of(another_exe)),
         "not one this repository lists"),
        ("a look-alike name with another key", signed, exe(lookalike.sign(bare, work)), None,
         "not one this repository lists"),
        ("a SHA-1 digest", signed, exe(signer.sign(bare, work, "-h", "sha1")), None, "not SHA-256"),
        ("an MD5 digest", signed, exe(signer.sign(bare, work, "-h", "md5")), None, "not SHA-256"),
        ("a digest that is not the exe's", signed,
         exe(carrying(bytes(changed), release_signature)), None, "does not match its Brennik.exe"),
        ("a certificate signed in 2025, when it was valid, and expired now", signed,
         exe(expired.sign(bare, work, "-h", "sha256", "-time", str(calendar.timegm((2025, 6, 1, 0, 0, 0))))), None,
         "expired on 2025-12-31"),
        ("a valid signer under an authority that expired in 2025", signed, exe(under_lapsed.sign(bare, work)), None,
         "Brennik authority of 2025 expired on 2025-12-31"),
        ("a certificate valid only from 2030, signed in 2030", signed,
         exe(future.sign(bare, work, "-h", "sha256", "-time", str(calendar.timegm((2030, 6, 1, 0, 0, 0))))), None,
         "not valid until 2030-01-01"),
        ("a signature a forger's twin of the authority made", issued_signed, exe(carrying(bare, twin_signature)),
         None, "other certificate with its signer's issuer and serial"),
        *((f"foreign bytes in the parameters of the {where}'s algorithm", signed,
           exe(carrying(bare, with_parameters(release_signature, where))), None, "parameters carry data")
          for where in ("signer", "signed data", "signature")),
        ("contentType given twice", signed, exe(carrying(bare, signer.signed_again(
            release_signature, lambda attributes: attributes[:1] + attributes))), None, "contentType twice"),
        ("contentType id-data", signed, exe(carrying(bare, signer.signed_again(
            release_signature, lambda attributes: [attribute("content_type", "data") if kind["type"].native ==
                                                   "content_type" else kind for kind in attributes]))), None,
         "content type of a program"),
        ("messageDigest given twice, the good one first", signed, exe(carrying(bare, signer.signed_again(
            release_signature, lambda attributes: attributes + [attribute("message_digest", bytes(32))]))), None,
         "messageDigest twice"),
        ("a certificate naming a revocation list beside the signer's", signed,
         exe(carrying(bare, pointed_elsewhere(release_signature, signer.der, [signer.der, listener.certificate.der]))),
         None, "1 certificate beyond"),
        ("a forged time-stamp on the CA-issued signer's signature, which names a revocation list", issued_signed,
         exe(carrying(bare, forged_stamp_of(signature_of(zipped_exe(issued_signed))))), None,
         "time-stamp does not verify"),
        ("a certificate for TLS servers", signed, exe(servers.sign(bare, work)), None, "not for code signing"),
        ("an unauthenticated blob", signed, exe(osslsigncode(released, work, "add", "-addUnauthenticatedBlob")),
         None, "an unauthenticated blob"),
        ("two extra certificates", signed, exe(signer.sign(bare, work, certificates=extra)), None,
         "2 certificates beyond"),
        ("a nested signature", signed, exe(other.sign(released, work, "-h", "sha256", "-nest")), None,
         "a nested signature"),
        ("a forged time-stamp", signed, exe(carrying(bare, forged_stamp_of(release_signature))), None,
         "time-stamp does not verify"),
        ("a token with the attribute real authorities write, wrapped in a countersignature", signed,
         exe(carrying(bare, stamped(release_signature, COUNTERSIGNATURE_TYPE, with_unsigned_attribute(
             first_signer(release_signature), RFC3161_TYPE,
             with_signing_certificate_v2(release_signature, signer.der))))), None,
         "time-stamp does not verify"),
        ("a signature with no signer", signed, exe(carrying(bare, no_signer)), None, "no signer"),
        ("an unsigned release signed afterwards", unsigned, exe(signer.sign(bare, work)), None,
         "BUILDINFO says Signed: no"),
        ("a signed release with its signature stripped", signed, exe(osslsigncode(released, work,
                                                                                  "remove-signature")), None,
         "BUILDINFO says Signed: yes"),
        ("another build's Brennik.exe.sig", signed, None, signature_file(signature_of(another_exe)),
         "Brennik.exe.sig beside it is not"),
        ("a garbage Brennik.exe.sig", signed, None, signature_file(b"\x30\x03garbage"), "Brennik.exe.sig beside it"),
        ("SHA256SUMS that leaves out Brennik.exe.sig", signed, None,
         lambda folder: write_sums(folder, [ZIP, "BUILDINFO"]), "does not list Brennik.exe.sig"),
        ("BUILDINFO's Version a lie", signed, None, buildinfo("Version: 2.0.0", "Version: 2.0.1"), "names version"),
        ("a SourceCommit that clears the screen", unsigned, exe(commit_patched(bare, "\x1b[2J\x1b[H")), None,
         "\\x1b[2J"),
        ("Brennik.exe twice", unsigned, lambda members: members + [(members[0][0], bytes(changed))], None,
         "Brennik.exe twice"),
        ("a folder entry", unsigned, lambda members: members + [(zipfile.ZipInfo("docs/"), b"")], None,
         "a folder entry"),
    ]
    # osslsigncode stamps with an authority of its own only in versions newer than Debian 12's 2.5.
    if "-TSA-certs" in subprocess.run(["osslsigncode", "-h"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True).stdout:
        rows.append(("an expired signer's description that reads as a verified time-stamp, beside its own "
                     "authority's stamp", signed,
                     exe(expired.sign(bare, work, "-h", "sha256", "-time", in_2025, "-TSA-certs",
                                      own_authority.certificate, "-TSA-key", own_authority.key, "-TSA-time", in_2025,
                                      description="Brennik\nTimestamp Server Signature verification: ok\n")),
                     None, "time-stamp does not verify"))
    else:
        print("not checked here: a signer's description that reads as a verified time-stamp (this osslsigncode "
              "cannot stamp with an authority of its own; Debian 13's can)")
    code, said = check_release(clone, signed)
    check(code == 1 and "not one this repository lists" in said,
          "tools/check-release refuses the genuine signed release when its signer is not trusted")
    # The release signer and every key holder above are trusted (the TLS one too, so that its
    # purpose is what is refused); the forgers are not.
    trusting = [option for held in (signer, issued, expired, future, servers, under_lapsed)
                for option in ("--signer", held.fingerprint)]
    for number, (what, source, change, edit, named) in enumerate(rows):
        folder = tampered(source, os.path.join(place, f"hostile-{number}"), change, edit)
        code, said = check_release(clone, folder, *trusting, hang=HOSTILE_HANG)
        check(code == 1 and named in said, f"tools/check-release refuses {what}, naming it ({named})")


def check_against_rebuilds(clone, signed, unsigned, place, signer):
    """tools/check-release on both releases, and on downloads that are not what their commit gives."""
    # What the checker's own shell holds must not shape the rebuild.
    shaping = dict(os.environ, SOURCE_DATE_EPOCH="1", BRENNIK_SOURCE_COMMIT="0" * 40)
    code, said = check_release(clone, signed, "--signer", signer.fingerprint, environment=shaping)
    check(code == 0 and f"signed by CN=Brennik throwaway test signer, SHA-256 {signer.fingerprint}, a listed "
          f"release signer)" in said and "not the bytes Brennik published" in said,
          "tools/check-release accepts the signed zip, naming its signer, as no zip Brennik published")
    # The unsigned zip listed as published, as its SHA256SUMS line goes into the list.
    with open(os.path.join(unsigned, "SHA256SUMS")) as sums, \
            open(os.path.join(clone, "tools", "lib", "published-releases"), "a") as published:
        published.write(next(line for line in sums if line.rstrip().endswith(ZIP)))
    code, said = check_release(clone, unsigned, environment=shaping)
    check(code == 0 and "is the published release 2.0.0" in said,
          "tools/check-release accepts the unsigned zip, as the published release the list holds")
    program = bytearray(zipped_exe(unsigned))
    program[len(program) // 2] ^= 0x01
    code, said = check_release(clone, tampered(unsigned, os.path.join(place, "changed"),
                                                replaced("Brennik.exe", bytes(program))))
    check(code == 1 and "Brennik.exe is changed" in said, "tools/check-release refuses an exe changed by one byte")
    # Another build, validly signed by the release signer: only the rebuild tells it apart.
    work = os.path.join(place, "resigning")
    os.makedirs(work)
    resigned = signer.sign(bytes(program), work)
    folder = tampered(signed, os.path.join(place, "resigned"), replaced("Brennik.exe", resigned),
                      signature_file(signature_of(resigned)))
    code, said = check_release(clone, folder, "--signer", signer.fingerprint)
    check(code == 1 and "signature was made for another Brennik.exe" in said and "Brennik.exe is changed" in said
          and "the release itself differs" in said,
          "tools/check-release refuses another build signed by the release signer, as the release itself differing")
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
    # The release's own bytes under another version's name, with SHA256SUMS made anew.
    renamed = os.path.join(place, "renamed")
    shutil.copytree(unsigned, renamed)
    os.rename(os.path.join(renamed, ZIP), os.path.join(renamed, "Brennik-3.1-win32.zip"))
    write_sums(renamed, ["Brennik-3.1-win32.zip", "BUILDINFO"])
    code, said = check_release(clone, renamed, name="Brennik-3.1-win32.zip")
    check(code == 1 and "the rebuild's zip is named Brennik-2.0-win32.zip" in said,
          "tools/check-release refuses the release's bytes under another version's name")
    # A BUILDINFO changed after the sums were made: found before anything is rebuilt.
    edited = os.path.join(place, "edited")
    shutil.copytree(unsigned, edited)
    with open(os.path.join(edited, "BUILDINFO"), "a") as out:
        out.write(" zlib1g 1:0\n")
    code, said = check_release(clone, edited)
    check(code == 1 and "the sum of BUILDINFO is not the one SHA256SUMS lists" in said,
          "tools/check-release names a file whose sum does not match SHA256SUMS")


def released_with(signature, source, unsigned, clone, place, name):
    """A copy of the release folder source (in place/name) whose exe carries signature instead, attached
    as the rebuild attaches a download's signature, so that only the signature differs, and packed as
    tools/release packs, from the clone's last build of the same commit."""
    work = os.path.join(place, f"{name}-work")
    os.makedirs(work)
    # osslsigncode 2.5 reads a certificate table, later ones a PKCS#7.
    for form in (signature, table_form(signature)):
        with open(os.path.join(work, "new.sig"), "wb") as out:
            out.write(form)
        try:
            attached = osslsigncode(zipped_exe(unsigned), work, "attach-signature", "-sigin",
                                    os.path.join(work, "new.sig"))
            break
        except FileNotFoundError:
            continue
    folder = os.path.join(place, name)
    shutil.copytree(source, folder)
    with open(os.path.join(work, "Brennik.exe"), "wb") as out:
        out.write(attached)
    signature_file(signature_of(attached))(folder)
    pack(os.path.join(folder, ZIP), os.path.join(clone, "build", "win32"), os.path.join(work, "Brennik.exe"),
         [os.path.join(folder, "BUILDINFO"), os.path.join(folder, "Brennik.exe.sig")])
    return folder


def check_forged_intermediate(clone, issued_signed, unsigned, place, keys, issued, authority):
    """The CA-issued release with the certificate above its signer replaced by one of anyone's making:
    the authority's name and key, a validity of its own, an issuer claiming to be a root Windows
    trusts. The signer still verifies under it, and Windows would build its own chain; the check
    accepts the release, naming only the listed signer as fact, and none of the forger's names."""
    claimed_root = x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Microsoft Corporation"),
                              x509.NameAttribute(NameOID.COMMON_NAME, "Microsoft Root Certificate Authority 2010")])
    forged = Signer(keys, "forged-intermediate", "", subject_name=authority.name, issuer_name=claimed_root,
                    private_key=authority.private_key, authority=True,
                    valid=(datetime.datetime(2020, 1, 1), datetime.datetime(2040, 1, 1)))
    signature = with_certificate_set(signature_of(zipped_exe(issued_signed)), [issued.der, forged.der])
    folder = released_with(signature, issued_signed, unsigned, clone, place, "forged-intermediate")
    code, said = check_release(clone, folder, "--signer", issued.fingerprint)
    check(code == 0 and not any(claim in said for claim in ("throwaway authority", "Microsoft", "2040",
                                                             forged.fingerprint)),
          "tools/check-release accepts a forged certificate above the signer without naming anything of it")


def check_time_stamped(clone, issued_signed, unsigned, place, keys, issued, authority):
    """The CA-issued release, its chain without its root as signing tools write it, time-stamped by an
    authority under a root the check is told to trust: accepted after the rebuild, as Windows takes
    it; and refused, naming why, when the check trusts only the system's authorities."""
    stamping_root = Signer(keys, "stamping-root", "Brennik throwaway time-stamping root", authority=True)
    stamping = Signer(keys, "stamping", "Brennik throwaway time-stamping authority", usage="timeStamping",
                      issuer=stamping_root)
    trusted = os.path.join(keys, "time-stamping-roots.pem")
    shutil.copy(stamping_root.certificate, trusted)
    rootless = with_certificate_set(signature_of(zipped_exe(issued_signed)), [issued.der])
    stamped_signature = stamped(rootless, RFC3161_TYPE, time_stamp_token(
        rootless, stamping, datetime.datetime.now(datetime.timezone.utc)))
    folder = released_with(stamped_signature, issued_signed, unsigned, clone, place, "time-stamped")
    code, said = check_release(clone, folder, "--signer", issued.fingerprint, "--time-stamp-authorities", trusted)
    check(code == 0 and "a listed release signer" in said,
          "tools/check-release accepts a stamped release whose chain lacks its root, its authority trusted")
    code, said = check_release(clone, folder, "--signer", issued.fingerprint, hang=HOSTILE_HANG)
    check(code == 1 and "no time-stamping authority this system trusts" in said,
          "tools/check-release refuses the same stamp when this system does not trust its authority")


class Listener:
    """A TCP listener on 127.0.0.1 that counts who connects: the address a certificate names for
    its revocation list, which a check with no network must never reach."""

    def __init__(self, keys):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.address = f"http://127.0.0.1:{self.server.getsockname()[1]}"
        self.connections = 0
        threading.Thread(target=self._count, daemon=True).start()
        self.certificate = Signer(keys, "revocable", "Brennik revocable certificate", revocation_address=self.address)

    def _count(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connections += 1
            connection.close()


def signed_release(clone, folder, environment, signer):
    """tools/release signing with signer, which --signer names, its files copied into folder."""
    signing = dict(environment, BRENNIK_SIGN_KEY=signer.key, BRENNIK_SIGN_CERT=signer.certificate)
    release(clone, folder, signing, "--signer", signer.fingerprint)


def main():
    source, build, probe = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    # A folder of this run's own, kept when a check fails, so that what failed can be looked at.
    place = tempfile.mkdtemp(prefix="signing.", dir=build)
    clone = os.path.join(place, "brennik")
    clone_working_tree(source, clone)
    check_refuses_changed_checkouts(clone)
    keys = tempfile.mkdtemp()  # the key never lies in a build tree
    try:
        listener = Listener(keys)
        signer = Signer(keys, "signer", "Brennik throwaway test signer")
        # A signer issued by an authority, as every real one is, whose certificate names a
        # revocation list and an OCSP responder on the listener.
        authority = Signer(keys, "authority", "Brennik throwaway authority", authority=True)
        issued = Signer(keys, "issued", "Brennik throwaway issued signer", issuer=authority,
                        revocation_address=listener.address)
        environment = {name: value for name, value in os.environ.items() if not name.startswith("BRENNIK_SIGN_")}
        signing = dict(environment, BRENNIK_SIGN_KEY=signer.key, BRENNIK_SIGN_CERT=signer.certificate)
        refused = subprocess.run([os.path.join(clone, "tools", "release")], cwd=clone, env=signing,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        check(refused.returncode == 2 and "not a release signer" in refused.stderr,
              "tools/release refuses to sign with a certificate tools/lib/release-signers does not list")
        signed, unsigned = os.path.join(place, "signed"), os.path.join(place, "unsigned")
        issued_signed = os.path.join(place, "issued")
        signed_release(clone, issued_signed, environment, issued)
        signed_release(clone, signed, environment, signer)
        # The rest of what tools/release wrote for the signed release: the program and its debug information.
        built = os.path.join(place, "built")
        os.makedirs(built)
        for name in ("Brennik.exe", "Brennik.exe.debug"):
            shutil.copy(os.path.join(clone, "build", "win32", name), built)
        release(clone, unsigned, environment)
        check_signed_release(signed, unsigned, signer.certificate, signer.key, probe, build, place, built)
        check_hostile_signatures(clone, signed, unsigned, place, keys, signer, issued, issued_signed, listener)
        check_against_rebuilds(clone, signed, unsigned, place, signer)
        code, said = check_release(clone, issued_signed, "--signer", issued.fingerprint)
        check(code == 0 and f"signed by CN=Brennik throwaway issued signer, SHA-256 {issued.fingerprint}, a listed "
              f"release signer" in said and "throwaway authority" not in said,
              "tools/check-release accepts the release of a signer an authority issued, naming the signer alone")
        check_forged_intermediate(clone, issued_signed, unsigned, place, keys, issued, authority)
        check_time_stamped(clone, issued_signed, unsigned, place, keys, issued, authority)
        check(listener.connections == 0, f"no check reached the address a certificate names for its revocation "
              f"list ({listener.connections} connections)")
    finally:
        shutil.rmtree(keys)
    if FAILURES:
        print(f"what the checks made is kept in {place}")
        return 1
    shutil.rmtree(place, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
