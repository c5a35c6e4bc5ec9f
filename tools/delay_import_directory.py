#!/usr/bin/env python3
"""Points a linked program's delay-import directory at the descriptors that
MinGW's delay-import libraries put into it. The linker leaves that header entry
empty; the program's own helper does not need it, but tools that list what a
program loads (and the import check) read delay-loaded DLLs from it.

    delay_import_directory.py NM PROGRAM
"""
import subprocess
import sys

import pefile

DESCRIPTOR_SIZE = 32


def main():
    nm, program = sys.argv[1], sys.argv[2]
    symbols = subprocess.run([nm, "--defined-only", program], check=True, stdout=subprocess.PIPE, text=True).stdout
    addresses = sorted(int(line.split()[0], 16) for line in symbols.splitlines()
                       if line.split()[-1].startswith("__DELAY_IMPORT_DESCRIPTOR_"))
    if not addresses:
        return
    if any(b - a != DESCRIPTOR_SIZE for a, b in zip(addresses, addresses[1:])):
        sys.exit(f"{program}: the delay-import descriptors do not lie side by side")
    pe = pefile.PE(program)
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]]
    entry.VirtualAddress = addresses[0] - pe.OPTIONAL_HEADER.ImageBase
    entry.Size = DESCRIPTOR_SIZE * len(addresses)
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    data = pe.write()
    pe.close()
    with open(program, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
