"""Packs the release zip and its SHA256SUMS from a Windows build folder, the same
bytes on every machine: Brennik.exe (or the signed copy --program names) and its
guide, in that order, each dated at the release's time (the build's
generated/release-time, in UTC) with fixed permissions, whatever the files' own
times, the time zone or the umask. SHA256SUMS, beside the zip, lists the zip
and the files given with --listed (BUILDINFO, the detached signature).
"""
import hashlib
import os
import time
import zipfile

# The zip's members, in their order.
PROGRAM, GUIDE = "Brennik.exe", "BrennikDocumentationV2.txt"
MEMBERS = (PROGRAM, GUIDE)
RELEASE_TIME = os.path.join("generated", "release-time")


def pack(archive, build, program=None, listed=()):
    """Writes the zip at archive from the build folder, with program in place of its Brennik.exe when
    given, and SHA256SUMS beside it; raises FileNotFoundError naming a file that is missing."""
    sources = {PROGRAM: program or os.path.join(build, PROGRAM), GUIDE: os.path.join(build, GUIDE)}
    for path in [os.path.join(build, RELEASE_TIME), *sources.values(), *listed]:
        if not os.path.isfile(path):
            raise FileNotFoundError(path)
    with open(os.path.join(build, RELEASE_TIME)) as stamped:
        epoch = int(stamped.read())
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip cannot date anything before 1980
    with zipfile.ZipFile(archive + ".new", "w") as release:
        for name in MEMBERS:
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3
            mode = 0o755 if name.endswith(".exe") else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            with open(sources[name], "rb") as data:
                release.writestr(entry, data.read(), compresslevel=9)
    os.replace(archive + ".new", archive)
    with open(os.path.join(os.path.dirname(archive), "SHA256SUMS"), "w", newline="\n") as sums:
        for path in [archive, *listed]:
            with open(path, "rb") as data:
                sums.write(f"{hashlib.sha256(data.read()).hexdigest()}  {os.path.basename(path)}\n")
