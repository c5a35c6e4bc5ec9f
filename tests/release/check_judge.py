#!/usr/bin/env python3
"""The Authenticode judge on signatures made for the purpose, without a rebuild:
genuine kinds Windows takes are accepted; the rules Windows holds a
code-signing chain to refuse what breaks them, naming the rule; a signature
nested or shaped to make the reading slow, to crash it or to slip past DER is
refused in one Malformed or Refused, each within a bound of seconds; and a
table of time-stamps, genuine and hostile, each verified whole against a root
the table trusts, with its verdict and its one line.

    check_judge.py SOURCE_DIR PROGRAM
"""
import datetime
import os
import signal
import subprocess
import sys
import tempfile
import unittest

from asn1crypto import cms, core
from cryptography import x509
from cryptography.hazmat.primitives import serialization
from cryptography.x509.oid import ExtendedKeyUsageOID, ObjectIdentifier

import forgery
from forgery import (COUNTERSIGNATURE_TYPE, RFC3161_TYPE, Signer, countersignature, encoded, first_signer,
                     nested_countersignatures, stamped, time_stamp_token,
                     with_certificate_set, with_certificates, with_signing_certificate_v2,
                     with_unknown_signature_algorithm, with_unsigned_attribute)

SOURCE, PROGRAM = None, None
# No judgement of a signature of some kilobytes may take longer than this.
BOUND = 20


class OutOfTime(Exception):
    pass


def judged(signature, program, trusted):
    """authenticode.judge, and the reading of its time-stamp if it has one, within BOUND seconds."""
    def out_of_time(*_):
        raise OutOfTime(f"the judgement took more than {BOUND} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(BOUND)
    try:
        verdict = authenticode.judge(signature, authenticode.program_digest(program), trusted)
        if verdict.timestamp:
            timestamp.read(verdict.timestamp, verdict.signer_info, verdict.certificates, verdict.signer)
        return verdict
    finally:
        signal.alarm(0)


def openssl(command):
    """openssl's exit code, within BOUND seconds."""
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=BOUND).returncode


class WithProgram(unittest.TestCase):
    """Tests with the program to sign, and a folder for their throwaway keys."""

    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory()
        with open(PROGRAM, "rb") as data:
            cls.program = data.read()

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()


