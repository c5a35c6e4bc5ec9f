#!/usr/bin/env python3
"""Builds the release zip with CPack and checks it holds just the program and its guide."""
import glob
import os
import subprocess
import sys
import zipfile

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
print(f"{os.path.basename(archive)}: {', '.join(names)}")
