#!/usr/bin/env python3
"""The certificates that may sign Brennik's releases, as release-signers lists
them by SHA-256 fingerprint: tools/release signs only with one, and
tools/check-release accepts a signed release only from one.

    signers.py allows FINGERPRINT [--also FINGERPRINT]...

prints FINGERPRINT in its one written form (openssl's: upper case, colons) and
exits 0 when the list, or an --also, holds it; 1 when neither does; 2 when a
fingerprint or the list's line is no SHA-256 fingerprint.
"""
import argparse
import os
import re
import sys
from arguments import ArgumentParser

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "release-signers")


class Unreadable(Exception):
    """The list cannot be read, or holds a line that is no fingerprint."""


def canonical(text):
    """A SHA-256 fingerprint as openssl prints it, from one with colons or without, in either case; or None."""
    digits = re.sub(r"[:\s]", "", text).upper()
    if not re.fullmatch(r"[0-9A-F]{64}", digits):
        return None
    return ":".join(digits[at:at + 2] for at in range(0, 64, 2))


def listed(also=()):
    """The fingerprints the list holds, with those of also (each already canonical)."""
    trusted = set(also)
    try:
        with open(LIST) as lines:
            text = lines.read()
    except OSError as failure:
        raise Unreadable(f"cannot read the list of release signers: {failure.strerror} ({LIST})") from None
    for number, line in enumerate(text.splitlines(), 1):
        fingerprint = line.partition("#")[0]  # the rest names the signer, for whoever reads the list
        if not fingerprint.strip():
            continue
        normal = canonical(fingerprint)
        if normal is None:
            raise Unreadable(f"{LIST}'s line {number} is no SHA-256 fingerprint")
        trusted.add(normal)
    return trusted


def fingerprint_argument(text):
    normal = canonical(text)
    if normal is None:
        raise argparse.ArgumentTypeError(f"not a SHA-256 fingerprint: {text!r}")
    return normal


def main():
    parser = ArgumentParser(prog="tools/lib/signers.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("question", choices=["allows"], help="what to ask of the list")
    parser.add_argument("fingerprint", metavar="FINGERPRINT", type=fingerprint_argument,
                        help="a certificate's SHA-256 fingerprint")
    parser.add_argument("--also", metavar="FINGERPRINT", action="append", default=[], type=fingerprint_argument,
                        help="one more fingerprint to allow")
    arguments = parser.parse_args()
    try:
        allowed = listed(arguments.also)
    except Unreadable as failure:
        parser.exit(2, f"tools/lib/signers.py: {failure}\n")
    print(arguments.fingerprint)
    return 0 if arguments.fingerprint in allowed else 1


if __name__ == "__main__":
    sys.exit(main())
