"""A time-stamp on a release's signature, verified whole before it may move the
judgement to the time it claims. Each part is judged by something whose verdict
is that part's alone, and a refusal names the part that failed:

  1. the token's shape: one signer, SHA-2, nothing carried beyond what an
     authority writes (no unsigned attributes, no revocation lists, no
     certificate off its authority's chain);
  2. the authority: the certificate the token names, held beside it, for
     time-stamping (an RFC 3161 authority's purpose alone and critical, a
     countersigner's among its purposes), and not the release signer's own;
  3. its signature, over what it signs, by that certificate's key
     (python3-cryptography);
  4. its imprint: what it stamps is this signature's value;
  5. its authority's chain, to the authorities this system trusts, and valid
     at the stamped time (openssl verify, with -no_check_time and then with
     -attime, so that each refusal has its own reason);
  6. an RFC 3161 token as a whole, as RFC 3161 asks (openssl ts -verify, at
     the stamped time).

Steps 1 to 4 are read(); steps 5 and 6 are verify(), which runs openssl.
"""
import hashlib
import os

from asn1crypto import cms, core, tsp
from cryptography.hazmat.primitives import hashes

from lib.authenticode import (COUNTERSIGNATURE, RFC3161_TIMESTAMP, Certificate, Malformed, Refused,
                              algorithm_parameters_empty, chain_of, check_der, named_by, pem, verifies)

# What authorities sign time-stamps with; an older digest stamps nothing here.
DIGESTS = {"sha256": hashes.SHA256, "sha384": hashes.SHA384, "sha512": hashes.SHA512}
SIGNATURES = {"rsassa_pkcs1v15", "sha256_rsa", "sha384_rsa", "sha512_rsa", "ecdsa", "sha256_ecdsa", "sha384_ecdsa",
              "sha512_ecdsa"}
TST_INFO = "tst_info"
# openssl's names of the purpose each kind of time-stamp asks of its authority.
OPENSSL_PURPOSES = {RFC3161_TIMESTAMP: "timestampsign", COUNTERSIGNATURE: "any"}
DOES_NOT_VERIFY = "its time-stamp does not verify"


class TimeStamp:
    """A time-stamp whose shape, authority, signature and imprint verified: what verify() still
    needs to judge its chain, and the time it claims."""

    def __init__(self, kind, time, authority, held, token, stamped):
        self.kind, self.time, self.authority, self.held = kind, time, authority, held
        self.token, self.stamped = token, stamped


def refused(reason):
    return Refused(f"{DOES_NOT_VERIFY}: {reason}")


def read(stamp, signer_info, certificates, signer):
    """The time-stamp (kind, value) on signer_info, whose certificate is signer, with the
    signature's certificates; raises Refused naming the first part that fails."""
    kind, value = stamp
    stamped = signer_info["signature"].native
    try:
        if kind == RFC3161_TIMESTAMP:
            counter, held, content, time = token_parts(value, stamped)
        else:
            counter, held = cms.SignerInfo.load(value.dump()), certificates
            content, time = stamped, countersigned_time(counter)
        check_counter_shape(counter)
        authority = authority_of(counter, held, kind, signer)
        check_counter_signature(counter, authority, content)
    except (ValueError, TypeError, KeyError, AttributeError) as failure:
        raise Malformed(f"its time-stamp cannot be read ({type(failure).__name__})") from None
    chain = chain_of(authority, held)
    if kind == RFC3161_TIMESTAMP:
        beyond = [other for other in held if other not in chain]
        if beyond:
            raise refused(f"its token carries {len(beyond)} certificate{'s' if len(beyond) > 1 else ''} beyond its "
                          f"authority's chain")
    return TimeStamp(kind, time, authority, chain, value.dump() if kind == RFC3161_TIMESTAMP else None, stamped)


def token_parts(value, stamped):
    """An RFC 3161 token's one SignerInfo, its certificates, the TSTInfo it signs and the time
    that gives, once its imprint is found to be of stamped."""
    token = cms.ContentInfo.load(value.dump())
    if token["content_type"].native != "signed_data":
        raise refused("its token is not signed data")
    signed = token["content"]
    if not isinstance(signed["crls"], core.Void):
        raise refused("its token carries revocation lists, which a time-stamp does not")
    held = [Certificate(choice.chosen) for choice in signed["certificates"] or [] if choice.name == "certificate"]
    if len(held) != len(signed["certificates"] or []):
        raise refused("its token holds a certificate of a kind time-stamps do not use")
    signers = signed["signer_infos"]
    if len(signers) != 1:
        raise refused(f"its token has {len(signers) or 'no'} signers, where a time-stamp has one")
    encapsulated = signed["encap_content_info"]
    if encapsulated["content_type"].native != TST_INFO or isinstance(encapsulated["content"], core.Void):
        raise refused("its token stamps no TSTInfo")
    content = encapsulated["content"].contents
    check_der(content, "its time-stamp's TSTInfo")
    info = tsp.TSTInfo.load(content, strict=True)
    imprint = info["message_imprint"]
    algorithm = imprint["hash_algorithm"]["algorithm"].native
    if algorithm not in DIGESTS:
        raise refused(f"its token's imprint is made with {algorithm}, not SHA-2")
    if imprint["hashed_message"].native != digest_of(algorithm, stamped):
        raise refused("it stamps other bytes than this signature")
    return signers[0], held, content, info["gen_time"].native


