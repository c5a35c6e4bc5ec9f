"""The certificates that may sign Brennik's releases, as release-signers lists
them by SHA-256 fingerprint: tools/release signs only with one, and
tools/check-release accepts a signed release only from one (tools/bin/signers
asks it for the shell).
"""
import argparse
import os
import re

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
