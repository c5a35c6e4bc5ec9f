#!/usr/bin/python3
"""What tools/check-release's own work costs on what a sender can shape, for
docs/performance.md: the Authenticode judgement of genuine time-stamped
signatures, their time-stamps verified whole, and of the costliest shapes a
signature can take, in this process;
then the whole check of the costliest downloads, in processor time, wall time
and peak memory. Needs the Windows build's Brennik.exe (tools/build win32)
and osslsigncode.

    bench/check-release-cost
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "tools"), os.path.join(ROOT, "tests", "release")]
PROGRAM = os.path.join(ROOT, "build", "win32", "Brennik.exe")
from lib.arguments import ArgumentParser  # noqa: E402


def judgements(keys):
    """(what, bytes, seconds) of the judge on each signature, and of a time-stamp's whole verification
    (tools/lib/timestamp.py, openssl included) against a root trusted for the purpose."""
    import datetime
    from lib import authenticode
    from lib import timestamp
    from cryptography.hazmat.primitives import serialization
    from asn1crypto import cms, core
    from lib.download import Program
    from forgery import (COUNTERSIGNATURE_TYPE, RFC3161_TYPE, Signer, countersignature, first_signer,
                         nested_countersignatures, stamped, time_stamp_token, with_certificates,
                         with_unsigned_attribute)
    with open(PROGRAM, "rb") as data:
        bare = data.read()
    years = (datetime.datetime(2020, 1, 1), datetime.datetime(2040, 1, 1))
    root = Signer(keys, "root", "Brennik bench root", authority=True, valid=years)
    authorities = os.path.join(keys, "authorities.pem")
    with open(authorities, "wb") as out:
        out.write(root.x509.public_bytes(serialization.Encoding.PEM))
    signer = Signer(keys, "signer", "Brennik bench signer")
    tsa = Signer(keys, "tsa", "Brennik bench time-stamping authority", usage="timeStamping", issuer=root, valid=years)
    plain = Program(signer.sign(bare, keys)).signature()
    now = datetime.datetime.now(datetime.timezone.utc)
    token = time_stamp_token(plain, tsa, now)
    padding = [cms.CMSAttribute({"type": "1.3.6.1.4.1.99999.4", "values": [core.OctetString(bytes(150_000))]})]
    shapes = [("a genuine RFC 3161 token, verified whole", stamped(plain, RFC3161_TYPE, token)),
              ("a genuine countersignature, verified whole", with_certificates(stamped(
                  plain, COUNTERSIGNATURE_TYPE, countersignature(plain, tsa, now)), [tsa.der])),
              ("a token padded with 150 KB, refused", stamped(plain, RFC3161_TYPE, time_stamp_token(
                  plain, tsa, now, unsigned=padding))),
              ("that token wrapped in a countersignature, refused", stamped(
                  plain, COUNTERSIGNATURE_TYPE, with_unsigned_attribute(first_signer(plain), RFC3161_TYPE, token))),
              ("150 nested countersignatures, refused", nested_countersignatures(plain, 150))]
    digest = authenticode.program_digest(bare)

    def openssl(command):
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode
    for what, signature in shapes:
        start = time.perf_counter()
        try:
            judged = authenticode.judge(signature, digest, {signer.fingerprint})
            if judged.timestamp:
                stamp = timestamp.read(judged.timestamp, judged.signer_info, judged.certificates, judged.signer)
                with tempfile.TemporaryDirectory() as work:
                    timestamp.verify(stamp, authorities, work, openssl)
        except (authenticode.Malformed, authenticode.Refused):
            pass
        yield what, len(signature), time.perf_counter() - start


def linked_download(folder):
    """The costliest download by its files: SHA256SUMS naming 150 hard links to one 16 MiB file."""
    with zipfile.ZipFile(os.path.join(folder, "Brennik-2.0-win32.zip"), "w") as archive:
        archive.writestr("Brennik.exe", b"MZ")
    with open(os.path.join(folder, "BUILDINFO"), "w") as out:
        out.write("Source: Brennik\n")
    with open(os.path.join(folder, "big.bin"), "wb") as out:
        out.truncate(16 * 1024 * 1024)
    lines = []
    for name in ("Brennik-2.0-win32.zip", "BUILDINFO"):
        with open(os.path.join(folder, name), "rb") as data:
            lines.append(f"{hashlib.sha256(data.read()).hexdigest()}  {name}")
    for number in range(150):
        os.link(os.path.join(folder, "big.bin"), os.path.join(folder, f"link{number}.bin"))
        lines.append(f"{'0' * 64}  link{number}.bin")
    with open(os.path.join(folder, "SHA256SUMS"), "w") as out:
        out.write("\n".join(lines) + "\n")


def whole_check(folder):
    """(exit code, wall seconds, processor seconds, peak resident MiB) of tools/check-release."""
    start = time.perf_counter()
    process = subprocess.Popen([os.path.join(ROOT, "tools", "check-release"), "Brennik-2.0-win32.zip"], cwd=folder,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    return (os.waitstatus_to_exitcode(status), time.perf_counter() - start, usage.ru_utime + usage.ru_stime,
            usage.ru_maxrss / 1024)


def main():
    parser = ArgumentParser(prog="bench/check-release-cost", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.parse_args()
    if not os.path.isfile(PROGRAM):
        parser.exit(2, f"bench/check-release-cost: no {PROGRAM}; run tools/build win32 first\n")
    with tempfile.TemporaryDirectory() as keys:
        for what, size, seconds in judgements(keys):
            print(f"judged in {seconds:.3f} s: {what} ({size} bytes)")
    with tempfile.TemporaryDirectory() as folder:
        linked_download(folder)
        code, wall, processor, peak = whole_check(folder)
        print(f"checked in {wall:.2f} s ({processor:.2f} s of processor time, {peak:.0f} MiB at most, exit {code}): "
              f"SHA256SUMS naming 150 hard links to one 16 MiB file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
