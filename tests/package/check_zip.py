#!/usr/bin/env python3
"""Builds the release zip with CPack and checks it holds just the program, stripped
of its debug information, and its guide."""
import glob
import os
import struct
import subprocess
import sys
import zipfile


def section_names(pe):
    """The names of a PE file's sections, long ones looked up in its string table."""
    header = struct.unpack_from("<I", pe, 0x3C)[0]
    sections, symbols_at, symbols, optional_size = struct.unpack_from("<2xHxxxxIIH", pe, header + 4)
    strings_at = symbols_at + 18 * symbols
    names = []
    for i in range(sections):
        raw = pe[header + 24 + optional_size + 40 * i:][:8].rstrip(b"\0").decode("latin-1")
        if raw.startswith("/") and symbols_at:
            offset = strings_at + int(raw[1:])
            raw = pe[offset:pe.index(b"\0", offset)].decode("latin-1")
        names.append(raw)
    return names, symbols


cpack, build = sys.argv[1], sys.argv[2]
for old in glob.glob(os.path.join(build, "Brennik-*-win32.zip")):
    os.remove(old)
subprocess.run([cpack, "-G", "ZIP"], cwd=build, check=True, stdout=subprocess.DEVNULL)
(archive,) = glob.glob(os.path.join(build, "Brennik-*-win32.zip"))
with zipfile.ZipFile(archive) as release:
    names = sorted(release.namelist())
    program = release.read("Brennik.exe")
expected = ["Brennik.exe", "BrennikDocumentationV2.txt"]
if names != expected:
    sys.exit(f"{archive} holds {names}, not {expected}")
if program[:2] != b"MZ" or b"PE\0\0\x4c\x01" not in program[:1024]:
    sys.exit("Brennik.exe in the zip is not a 32-bit PE")
sections, symbols = section_names(program)
debug = [name for name in sections if name.startswith(".debug") or name.startswith("/")]
if debug or symbols:
    sys.exit(f"Brennik.exe in the zip carries debug information: sections {debug}, {symbols} symbols")
if ".text" not in sections or ".rsrc" not in sections:
    sys.exit(f"Brennik.exe in the zip has sections {sections}")
print(f"{os.path.basename(archive)}: {', '.join(names)}; Brennik.exe {len(program)} bytes, sections {' '.join(sections)}")
