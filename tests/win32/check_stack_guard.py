#!/usr/bin/env python3
"""The stack guard and the fortified string functions stop an overflow in a
program built with Brennik's flags (stack_overflow.exe): it starts, and never
prints a line after its overflow. Its exit code alone tells too little: under
Wine a program stopped by the guard's trap may still end with 0.

    check_stack_guard.py WINE_RUN STACK_OVERFLOW_EXE
"""
import subprocess
import sys

wine_run, program = sys.argv[1], sys.argv[2]
failed = False
# A few bytes past the 8-byte array: enough to break the guard, too few to crash
# by themselves. What each must never print: the line after the overflow
# returns and, for the copy, the line after the copy itself.
# The array of ints is one that plain -fstack-protector leaves unguarded: only -strong stops it.
for kind, argument, never in (("stack", "16", ("returned",)), ("fortify", "A" * 15, ("copied", "returned")),
                              ("strong", "4", ("returned",))):
    done = subprocess.run([wine_run, program, kind, argument], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120)
    lines = done.stdout.decode("latin-1").split()
    reached = [word for word in never if word in lines]
    if "overflowing" not in lines:
        print(f"{kind}: the program did not start (exit {done.returncode}, printed {lines})")
        failed = True
    elif reached:
        print(f"{kind}: the overflow went on to print {reached} (exit {done.returncode})")
        failed = True
    else:
        print(f"{kind}: stopped at the overflow (exit {done.returncode})")
sys.exit(1 if failed else 0)
