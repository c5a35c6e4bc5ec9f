#!/usr/bin/env python3
"""The Authenticode judge on signatures made for the purpose, without a rebuild:
genuine kinds Windows takes (a chain without its root, an issuer that signs
with RSASSA-PSS, a countersignature with its authority's certificate beside
the signer's, a time-stamp token whose certificates stand in the authority's
order) are accepted; the rules Windows holds a code-signing chain to refuse
what breaks them, naming the rule; and a signature nested or shaped to make
the reading slow or to crash it is refused in one Malformed or Refused, each
within a bound of seconds.

    check_judge.py SOURCE_DIR PROGRAM
"""
import os
import signal
import sys
import tempfile
import unittest

from cryptography import x509
from cryptography.x509.oid import ExtendedKeyUsageOID, ObjectIdentifier

from forgery import (COUNTERSIGNATURE_TYPE, RFC3161_TYPE, Signer, first_signer, nested_countersignatures,
                     reordered_certificates, stamped, with_certificate_set, with_certificates,
                     with_signing_certificate_v2, with_unknown_signature_algorithm, with_unsigned_attribute)

SOURCE, PROGRAM = None, None
# No judgement of a signature of some kilobytes may take longer than this.
BOUND = 20


class OutOfTime(Exception):
    pass


def judged(signature, program, trusted):
    """authenticode.judge within BOUND seconds."""
    def out_of_time(*_):
        raise OutOfTime(f"the judgement took more than {BOUND} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(BOUND)
    try:
        return authenticode.judge(signature, authenticode.program_digest(program), trusted)
    finally:
        signal.alarm(0)


class Judge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory()
        keys = cls.keys.name
        with open(PROGRAM, "rb") as data:
            cls.program = data.read()
        cls.root = Signer(keys, "root", "Brennik test root", authority=True)
        cls.intermediate = Signer(keys, "intermediate", "Brennik test intermediate", authority=True, issuer=cls.root)
        cls.leaf = Signer(keys, "leaf", "Brennik test leaf", issuer=cls.intermediate)
        cls.tsa = Signer(keys, "tsa", "Brennik test time-stamping authority", usage="timeStamping", issuer=cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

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
        countersigner = first_signer(self.signature(self.tsa))
        token = reordered_certificates(self.signature(self.tsa))
        for what, signature, trusted in (
                ("a chain without its root, which Windows finds in its store",
                 self.signature(self.leaf, self.pem_of("no-root", self.leaf, self.intermediate)), self.leaf),
                ("a chain whose authority signs with RSASSA-PSS", self.signature(under_pss), under_pss),
                ("a countersignature time-stamp, its authority's certificate beside the signer's",
                 with_certificates(stamped(plain, COUNTERSIGNATURE_TYPE, countersigner), [self.tsa.der]), signer),
                ("a time-stamp token whose certificates stand in the authority's own order",
                 stamped(plain, RFC3161_TYPE, token), signer)):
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
                 "not for code signing")):
            with self.subTest(what):
                with self.assertRaises(authenticode.Refused) as refused:
                    judged(self.signature(signer), self.program, {signer.fingerprint})
                self.assertIn(words, str(refused.exception))

    def test_a_time_stamp_made_by_a_certificate_not_for_time_stamping_is_refused(self):
        keys = self.keys.name
        signer = Signer(keys, "stamped", "Brennik stamped")
        plain = self.signature(signer)
        not_critical = x509.ExtendedKeyUsage([ExtendedKeyUsageOID.TIME_STAMPING])
        for what, authority in (
                ("no extended key usage", Signer(keys, "no-usage", "Brennik no usage", authority=True)),
                ("time-stamping not marked critical", Signer(keys, "not-critical", "Brennik not critical",
                                                             authority=True, extensions=[(not_critical, False)])),
                ("code signing", self.leaf)):
            with self.subTest(what):
                with self.assertRaises(authenticode.Refused) as refused:
                    judged(stamped(plain, RFC3161_TYPE, self.signature(authority)), self.program,
                           {signer.fingerprint})
                self.assertIn("not for time-stamping", str(refused.exception))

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
                ("a slow token", stamped(plain, COUNTERSIGNATURE_TYPE, wrapped), signer, "not for time-stamping"),
                ("150 nested countersignatures", nested_countersignatures(plain, 150), signer, "nests more than"),
                ("an issuer that signs with an unknown algorithm",
                 with_certificate_set(self.signature(under_odd), odd_chain), under_odd, "beyond its signer's chain")):
            with self.subTest(what):
                with self.assertRaises((authenticode.Malformed, authenticode.Refused)) as refused:
                    judged(signature, self.program, {trusted.fingerprint})
                self.assertIn(words, str(refused.exception))


if __name__ == "__main__":
    SOURCE, PROGRAM = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
    sys.path.insert(0, os.path.join(SOURCE, "tools", "lib"))
    import authenticode  # noqa: E402
    import download  # noqa: E402
    unittest.main(verbosity=2)
