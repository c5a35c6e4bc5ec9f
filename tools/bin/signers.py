#!/usr/bin/python3
"""Asks the list of release signers (tools/lib/release-signers) about one
certificate.

    tools/bin/signers allows FINGERPRINT [--also FINGERPRINT]...

prints FINGERPRINT in its one written form (openssl's: upper case, colons) and
exits 0 when the list, or an --also, holds it; 1 when neither does; 2 when a
fingerprint or the list's line is no SHA-256 fingerprint.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from lib.arguments import ArgumentParser  # noqa: E402
from lib.signers import Unreadable, fingerprint_argument, listed  # noqa: E402


def main():
    parser = ArgumentParser(prog="tools/bin/signers", description=__doc__,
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
        parser.exit(2, f"tools/bin/signers: {failure}\n")
    print(arguments.fingerprint)
    return 0 if arguments.fingerprint in allowed else 1


if __name__ == "__main__":
    sys.exit(main())