def countersigned_time(counter):
    """The signingTime a countersignature signs: the time it stamps."""
    times = [attribute["values"][0].native for attribute in counter["signed_attrs"]
             if attribute["type"].native == "signing_time"]
    if len(times) != 1:
        raise refused("its countersignature signs no one signingTime")
    return times[0]


def check_counter_shape(counter):
    """The authority's SignerInfo: SHA-2, no parameters, signed attributes, nothing unsigned."""
    digest = counter["digest_algorithm"]["algorithm"].native
    if digest not in DIGESTS:
        raise refused(f"it is made with {digest}, not SHA-2")
    if counter["signature_algorithm"]["algorithm"].native not in SIGNATURES or \
            not algorithm_parameters_empty(counter["digest_algorithm"]):
        raise refused("it is signed in a way this check does not know")
    if isinstance(counter["signed_attrs"], core.Void):
        raise refused("its authority signs no attributes")
    if not isinstance(counter["unsigned_attrs"], core.Void):
        size = len(counter["unsigned_attrs"].dump())
        raise refused(f"its authority's signer carries {size} bytes of unsigned attributes, which no signature "
                      f"covers")


def authority_of(counter, held, kind, signer):
    """The certificate that made the time-stamp: the one it names among held, for time-stamping
    as Windows asks, and not the release signer's own certificate or key."""
    found = named_by(counter["sid"], held)
    if not found:
        raise refused("it does not hold the certificate that made it")
    authority = found[0]
    if authority.fingerprint == signer.fingerprint or \
            authority.crypto.public_key().public_numbers() == signer.crypto.public_key().public_numbers():
        raise refused("its signer stamped it itself, with its own certificate or key")
    purposes = set(authority.usage.native) if authority.usage is not None else set()
    critical = "extended_key_usage" in (authority.parsed.critical_extensions or ())
    if kind == RFC3161_TIMESTAMP and (purposes != {"time_stamping"} or not critical) or \
            "time_stamping" not in purposes:
        raise refused("the certificate that made it is not for time-stamping (an RFC 3161 authority's purpose is "
                      "time-stamping alone, marked critical)")
    return authority


def check_counter_signature(counter, authority, content):
    """The authority's key signed the attributes, and they sign content's digest."""
    digest = counter["digest_algorithm"]["algorithm"].native
    digests = [attribute["values"] for attribute in counter["signed_attrs"]
               if attribute["type"].native == "message_digest"]
    if len(digests) != 1 or len(digests[0]) != 1:
        raise refused("its authority does not sign one message digest")
    attributes = b"\x31" + counter["signed_attrs"].dump()[1:]
    if not verifies(authority.crypto.public_key(), counter["signature"].native, attributes, DIGESTS[digest]()):
        raise refused("its signature does not verify with the key of the certificate that made it")
    if digests[0][0].native != digest_of(digest, content):
        raise refused("its authority signed other bytes than it stamps")


def digest_of(algorithm, data):
    return hashlib.new(algorithm, data).digest()


def verify(stamp, authorities, work, run):
    """Raises Refused unless stamp's authority chains to the authorities (a PEM file) this system
    trusts, valid at the stamped time, and an RFC 3161 token verifies whole; run(command) gives
    its exit code. Only openssl's exit codes count: what it prints holds the token's own names."""
    authority, untrusted = os.path.join(work, "authority.pem"), os.path.join(work, "authority-chain.pem")
    with open(authority, "w") as out:
        out.write(pem([stamp.authority]))
    with open(untrusted, "w") as out:
        out.write(pem(stamp.held[1:]))
    chain = ["-CAfile", authorities, *(["-untrusted", untrusted] if stamp.held[1:] else [])]
    at = str(int(stamp.time.timestamp()))
    purpose = ["-purpose", OPENSSL_PURPOSES[stamp.kind]]
    if run(["openssl", "verify", "-no_check_time", *purpose, *chain, authority]):
        raise refused("no time-stamping authority this system trusts issued the certificate that made it")
    if run(["openssl", "verify", "-attime", at, *purpose, *chain, authority]):
        raise refused("its authority's chain is not valid at the time it claims to stamp")
    if stamp.kind == RFC3161_TIMESTAMP:
        token, stamped = os.path.join(work, "token.der"), os.path.join(work, "stamped.bin")
        for path, data in ((token, stamp.token), (stamped, stamp.stamped)):
            with open(path, "wb") as out:
                out.write(data)
        if run(["openssl", "ts", "-verify", "-token_in", "-in", token, "-data", stamped, "-attime", at, *chain]):
            raise refused("openssl ts -verify refuses its token as RFC 3161 asks it to be")
