#!/usr/bin/env python3
"""Runs a tick sequence in the native and the Windows build and compares every
tick's readouts, dot position and Earth square.

    compare.py [--sequence "random SEED N"] NATIVE WINDOWS-COMMAND...

Below the line "high-eccentricity" (random sequences only) the ticks carry the
solver's steps: there the two runtimes may take different Newton paths, which
is counted and reported, and the texts and pixels are compared as well.
"""
import argparse
import subprocess
import sys


def ticks(command):
    out = subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=600).stdout
    return out.decode().replace("\r\n", "\n").splitlines()


parser = argparse.ArgumentParser()
parser.add_argument("--sequence", default="")
parser.add_argument("native")
parser.add_argument("windows", nargs=argparse.REMAINDER)
options = parser.parse_args()
arguments = options.sequence.split()
ours, theirs = ticks([options.native, *arguments]), ticks([*options.windows, *arguments])
if len(ours) != len(theirs):
    sys.exit(f"native printed {len(ours)} lines, Windows {len(theirs)}")

differing, paths_differ, high = [], 0, 0
for a, b in zip(ours, theirs):
    shown_a, _, path_a = a.partition(" | ")
    shown_b, _, path_b = b.partition(" | ")
    if path_a:
        high += 1
        paths_differ += path_a != path_b
    if shown_a != shown_b:
        differing.append((a, b))
for a, b in differing[:10]:
    print(f"native  {a}\nwindows {b}")
compared = len(ours) - (1 if high else 0)
print(f"sequence '{options.sequence or 'fixed'}': {compared - len(differing)} of {compared} ticks agree "
      "in all four readouts, the dot and the Earth's square")
if high:
    print(f"above eccentricity 0.99: the solver's path differs in {paths_differ} of {high} ticks")
if differing:
    print(f"replay with: tick_sequence {options.sequence}" if options.sequence else "replay with: tick_sequence")
sys.exit(1 if differing else 0)