class Judge(WithProgram):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        keys = cls.keys.name
        cls.root = Signer(keys, "root", "Brennik test root", authority=True)
        cls.intermediate = Signer(keys, "intermediate", "Brennik test intermediate", authority=True, issuer=cls.root)
        cls.leaf = Signer(keys, "leaf", "Brennik test leaf", issuer=cls.intermediate)
        cls.tsa = Signer(keys, "tsa", "Brennik test time-stamping authority", usage="timeStamping", issuer=cls.root)

    def signature(self, signer, certificates=None):
        """The PKCS#7 of the program signed by signer, with certificates (a PEM file) or its chain."""
        work = tempfile.mkdtemp(dir=self.keys.name)
        signed = signer.sign(self.program, work, certificates=certificates)
        return download.Program(signed).signature()

    def pem_of(self, name, *signers):
        path = os.path.join(self.keys.name, f"{name}.chain.pem")
        with open(path, "w") as out:
            for signer in signers:
                with open(signer.certificate) as pem:
                    out.write(pem.read().split("-----END CERTIFICATE-----")[0] + "-----END CERTIFICATE-----\n")
        return path

    def test_genuine_kinds_are_accepted(self):
        keys = self.keys.name
        pss_authority = Signer(keys, "pss-authority", "Brennik test PSS authority", authority=True, pss=True)
        under_pss = Signer(keys, "under-pss", "Brennik test signer under PSS", issuer=pss_authority, pss=True)
        signer = Signer(keys, "plain", "Brennik test signer")
        plain = self.signature(signer)
        now = datetime.datetime.now(datetime.timezone.utc)
        for what, signature, trusted in (
                ("a chain without its root, which Windows finds in its store",
                 self.signature(self.leaf, self.pem_of("no-root", self.leaf, self.intermediate)), self.leaf),
                ("a chain whose authority signs with RSASSA-PSS", self.signature(under_pss), under_pss),
                ("a countersignature time-stamp, its authority's certificate beside the signer's",
                 with_certificates(stamped(plain, COUNTERSIGNATURE_TYPE, countersignature(plain, self.tsa, now)),
                                   [self.tsa.der]), signer)):
            with self.subTest(what):
                verdict = judged(signature, self.program, {trusted.fingerprint})
                self.assertEqual(verdict.signer.fingerprint, trusted.fingerprint)

    def test_what_windows_refuses_in_a_chain_is_refused_naming_the_rule(self):
        keys = self.keys.name
        usage_without_signing = x509.KeyUsage(False, False, True, False, False, False, False, False, False)
        unknown_critical = x509.UnrecognizedExtension(ObjectIdentifier("1.3.6.1.4.1.99999.1"), b"\x05\x00")
        plain_issuer = Signer(keys, "plain-issuer", "Brennik test issuer that is no authority")
        servers_authority = Signer(keys, "servers-authority", "Brennik test authority for TLS servers",
                                   authority=True, usage="serverAuth")
        odd_authority = Signer(keys, "odd-authority", "Brennik test authority with an unknown critical extension",
                               authority=True, extensions=[(unknown_critical, True)])
        for what, signer, words in (
                ("a signer whose key may not sign",
                 Signer(keys, "no-signing", "Brennik no signing", extensions=[(usage_without_signing, True)]),
                 "digitalSignature"),
                ("a signer with an unknown critical extension",
                 Signer(keys, "unknown-ext", "Brennik unknown", extensions=[(unknown_critical, True)]),
                 "does not know as critical"),
                ("an issuer that is no authority",
                 Signer(keys, "under-plain", "Brennik under plain", issuer=plain_issuer), "is no authority"),
                ("an issuer for TLS servers only",
                 Signer(keys, "under-servers", "Brennik under servers", issuer=servers_authority),
                 "not for code signing"),
                ("an issuer with an unknown critical extension",
                 Signer(keys, "under-odd-authority", "Brennik under odd", issuer=odd_authority),
                 "above its signer that calls itself CN=Brennik test authority with an unknown critical extension "
                 "marks an extension Windows does not know as critical")):
            with self.subTest(what):
                with self.assertRaises(authenticode.Refused) as refused:
                    judged(self.signature(signer), self.program, {signer.fingerprint})
                self.assertIn(words, str(refused.exception))

    def test_a_signature_shaped_to_be_slow_or_to_crash_is_judged_within_the_bound(self):
        keys = self.keys.name
        signer = Signer(keys, "shaped", "Brennik shaped")
        plain = self.signature(signer)
        # A token with the attribute real authorities write, wrapped in one more countersignature: its
        # reading must cost what its bytes cost, to the countersignature's refusal.
        token = with_signing_certificate_v2(self.signature(self.tsa), self.tsa.der)
        wrapped = with_unsigned_attribute(first_signer(plain), RFC3161_TYPE, token)
        # An issuer that signs in a way no one knows, below a root the signature carries.
        unknown_root = Signer(keys, "unknown-root", "Brennik unknown root", authority=True)
        odd = Signer(keys, "odd", "Brennik odd issuer", authority=True, issuer=unknown_root)
        under_odd = Signer(keys, "under-odd", "Brennik under odd", issuer=odd)
        odd_chain = [under_odd.der, with_unknown_signature_algorithm(odd.der), unknown_root.der]
        for what, signature, trusted, words in (
                ("a slow token", stamped(plain, COUNTERSIGNATURE_TYPE, wrapped), signer, "unsigned attributes"),
                ("150 nested countersignatures", nested_countersignatures(plain, 150), signer, "nests more than"),
                ("its outer length written with a leading zero byte", longer_length(plain), signer,
                 "written longer than DER writes it"),
                ("an issuer that signs with an unknown algorithm",
                 with_certificate_set(self.signature(under_odd), odd_chain), under_odd, "beyond its signer's chain")):
            with self.subTest(what):
                with self.assertRaises((authenticode.Malformed, authenticode.Refused)) as refused:
                    judged(signature, self.program, {trusted.fingerprint})
                self.assertIn(words, str(refused.exception))


