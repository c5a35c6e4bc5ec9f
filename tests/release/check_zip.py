#!/usr/bin/env python3
"""Builds the release zip and checks it: just the program, stripped of its debug
information, and its guide with Windows line endings; the program's PE header as Windows' release checks
ask (NX, ASLR, no section both writable and executable, no structured exception
handlers, Windows Vista as the oldest system), stamped with the release's time;
and SHA256SUMS naming the zip's sum.

    check_zip.py CMAKE BUILD_DIR RELEASE_TIME OBJDUMP
"""
import glob
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree
import zipfile

import pefile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def installed_versions(names):
    """{package: version} of those dpkg says are installed, asked here in its own words, not
    through tools/lib/buildinfo.py, so that a fault there cannot compare nothing with nothing."""
    done = subprocess.run(["dpkg-query", "-W", "-f", "${binary:Package} ${Version} ${Status}\n", *names],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return {line.split()[0].split(":")[0]: line.split()[1] for line in done.stdout.splitlines()
            if line.endswith(" ok installed")}

cmake, build, release_time, objdump = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
for old in glob.glob(os.path.join(build, "Brennik-*-win32.zip")) + [os.path.join(build, "SHA256SUMS")]:
    if os.path.exists(old):
        os.remove(old)
subprocess.run([cmake, "--build", build, "--target", "release_zip"], check=True, stdout=subprocess.DEVNULL)
(archive,) = glob.glob(os.path.join(build, "Brennik-*-win32.zip"))
with zipfile.ZipFile(archive) as release:
    names = sorted(release.namelist())
    program = release.read("Brennik.exe")
    guide = release.read("BrennikDocumentationV2.txt")
expected = ["Brennik.exe", "BrennikDocumentationV2.txt"]
if names != expected:
    sys.exit(f"{archive} holds {names}, not {expected}")


def packings(data):
    """(name, method, version needed) of each member, from the zip's own central and local
    headers: what Windows' zip folders read, whatever Python's reader also understands."""
    end = data.rindex(b"PK\x05\x06")
    count, _, at = struct.unpack_from("<HII", data, end + 10)
    found = []
    for _ in range(count):
        signature, needed, method, name_length, extra_length, comment_length, local = struct.unpack_from(
            "<I2xH2xH16xHHH8xI", data, at)
        name = data[at + 46:at + 46 + name_length].decode("utf-8", "replace")
        local_needed, local_method = struct.unpack_from("<4xH2xH", data, local)
        found.append((name, method, needed))
        if (signature, data[local:local + 4], local_method, local_needed) != (0x02014b50, b"PK\x03\x04", method,
                                                                            needed):
            found.append((name, "central and local headers differ", None))
        at += 46 + name_length + extra_length + comment_length
    return found


# Stored (0) or deflated (8), needing no more than version 2.0: what every Windows since XP opens.
with open(archive, "rb") as data:
    unopenable = [entry for entry in packings(data.read()) if entry[1] not in (0, 8) or entry[2] > 20]
if unopenable:
    sys.exit(f"{archive} holds members Windows' zip folders cannot open (name, method, version needed): "
             f"{unopenable}")
# The guide as Notepad before Windows 10 1809 can read it: CR LF ending every line.
with open(os.path.join(ROOT, "docs", "BrennikDocumentationV2.txt"), "rb") as data:
    written = data.read()
bare = guide.replace(b"\r\n", b"").count(b"\n")
if bare or not guide.endswith(b"\r\n") or guide.replace(b"\r\n", b"\n") != written.replace(b"\r\n", b"\n"):
    sys.exit(f"the zipped guide is not docs/BrennikDocumentationV2.txt with CR LF ending every line ({bare} bare LFs)")

with open(os.path.join(build, "SHA256SUMS")) as sums:
    listed = sums.read()
expected = ""
for path in (archive, os.path.join(build, "BUILDINFO")):
    with open(path, "rb") as data:
        expected += f"{hashlib.sha256(data.read()).hexdigest()}  {os.path.basename(path)}\n"
if listed != expected:
    sys.exit(f"SHA256SUMS says {listed!r}, not {expected!r}")
with open(os.path.join(build, "BUILDINFO")) as info:
    recorded = info.read()
with open(os.path.join(build, "generated", "source-commit")) as commit:
    source_commit = commit.read().strip()
if f"Commit: {source_commit}\n" not in recorded:
    sys.exit(f"BUILDINFO names another commit than {source_commit}:\n{recorded}")
# Every installed package that shapes the release's bytes, with its installed
# version: the compiler and its runtime (libgcc is linked into the program), the
# binutils, the MinGW-w64 headers and libraries, CMake, and the Python, zlib and
# pefile that write the zip and finish the header.
SHAPING = ("gcc-mingw-w64-i686-posix", "g++-mingw-w64-i686-posix", "gcc-mingw-w64-i686-posix-runtime",
           "gcc-mingw-w64-base", "binutils-mingw-w64-i686", "mingw-w64-common", "mingw-w64-i686-dev", "cmake",
           "python3", "zlib1g", "python3-pefile")
installed = installed_versions(SHAPING)
if len(installed) < len(SHAPING) - 2:  # two names differ a little between Debian releases
    sys.exit(f"dpkg lists only {sorted(installed)} of the packages that shape the release")
for package, version in installed.items():
    if f"\n {package} {version}\n" not in recorded:
        sys.exit(f"BUILDINFO lacks {package} {version}:\n{recorded}")
# The debug information kept beside the zip must hold the line table docs/windows.md's addr2line recipe reads.
headers = subprocess.run([objdump, "-h", os.path.join(build, "Brennik.exe.debug")], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
kept = set(re.findall(r"^\s*\d+\s+(\.debug_\w+)", headers, re.MULTILINE))
if not {".debug_info", ".debug_line"} <= kept:
    sys.exit(f"Brennik.exe.debug holds no line table: its debug sections are {sorted(kept)}")



def section_name(pe, section):
    """A section's name; one longer than eight letters is looked up in the string table."""
    name = section.Name.rstrip(b"\0").decode("latin-1")
    if name.startswith("/") and pe.FILE_HEADER.PointerToSymbolTable:
        header = pe.FILE_HEADER
        at = header.PointerToSymbolTable + 18 * header.NumberOfSymbols + int(name[1:])
        name = pe.__data__[at:pe.__data__.index(b"\0", at)].decode("latin-1")
    return name


pe = pefile.PE(data=program)
problems = []
# Windows refuses to start a program whose manifest is not well-formed XML ("side-by-side configuration").
manifests = [pe.get_data(entry.data.struct.OffsetToData, entry.data.struct.Size)
             for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]
             for name in kind.directory.entries for entry in name.directory.entries]
if len(manifests) != 1:
    problems.append(f"{len(manifests)} manifests, not one")
ASSEMBLY, TRUST = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
# The manifest as the side-by-side loader reads it: elements in their namespaces, with
# their attributes and children; comments and the blanks between elements are not read.
# Trust information only, to run as the invoker, and nothing else: a second trustInfo
# or requestedExecutionLevel makes Windows refuse to start the program.
EXPECTED_MANIFEST = (f"{ASSEMBLY}assembly", {"manifestVersion": "1.0"}, [
    (f"{TRUST}trustInfo", {}, [(f"{TRUST}security", {}, [(f"{TRUST}requestedPrivileges", {}, [
        (f"{TRUST}requestedExecutionLevel", {"level": "asInvoker", "uiAccess": "false"}, [])])])])])


def shape(element):
    """An element as (tag, attributes, children), refusing text where the loader takes none."""
    if (element.text or "").strip() or (element.tail or "").strip():
        raise ValueError(f"text in <{element.tag}>")
    return element.tag, dict(element.attrib), [shape(child) for child in element]


for manifest in manifests:
    try:
        found = shape(xml.etree.ElementTree.fromstring(manifest))
    except xml.etree.ElementTree.ParseError as failure:
        problems.append(f"its manifest is not well-formed XML: {failure}")
    except ValueError as failure:
        problems.append(f"its manifest holds {failure}")
    else:
        if found != EXPECTED_MANIFEST:
            problems.append(f"its manifest is not trust information alone, to run as the invoker: {found}")
if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
    problems.append(f"machine {pe.FILE_HEADER.Machine:#x}, not i386")
if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
    problems.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not the Windows GUI")
for flag in ("IMAGE_DLLCHARACTERISTICS_NX_COMPAT", "IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE",
             "IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"):
    if not getattr(pe.OPTIONAL_HEADER, flag):
        problems.append(f"{flag} is not set")
header = pe.OPTIONAL_HEADER
for what, major, minor in (("OS", header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion),
                           ("subsystem", header.MajorSubsystemVersion, header.MinorSubsystemVersion)):
    if (major, minor) != (6, 0):
        problems.append(f"{what} version {major}.{minor}, not 6.0 (Windows Vista)")
for section in pe.sections:
    if section.IMAGE_SCN_MEM_WRITE and section.IMAGE_SCN_MEM_EXECUTE:
        problems.append(f"section {section_name(pe, section)} is both writable and executable")
if not header.IMAGE_DLLCHARACTERISTICS_NO_SEH:
    problems.append("IMAGE_DLLCHARACTERISTICS_NO_SEH is not set")
# A handler is registered by linking it into the chain at fs:0; the flag is
# true only while no code of the program touches it.
with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "Brennik.exe"), "wb") as copy:
        copy.write(program)
    listing = subprocess.run([objdump, "-d", os.path.join(work, "Brennik.exe")], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
chain = [line.strip() for line in listing.splitlines() if re.search(r"%fs:0x0\b", line)]
if chain:
    problems.append(f"code touches the exception handler chain at fs:0, so NO_SEH would be false: {chain[:3]}")
if pe.FILE_HEADER.TimeDateStamp != release_time:
    problems.append(f"time stamp {pe.FILE_HEADER.TimeDateStamp}, not the release's {release_time}")
if pe.OPTIONAL_HEADER.CheckSum != pe.generate_checksum():
    problems.append(f"header checksum {pe.OPTIONAL_HEADER.CheckSum:#x}, not {pe.generate_checksum():#x}")
sections = [section_name(pe, section) for section in pe.sections]
debug = [name for name in sections if name.startswith(".debug") or name.startswith("/")]
if debug or pe.FILE_HEADER.NumberOfSymbols:
    problems.append(f"carries debug information: sections {debug}, {pe.FILE_HEADER.NumberOfSymbols} symbols")
if ".text" not in sections or ".rsrc" not in sections:
    problems.append(f"has sections {sections}")
if problems:
    sys.exit("Brennik.exe in the zip: " + "; ".join(problems))
print(f"{os.path.basename(archive)}: {', '.join(names)}; Brennik.exe {len(program)} bytes, "
      f"sections {' '.join(sections)}, stamped {release_time}")
