#!/usr/bin/env python3
"""Finishes the delay imports of a linked program, which MinGW's delay-import
libraries leave half done:

- points the header's delay-import directory at their descriptors: the linker
  leaves it empty; the program's own helper does not need it, but tools that
  list what a program loads (and the import check) read it;
- keeps the sections that the helper writes to (each DLL's handle and address
  table) writable: binutils 2.44 (Debian 13) makes the import section, where the
  address table lies, read-only, and the first delayed call would crash.

    delay_imports.py NM PROGRAM [SYMBOLS]

SYMBOLS is the file that still has the program's symbols (its debug file, once
the program is stripped); by default the program itself.
"""
import argparse
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tools"))
from lib.arguments import ArgumentParser  # noqa: E402

DESCRIPTOR_SIZE = 32


def main():
    parser = ArgumentParser(prog="cmake/steps/delay_imports.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("nm", metavar="NM", help="the toolchain's nm, to find the delay-import descriptors")
    parser.add_argument("program", metavar="PROGRAM", help="the linked program, changed in place")
    parser.add_argument("symbols", metavar="SYMBOLS", nargs="?", help="the file with the program's symbols")
    arguments = parser.parse_args()
    import pefile  # Debian's python3-pefile; imported only once there is work for it

    nm, program, symbols = arguments.nm, arguments.program, arguments.symbols or arguments.program
    listing = subprocess.run([nm, "--defined-only", symbols], check=True, stdout=subprocess.PIPE, text=True).stdout
    addresses = sorted(int(line.split()[0], 16) for line in listing.splitlines()
                       if line.split()[-1].startswith("__DELAY_IMPORT_DESCRIPTOR_"))
    if not addresses:
        return
    if any(b - a != DESCRIPTOR_SIZE for a, b in zip(addresses, addresses[1:])):
        sys.exit(f"cmake/steps/delay_imports.py: {program}: the delay-import descriptors do not lie side by side")
    pe = pefile.PE(program)
    directory = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[directory]
    entry.VirtualAddress = addresses[0] - pe.OPTIONAL_HEADER.ImageBase
    entry.Size = DESCRIPTOR_SIZE * len(addresses)
    pe.parse_data_directories(directories=[directory])
    for descriptor in pe.DIRECTORY_ENTRY_DELAY_IMPORT:
        for rva in (descriptor.struct.pIAT, descriptor.struct.phmod):
            pe.get_section_by_rva(rva).IMAGE_SCN_MEM_WRITE = True
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    data = pe.write()
    pe.close()
    with open(program, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