def longer_length(signature):
    """signature with its outer length written in one byte more than DER writes it, that byte zero."""
    _, start, end = forgery.tlv(signature)
    size = (end - start).to_bytes(start - 2 + 1, "big")
    return bytes([signature[0], 0x80 | len(size)]) + size + signature[start:]


def utc(*date):
    return datetime.datetime(*date, tzinfo=datetime.timezone.utc)


def with_two_stamps(signature, first, second):
    """signature whose signer carries two RFC 3161 time-stamp attributes, first and second."""
    def carrying(signer_info):
        parts = [part for part in forgery.children(signer_info[forgery.tlv(signer_info)[1]:]) if part[0] != 0xa1]
        stamps = b"".join(encoded(0x30, RFC3161_TYPE + encoded(0x31, token)) for token in (first, second))
        return encoded(0x30, b"".join(parts) + encoded(0xa1, stamps))
    return forgery.replaced_at(signature, forgery.SIGNER, carrying)


class TimeStamps(WithProgram):
    """A table of time-stamps, each made for the purpose, under a root the table trusts as the
    system's: each row's verdict, and the one line a refusal gives."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        keys = cls.keys.name
        years = (datetime.datetime(2020, 1, 1), datetime.datetime(2040, 1, 1))
        cls.root = Signer(keys, "root", "Brennik test trusted root", authority=True, valid=years)
        cls.authorities = os.path.join(keys, "authorities.pem")
        with open(cls.authorities, "wb") as out:
            out.write(cls.root.x509.public_bytes(serialization.Encoding.PEM))
        cls.tsa = Signer(keys, "tsa", "Brennik test time-stamping authority", usage="timeStamping", issuer=cls.root,
                         valid=years)
        cls.intermediate = Signer(keys, "intermediate", "Brennik test intermediate", authority=True, issuer=cls.root,
                                  valid=years)
        cls.signer = Signer(keys, "signer", "Brennik test stamped signer", issuer=cls.intermediate, valid=years)

    def signed(self, signer, with_root=True):
        """The program's signature by signer, its chain with or without the root."""
        work = tempfile.mkdtemp(dir=self.keys.name)
        chain = os.path.join(work, "chain.pem")
        with open(chain, "wb") as out:
            for link in signer.chain[:None if with_root else -1]:
                out.write(link.x509.public_bytes(serialization.Encoding.PEM))
        return download.Program(signer.sign(self.program, work, certificates=chain)).signature()

    def verdict(self, signature, signer):
        """"accepted", or the refusal's line: the judgement, the time-stamp read and verified against
        the table's root, and the chain judged at the time it verified."""
        try:
            judged = authenticode.judge(signature, authenticode.program_digest(self.program), {signer.fingerprint})
            at = datetime.datetime.now(datetime.timezone.utc)
            if judged.timestamp:
                stamp = timestamp.read(judged.timestamp, judged.signer_info, judged.certificates, judged.signer)
                with tempfile.TemporaryDirectory() as work:
                    timestamp.verify(stamp, self.authorities, work, openssl)
                at = stamp.time
            authenticode.check_valid_at(judged, at, judged.timestamp)
        except (authenticode.Refused, authenticode.Malformed) as refused:
            return str(refused)
        return "accepted"

    def token(self, signature, authority=None, at=None, **options):
        return stamped(signature, RFC3161_TYPE, time_stamp_token(
            signature, authority or self.tsa, at or datetime.datetime.now(datetime.timezone.utc), **options))

    def countersigned(self, signature, authority=None, at=None, certificates=None):
        authority = authority or self.tsa
        return with_certificates(stamped(signature, COUNTERSIGNATURE_TYPE, countersignature(
            signature, authority, at or datetime.datetime.now(datetime.timezone.utc))),
            [link.der for link in (certificates if certificates is not None else [authority])])

    def test_genuine_time_stamps_move_the_judgement(self):
        keys = self.keys.name
        in_2025 = utc(2025, 6, 1)
        expired = Signer(keys, "expired", "Brennik test signer of 2025", issuer=self.intermediate,
                         valid=(datetime.datetime(2025, 1, 1), datetime.datetime(2025, 12, 31)))
        broad = Signer(keys, "broad", "Brennik test countersigner of many purposes",
                       usage=("timeStamping", "codeSigning"), issuer=self.root, valid=(datetime.datetime(2020, 1, 1),
                                                                                      datetime.datetime(2040, 1, 1)))
        with_root, without_root = self.signed(self.signer), self.signed(self.signer, with_root=False)
        for what, signature, signer in (
                ("an RFC 3161 token, the signer's chain with its root", self.token(with_root), self.signer),
                ("an RFC 3161 token, the signer's chain without its root", self.token(without_root), self.signer),
                ("an RFC 3161 token whose certificates stand in the authority's own order",
                 self.token(without_root, certificates=[self.root.der, self.tsa.der]), self.signer),
                ("a countersignature, the signer's chain with its root", self.countersigned(with_root), self.signer),
                ("a countersignature, the signer's chain without its root", self.countersigned(without_root),
                 self.signer),
                ("a countersignature by an authority with time-stamping among its purposes",
                 self.countersigned(without_root, broad), self.signer),
                ("an RFC 3161 token made while a signer since expired was valid",
                 self.token(self.signed(expired, with_root=False), at=in_2025), expired),
                ("a countersignature made while a signer since expired was valid",
                 self.countersigned(self.signed(expired), at=in_2025), expired)):
            with self.subTest(what):
                self.assertEqual(self.verdict(signature, signer), "accepted")

    def test_a_time_stamp_that_does_not_verify_whole_is_refused_naming_why(self):
        keys = self.keys.name
        years = (datetime.datetime(2020, 1, 1), datetime.datetime(2040, 1, 1))
        untrusted_root = Signer(keys, "untrusted-root", "Brennik test root nobody trusts", authority=True, valid=years)
        untrusted = Signer(keys, "untrusted", "Brennik test authority nobody trusts", usage="timeStamping",
                           issuer=untrusted_root, valid=years)
        # An authority that claims the trusted root's name, of a forger's own making.
        forged_root = Signer(keys, "forged-root", "", subject_name=self.root.name, authority=True, valid=years)
        forged = Signer(keys, "forged", "Brennik test time-stamping authority", usage="timeStamping",
                        issuer=forged_root, valid=years)
        lapsed = Signer(keys, "lapsed", "Brennik test authority of 2024", usage="timeStamping", issuer=self.root,
                        valid=(datetime.datetime(2020, 1, 1), datetime.datetime(2025, 5, 22)))
        own_purposes = Signer(keys, "own-purposes", "Brennik test signer that stamps", issuer=self.intermediate,
                              usage=("codeSigning", "timeStamping"), valid=years)
        own_key = Signer(keys, "own-key", "Brennik test authority with the signer's key", usage="timeStamping",
                         issuer=self.root, valid=years, private_key=self.signer.private_key)
        two_purposes = Signer(keys, "two-purposes", "Brennik test authority that also signs code",
                              usage=("timeStamping", "codeSigning"), issuer=self.root, valid=years)
        no_usage = Signer(keys, "no-usage", "Brennik test authority of no purpose", authority=True, issuer=self.root,
                          valid=years)
        not_critical = Signer(keys, "not-critical", "Brennik test authority not critical", authority=True,
                              issuer=self.root, valid=years, extensions=[(x509.ExtendedKeyUsage(
                                  [ExtendedKeyUsageOID.TIME_STAMPING]), False)])
        code_signer = Signer(keys, "code-signer", "Brennik test code signer", issuer=self.root, valid=years)
        plain = self.signed(self.signer, with_root=False)
        padding = [cms.CMSAttribute({"type": "1.3.6.1.4.1.99999.4", "values": [core.OctetString(bytes(150_000))]})]
        now = datetime.datetime.now(datetime.timezone.utc)
        untrusted_words = "no time-stamping authority this system trusts"
        for what, signature, signer, words in (
                ("an RFC 3161 token from an authority nobody trusts", self.token(plain, untrusted), self.signer,
                 untrusted_words),
                ("a countersignature from an authority nobody trusts", self.countersigned(plain, untrusted,
                 certificates=[untrusted, untrusted_root]), self.signer, untrusted_words),
                ("a token from an authority under a forger's root of the trusted root's name, carried beside it",
                 self.token(plain, forged), self.signer, untrusted_words),
                ("a countersignature from the forger's authority, its chain put above the signer's",
                 self.countersigned(plain, forged, certificates=[forged, forged_root]), self.signer, untrusted_words),
                ("a token whose signature bytes are all zeros", self.token(plain, zero_signature=True), self.signer,
                 "does not verify with the key"),
                ("a token signed by another key than its certificate's",
                 self.token(plain, key=untrusted.private_key), self.signer, "does not verify with the key"),
                ("a token made over other bytes", self.token(plain, stamped=b"other bytes"), self.signer,
                 "stamps other bytes"),
                ("a token from an authority that expired ten days before the time it stamps",
                 self.token(plain, lapsed, at=utc(2025, 6, 1)), self.signer, "not valid at the time it claims"),
                ("the signer's own countersignature, its certificate listing time-stamping",
                 self.countersigned(self.signed(own_purposes), own_purposes, certificates=[]), own_purposes,
                 "stamped it itself"),
                ("a token made with the signer's key under another certificate", self.token(plain, own_key),
                 self.signer, "stamped it itself"),
                ("a token whose authority carries 150 KB in an unsigned attribute",
                 self.token(plain, unsigned=padding), self.signer, "unsigned attributes"),
                ("a token carrying a certificate beyond its authority's chain",
                 self.token(plain, certificates=[self.tsa.der, self.root.der, untrusted.der]), self.signer,
                 "beyond its authority's chain"),
                ("a token whose signingCertificateV2 names another certificate than its authority's",
                 self.token(plain, named=self.root.der), self.signer, "openssl ts -verify refuses"),
                ("two tokens", with_two_stamps(plain, time_stamp_token(plain, self.tsa, now),
                                               time_stamp_token(plain, untrusted, now)), self.signer,
                 "carries what a release's does not"),
                ("an RFC 3161 authority for time-stamping and code signing", self.token(plain, two_purposes),
                 self.signer, "not for time-stamping"),
                ("an RFC 3161 authority of no stated purpose", self.token(plain, no_usage), self.signer,
                 "not for time-stamping"),
                ("an RFC 3161 authority whose time-stamping is not marked critical", self.token(plain, not_critical),
                 self.signer, "not for time-stamping"),
                ("a countersignature by a certificate for code signing alone",
                 self.countersigned(plain, code_signer), self.signer, "not for time-stamping")):
            with self.subTest(what):
                said = self.verdict(signature, signer)
                self.assertIn(words, said)
                self.assertEqual(len(said.splitlines()), 1, said)


if __name__ == "__main__":
    SOURCE, PROGRAM = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
    sys.path.insert(0, os.path.join(SOURCE, "tools"))
    from lib import authenticode  # noqa: E402
    from lib import download  # noqa: E402
    from lib import timestamp  # noqa: E402
    unittest.main(verbosity=2)
