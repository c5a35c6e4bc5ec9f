#!/usr/bin/env python3
"""Runs the tick sequence in the native and the Windows build and compares
every tick's readouts and dot position."""
import subprocess
import sys

native, windows = sys.argv[1], sys.argv[2:]


def ticks(command):
    out = subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=300).stdout
    return out.decode().replace("\r\n", "\n").splitlines()


ours, theirs = ticks([native]), ticks(windows)
if len(ours) != len(theirs):
    sys.exit(f"native printed {len(ours)} ticks, Windows {len(theirs)}")
differing = [(a, b) for a, b in zip(ours, theirs) if a != b]
for a, b in differing[:10]:
    print(f"native  {a}\nwindows {b}")
print(f"{len(ours) - len(differing)} of {len(ours)} ticks agree in all four readouts and both positions")
sys.exit(1 if differing else 0)
