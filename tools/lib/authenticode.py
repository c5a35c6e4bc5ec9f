"""Judges an Authenticode signature as tools/check-release needs it judged: the
PKCS#7 a Windows program carries, read with Debian's asn1crypto and required
to be DER exactly as written, so that no byte of it escapes the reading; then
taken step by step from its shape to its cryptography, with the one
certificate this repository lists as the only key that may have signed it.
Nothing the signature carries is trusted: its other certificates are checked
as a chain above the listed one and reported, never used to verify.

A time-stamp is found here and verified whole in tools/lib/timestamp.py;
until it is, the chain is judged now (check_valid_at).
"""
import base64
import hashlib
import struct

from asn1crypto import algos, cms, core
from cryptography import exceptions
from cryptography import x509 as crypto_x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa

SPC_INDIRECT_DATA = "1.3.6.1.4.1.311.2.1.4"
SPC_PE_IMAGE_DATA = "1.3.6.1.4.1.311.2.1.15"
# What osslsigncode and signtool write among the signed attributes, each once at most.
CONTENT_TYPE, MESSAGE_DIGEST = "content_type", "message_digest"
OPTIONAL_ATTRIBUTES = {"1.3.6.1.4.1.311.2.1.12": "SpcSpOpusInfo", "1.3.6.1.4.1.311.2.1.11": "SpcStatementType",
                       "signing_time": "signingTime"}
ATTRIBUTE_TEXTS = {CONTENT_TYPE: "contentType", MESSAGE_DIGEST: "messageDigest", **OPTIONAL_ATTRIBUTES}
RFC3161_TIMESTAMP, COUNTERSIGNATURE = "1.3.6.1.4.1.311.3.3.1", "counter_signature"
TIMESTAMPS = {RFC3161_TIMESTAMP: "an RFC 3161 time-stamp", COUNTERSIGNATURE: "a time-stamp countersignature"}
ATTRIBUTE_NAMES = {**TIMESTAMPS, "1.3.6.1.4.1.311.2.4.1": "a nested signature",
                   "1.3.6.1.4.1.42921.1.2.1": "an unauthenticated blob"}
DIGEST_NAMES = {"md5": "MD5", "sha1": "SHA-1", "sha256": "SHA-256", "sha384": "SHA-384", "sha512": "SHA-512"}
# The signer's algorithm, with SHA-256 as the digest; the key's type must fit it.
SIGNATURE_ALGORITHMS = {"rsassa_pkcs1v15": rsa.RSAPublicKey, "sha256_rsa": rsa.RSAPublicKey,
                        "sha256_ecdsa": ec.EllipticCurvePublicKey, "ecdsa": ec.EllipticCurvePublicKey}
PURPOSES = {"code_signing": "code signing", "server_auth": "TLS servers", "client_auth": "TLS clients",
            "email_protection": "e-mail", "time_stamping": "time-stamping"}
CODE_SIGNING_PURPOSES = {"code_signing", "any_extended_key_usage"}


class Malformed(Exception):
    """A signature that is not what Authenticode writes."""


class Refused(Exception):
    """A signature Windows, or this repository, would not accept; the text says why."""


class UnlistedSigner(Refused):
    """A signature made by a certificate the list of release signers does not hold."""


class SpcAttributeTypeAndOptionalValue(core.Sequence):
    _fields = [("type", core.ObjectIdentifier), ("value", core.Any, {"optional": True})]


class DigestInfo(core.Sequence):
    _fields = [("digest_algorithm", algos.DigestAlgorithm), ("digest", core.OctetString)]


class SpcIndirectDataContent(core.Sequence):
    _fields = [("data", SpcAttributeTypeAndOptionalValue), ("message_digest", DigestInfo)]


class Certificate:
    """One certificate of the signature: its DER, its names and validity, its key."""

    def __init__(self, parsed):
        self.parsed, self.der = parsed, parsed.dump()
        self.fingerprint = ":".join(f"{byte:02X}" for byte in hashlib.sha256(self.der).digest())
        self.subject_text = name_text(parsed.subject)
        validity = parsed["tbs_certificate"]["validity"]
        self.not_before, self.not_after = validity["not_before"].native, validity["not_after"].native
        try:
            self.usage = parsed.extended_key_usage_value
            self.crypto = crypto_x509.load_der_x509_certificate(self.der)
        except ValueError as failure:
            raise Malformed(f"it holds a certificate that cannot be read ({failure})") from None

    def for_code_signing(self):
        return self.usage is None or bool(CODE_SIGNING_PURPOSES & set(self.usage.native))

    def purpose_text(self):
        return ", ".join(PURPOSES.get(purpose, purpose) for purpose in self.usage.native)

    def issued(self, other):
        """Whether this certificate's key signed other, whose issuer is this one's subject; False too
        when other's signature is made in a way this check does not know."""
        if other.parsed.issuer.dump() != self.parsed.subject.dump():
            return False
        algorithm = other.parsed["signature_algorithm"]
        certificate = other.crypto
        key = self.crypto.public_key()
        if algorithm["algorithm"].native == "rsassa_pss":
            return pss_verifies(key, certificate.signature, certificate.tbs_certificate_bytes, algorithm["parameters"])
        try:
            digest = certificate.signature_hash_algorithm
        except exceptions.UnsupportedAlgorithm:
            return False
        return digest is not None and verifies(key, certificate.signature, certificate.tbs_certificate_bytes, digest)


def pem(certificates):
    """Certificates in PEM, as openssl and osslsigncode read them."""
    return "".join(f"-----BEGIN CERTIFICATE-----\n{base64.encodebytes(certificate.der).decode('ascii')}"
                   f"-----END CERTIFICATE-----\n" for certificate in certificates)


def name_text(name):
    """A certificate name as "CN=..., O=...", in the order the certificate gives."""
    short = {"common_name": "CN", "organization_name": "O", "organizational_unit_name": "OU", "country_name": "C",
             "locality_name": "L", "state_or_province_name": "ST"}
    return ", ".join(f"{short.get(pair['type'].native, pair['type'].dotted)}={pair['value'].native}"
                     for relative in name.chosen for pair in relative)


def verifies(key, signature, data, digest):
    """Whether key made signature over data, hashed with digest."""
    try:
        if isinstance(key, rsa.RSAPublicKey):
            key.verify(signature, data, padding.PKCS1v15(), digest)
        elif isinstance(key, ec.EllipticCurvePublicKey):
            key.verify(signature, data, ec.ECDSA(digest))
        else:
            return False
    except (exceptions.InvalidSignature, ValueError, TypeError):
        return False
    return True


PSS_DIGESTS = {"sha256": hashes.SHA256, "sha384": hashes.SHA384, "sha512": hashes.SHA512}


def pss_verifies(key, signature, data, parameters):
    """Whether RSA key made signature over data with RSASSA-PSS as parameters describe it (MGF1 with
    the same digest, as issuers write it)."""
    digest = PSS_DIGESTS.get(parameters["hash_algorithm"]["algorithm"].native)
    mask = parameters["mask_gen_algorithm"]
    if digest is None or mask["algorithm"].native != "mgf1" or \
            mask["parameters"]["algorithm"].native != parameters["hash_algorithm"]["algorithm"].native:
        return False
    if not isinstance(key, rsa.RSAPublicKey):
        return False
    try:
        key.verify(signature, data, padding.PSS(padding.MGF1(digest()), parameters["salt_length"].native), digest())
    except (exceptions.InvalidSignature, ValueError, TypeError):
        return False
    return True


def algorithm_parameters_empty(algorithm):
    """An AlgorithmIdentifier whose parameters are absent or NULL: nothing in it for data to ride in."""
    return parameter_bytes(algorithm) in (b"", b"\x05\x00")


def parameter_bytes(algorithm):
    """An AlgorithmIdentifier's parameters as written, read from its bytes: asn1crypto refuses, rather
    than reads, anything but NULL where it expects NULL."""
    return algorithm.contents[len(algorithm["algorithm"].dump()):]


class Judged:
    """A signature that verified: its signer, the chain above it, and its time-stamp (kind, value), if
    any, which tools/lib/timestamp.py verifies."""

    def __init__(self, signer, chain, signing_time, timestamp, signed_digest, signer_info, certificates):
        self.signer, self.chain = signer, chain
        self.signing_time, self.timestamp = signing_time, timestamp
        self.signed_digest = signed_digest
        # What a time-stamp is verified against (tools/lib/timestamp.py).
        self.signer_info, self.certificates = signer_info, certificates


def parse(der):
    """The signature's SignedData, read strictly: one ContentInfo of signed data that
    re-encodes to exactly the bytes given."""
    check_der(der, "it")
    try:
        info = cms.ContentInfo.load(der, strict=True)
        if info["content_type"].native != "signed_data":
            raise Malformed("it is not signed data")
        signed = info["content"]
        encapsulated = signed["encap_content_info"]
        if encapsulated["content_type"].dotted != SPC_INDIRECT_DATA or isinstance(encapsulated["content"], core.Void):
            raise Malformed("it signs something other than a program")
        wrapped = encapsulated["content"].dump()  # the content inside its explicit [0]
        content = wrapped[header_size(wrapped):]
        check_der(content, "the program's digest it signs")
        indirect = SpcIndirectDataContent.load(content, strict=True)
        if indirect["data"]["type"].dotted != SPC_PE_IMAGE_DATA:
            raise Malformed("it signs something other than a Windows program")
        certificates = [Certificate(choice.chosen) for choice in signed["certificates"] or []
                        if choice.name == "certificate"]
        if len(certificates) != len(signed["certificates"] or []):
            raise Malformed("it holds a certificate of a kind Authenticode does not use")
    except (ValueError, TypeError, KeyError) as failure:
        raise Malformed(f"it cannot be read ({failure})") from None
    return signed, indirect, certificates


def check_shape(signed, indirect):
    """One signer, SHA-256 everywhere, no parameters, no revocation lists."""
    signers = signed["signer_infos"]
    if len(signers) != 1:
        raise Refused(f"its signature has {len(signers) or 'no'} signer{'s' if len(signers) != 1 else ''}; "
                      f"a release has exactly one")
    signer = signers[0]
    digests = [*signed["digest_algorithms"], signer["digest_algorithm"], indirect["message_digest"]["digest_algorithm"]]
    names = {DIGEST_NAMES.get(digest["algorithm"].native, "an unknown digest") for digest in digests}
    if names != {"SHA-256"}:
        raise Refused(f"its signature uses {', '.join(sorted(names))}, not SHA-256 alone, which Windows asks of "
                      f"code signing")
    for what, algorithm in [*(("SignedData's digest algorithm", digest) for digest in signed["digest_algorithms"]),
                            ("signer's digest algorithm", signer["digest_algorithm"]),
                            ("signer's signature algorithm", signer["signature_algorithm"]),
                            ("program digest's algorithm", indirect["message_digest"]["digest_algorithm"])]:
        if not algorithm_parameters_empty(algorithm):
            raise Refused(f"its {what}'s parameters carry data ({len(parameter_bytes(algorithm))} bytes), "
                          f"where Authenticode writes none: no signature covers them")
    if signer["signature_algorithm"]["algorithm"].native not in SIGNATURE_ALGORITHMS:
        raise Refused(f"its signer signs with {signer['signature_algorithm']['algorithm'].native}, not RSA or "
                      f"ECDSA with SHA-256")
    if not isinstance(signed["crls"], core.Void):
        raise Refused("its signature carries revocation lists, which a release's does not")
    if signer["sid"].name != "issuer_and_serial_number":
        raise Refused("its signer names its certificate by key, not by issuer and serial as Authenticode does")
    return signer


def signed_attributes(signer):
    """{type: value} of the authenticated attributes: those Authenticode writes, each once, one value each."""
    attributes = signer["signed_attrs"]
    if isinstance(attributes, core.Void):
        raise Refused("its signer signs no attributes, so it does not sign the program's digest")
    found = {}
    for attribute in attributes:
        kind = attribute["type"].native
        kind = kind if kind in ATTRIBUTE_TEXTS else attribute["type"].dotted
        if kind not in ATTRIBUTE_TEXTS:
            raise Refused(f"its signer signs an attribute Authenticode does not write ({kind})")
        if kind in found:
            raise Refused(f"its signer gives {ATTRIBUTE_TEXTS[kind]} twice, which Authenticode gives "
                          f"once")
        if len(attribute["values"]) != 1:
            raise Refused(f"its signer gives {ATTRIBUTE_TEXTS[kind]} {len(attribute['values'])} "
                          f"values, where Authenticode gives one")
        found[kind] = attribute["values"][0]
    if CONTENT_TYPE not in found or found[CONTENT_TYPE].dotted != SPC_INDIRECT_DATA:
        raise Refused("its signer does not sign the content type of a program (SPC_INDIRECT_DATA)")
    if MESSAGE_DIGEST not in found:
        raise Refused("its signer does not sign a message digest")
    return found


def unsigned_time_stamp(signer):
    """The one time-stamp among the unauthenticated attributes, or None; anything else is refused."""
    attributes = signer["unsigned_attrs"]
    if isinstance(attributes, core.Void):
        return None
    kinds = [(attribute["type"].dotted if attribute["type"].native not in TIMESTAMPS else attribute["type"].native,
              attribute) for attribute in attributes]
    extra = [(kind, attribute) for kind, attribute in kinds if kind not in TIMESTAMPS] or kinds[1:]
    if extra:
        raise Refused("its signature carries what a release's does not: " +
                      "; ".join(f"{ATTRIBUTE_NAMES.get(kind, f'an attribute {kind}')} ({len(attribute.dump())} bytes)"
                                for kind, attribute in extra))
    kind, attribute = kinds[0]
    if len(attribute["values"]) != 1:
        raise Refused("its time-stamp attribute holds more than one time-stamp")
    return kind, attribute["values"][0]


def named_by(identifier, certificates):
    """The certificates a SignerIdentifier names by issuer and serial, the issuer byte for byte; none
    when it names a key instead."""
    if identifier.name != "issuer_and_serial_number":
        return []
    named = identifier.chosen
    return [certificate for certificate in certificates
            if certificate.parsed.serial_number == named["serial_number"].native
            and certificate.parsed.issuer.dump() == named["issuer"].dump()]


def listed_signer(signer, certificates, trusted):
    """The certificate that signed: one listed, the only one the signer's issuer and serial name,
    byte for byte or by name as OpenSSL compares them."""
    named = signer["sid"].chosen
    pointed = named_by(signer["sid"], certificates)
    listed = [certificate for certificate in pointed if certificate.fingerprint in trusted]
    if not pointed:
        raise Refused("its signature does not hold its signer's certificate")
    if not listed:
        raise UnlistedSigner(f"its signer, SHA-256 {pointed[0].fingerprint}, which calls itself "
                             f"{pointed[0].subject_text}, is not one this repository lists as a release signer")
    who = f"{listed[0].subject_text} (SHA-256 {listed[0].fingerprint})"
    certificate = listed[0]
    twins = [other for other in certificates if other is not certificate and
             other.parsed.serial_number == certificate.parsed.serial_number and
             (other.parsed.issuer == certificate.parsed.issuer or other.parsed.issuer.dump() == named["issuer"].dump())]
    if twins:
        raise Refused(f"its signature holds {len(twins)} other certificate{'s' if len(twins) > 1 else ''} with its "
                      f"signer's issuer and serial ({'; '.join(twin.subject_text for twin in twins)}): which of them "
                      f"signed cannot be told")
    if not certificate.for_code_signing():
        raise Refused(f"its signer {who} holds a certificate for {certificate.purpose_text()}, not for code signing")
    return certificate


def chain_of(certificate, certificates):
    """certificate and those above it: each one's key verified to have signed the one below, up to a
    self-signed root or to the last issuer the signature holds (Windows finds the rest in its store)."""
    chain = [certificate]
    while chain[-1].parsed.issuer.dump() != chain[-1].parsed.subject.dump():
        above = next((other for other in certificates if other not in chain and other.issued(chain[-1])), None)
        if above is None:
            break
        chain.append(above)
    return chain


def chain_above(certificate, certificates, stamp):
    """The signer's chain; every other certificate the signature holds must be on the chain of the
    countersignature that time-stamps it, where Authenticode puts that authority's certificates."""
    chain = chain_of(certificate, certificates)
    beside = countersigner_chain(stamp, certificates)
    beyond = [other for other in certificates if other not in chain and other not in beside]
    if beyond:
        raise Refused(f"its signature carries {len(beyond)} certificate{'s' if len(beyond) > 1 else ''} beyond its "
                      f"signer's chain")
    check_windows_rules(chain)
    return chain


def countersigner_chain(stamp, certificates):
    """The chain of the certificate a countersignature time-stamp names, when it is one and names one
    the signature holds; otherwise none."""
    if stamp is None or stamp[0] != COUNTERSIGNATURE:
        return []
    found = named_by(cms.SignerInfo.load(stamp[1].dump())["sid"], certificates)
    return chain_of(found[0], certificates) if found else []


# The extensions a code-signing chain carries that Windows knows; it refuses a certificate with
# any other marked critical.
KNOWN_EXTENSIONS = {"basic_constraints", "key_usage", "extended_key_usage", "subject_alt_name", "issuer_alt_name",
                    "name_constraints", "certificate_policies", "policy_constraints", "policy_mappings",
                    "inhibit_any_policy", "authority_key_identifier", "key_identifier", "crl_distribution_points",
                    "authority_information_access"}


def check_windows_rules(chain):
    """The rules Windows holds a code-signing chain to: the signer's key may sign, each issuer is an
    authority whose purposes cover code signing, and no certificate has a critical extension it does
    not know. Each refusal names the rule; a certificate above the signer is named as it calls itself."""
    signer = chain[0]
    usage = signer.parsed.key_usage_value
    if usage is not None and "digital_signature" not in usage.native:
        raise Refused("its signer's certificate does not allow its key to sign (its key usage lacks "
                      "digitalSignature), which Windows asks of code signing")
    for link in chain:
        who = "its signer's certificate" if link is signer else \
            f"the certificate above its signer that calls itself {link.subject_text}"
        unknown = sorted(name for name in (link.parsed.critical_extensions or ()) if name not in KNOWN_EXTENSIONS)
        if unknown:
            raise Refused(f"{who} marks an extension Windows does not know as critical ({', '.join(unknown)})")
        if link is signer:
            continue
        constraints = link.parsed.basic_constraints_value
        if constraints is None or not constraints["ca"].native:
            raise Refused(f"{who} is no authority (its basicConstraints do not say CA), yet it issued the one "
                          f"below it")
        if not link.for_code_signing():
            raise Refused(f"{who} is for {link.purpose_text()}, not for code signing, which Windows asks of every "
                          f"issuer in the chain")


def check_valid_at(judged, at, verified_stamp):
    """Every certificate of the chain valid at the time: now, or the verified time-stamp's."""
    when = f"when it was time-stamped ({at:%Y-%m-%d %H:%M} UTC)" if verified_stamp else "now"
    claim = (f"; the signer's own signing time, {judged.signing_time:%Y-%m-%d %H:%M} UTC, is its claim and moves "
             f"nothing" if judged.signing_time else "")
    for link in judged.chain:
        # Only the signer's name is verified; one above it is named as it calls itself.
        who = (f"its signer's certificate ({link.subject_text})" if link is judged.signer else
               f"the certificate above its signer that calls itself {link.subject_text}")
        if at > link.not_after:
            raise Refused(f"Windows would show this signature as not valid: {who} expired on "
                          f"{link.not_after:%Y-%m-%d %H:%M} UTC, and it is judged {when}{claim}")
        if at < link.not_before:
            raise Refused(f"Windows would show this signature as not valid: {who} is not valid until "
                          f"{link.not_before:%Y-%m-%d %H:%M} UTC, and it is judged {when}{claim}")


def verify_signer(certificate, signer):
    """The signer's signature over its attributes, by the listed certificate's key alone."""
    expected = SIGNATURE_ALGORITHMS[signer["signature_algorithm"]["algorithm"].native]
    key = certificate.crypto.public_key()
    # What is signed is the attributes as a SET, not as the [0] they are stored under.
    attributes = b"\x31" + signer["signed_attrs"].dump()[1:]
    if not isinstance(key, expected) or not verifies(key, signer["signature"].native, attributes, hashes.SHA256()):
        raise Refused(f"its signature does not verify with the key of {certificate.subject_text}")


def check_program_digest(attributes, indirect, program_digest):
    """The signed message digest covers the program's digest, and that is the program's own."""
    # Authenticode's digest is of the content's value, without its tag and length.
    content = indirect.dump()
    if attributes[MESSAGE_DIGEST].native != hashlib.sha256(content[header_size(content):]).digest():
        raise Refused("its signed message digest is not that of the program's digest it carries")
    if indirect["message_digest"]["digest"].native != program_digest:
        raise Refused("its signature does not match its Brennik.exe: the program's digest is not the one signed")


def judge(der, program_digest, trusted):
    """The signature judged, step by step: its shape, its signed attributes, its unsigned ones,
    the listed certificate that signed, the chain above it, the signer's signature, and the
    program's digest. Raises Malformed or Refused; returns what verified."""
    signed, indirect, certificates = parse(der)
    signer = check_shape(signed, indirect)
    attributes = signed_attributes(signer)
    stamp = unsigned_time_stamp(signer)
    certificate = listed_signer(signer, certificates, trusted)
    chain = chain_above(certificate, certificates, stamp)
    verify_signer(certificate, signer)
    check_program_digest(attributes, indirect, program_digest)
    signing_time = attributes["signing_time"].native if "signing_time" in attributes else None
    return Judged(certificate, chain, signing_time, stamp, indirect["message_digest"]["digest"].native, signer,
                  certificates)


def program_digest(program, security_offset=None):
    """The SHA-256 Authenticode digest of a PE program: every byte before its certificate table (all
    of it, when unsigned, padded to eight bytes as a signature is laid out), but the checksum and the
    certificate table's directory entry."""
    header = struct.unpack_from("<I", program, 0x3c)[0]
    optional = header + 24
    magic = struct.unpack_from("<H", program, optional)[0]
    checksum = optional + 64
    security_entry = optional + (128 if magic == 0x10b else 144)
    end = len(program) if security_offset is None else security_offset
    digest = hashlib.sha256()
    digest.update(program[:checksum])
    digest.update(program[checksum + 4:security_entry])
    digest.update(program[security_entry + 8:end])
    digest.update(bytes(-end % 8))
    return digest.digest()


def certificate_table(program, security_offset, security_size):
    """The signature a program carries: the one PKCS#7 its certificate table
    holds, or raises Malformed naming what else the table holds."""
    end = security_offset + security_size
    if security_offset < 0 or end != len(program) or security_size < 8:
        raise Malformed("its certificate table is not at the end of the program")
    length, revision, kind = struct.unpack_from("<IHH", program, security_offset)
    if revision != 0x0200 or kind != 0x0002 or not 8 < length <= security_size:
        raise Malformed("its certificate table holds no Authenticode signature")
    body = program[security_offset + 8:security_offset + length]
    if len(body) < 2 or body[0] != 0x30:
        raise Malformed("its certificate table holds no Authenticode signature")
    size = element_size(body)
    if size is None or size > len(body):
        raise Malformed("its signature runs past its certificate table")
    after = program[security_offset + 8 + size:]
    if after.strip(b"\0") or len(after) >= 8:
        raise Malformed(f"its certificate table holds {len(after)} bytes beyond the signature")
    return body[:size]


# A signature with its certificates and a time-stamp nests some twenty elements deep.
DEEPEST = 40
# The universal string types, which DER writes as primitives only.
STRING_TAGS = {3, 4, 12, 18, 19, 20, 21, 22, 25, 26, 27, 28, 30}


def check_der(data, what):
    """Raises Malformed unless data is one DER element whose lengths are definite and shortest, whose
    constructed elements are filled exactly by their parts, nested at most DEEPEST levels, with no
    string in pieces and every INTEGER and BOOLEAN in its one form: so that no byte of it lies
    outside what is read. One pass over the bytes, whatever they nest."""
    if der_element(data, 0, 0, len(data)) != len(data):
        raise Malformed(f"{what} has bytes after its end")


def der_element(data, at, depth, limit):
    """Where the DER element at at ends, within limit, once it and everything inside it is checked."""
    if depth > DEEPEST:
        raise Malformed(f"it nests more than {DEEPEST} levels deep, which no signature does")
    if at + 2 > limit:
        raise Malformed("it ends inside an element")
    tag, length = data[at], data[at + 1]
    if tag & 0x1f == 0x1f:
        raise Malformed("it holds a tag number no signature uses")
    start = at + 2
    if length & 0x80:
        count = length & 0x7f
        if not 1 <= count <= 4 or start + count > limit:
            raise Malformed("it holds a length that is not DER's (indefinite, or too long)")
        length = int.from_bytes(data[start:start + count], "big")
        if length < 0x80 or data[start] == 0:
            raise Malformed("it holds a length written longer than DER writes it")
        start += count
    end = start + length
    if end > limit:
        raise Malformed("it holds an element longer than what holds it")
    universal = tag & 0xc0 == 0
    if tag & 0x20:
        if universal and tag & 0x1f in STRING_TAGS:
            raise Malformed("it holds a string in pieces, which DER writes whole")
        inner = start
        while inner < end:
            inner = der_element(data, inner, depth + 1, end)
    elif universal and tag == 0x01 and (length != 1 or data[start] not in (0x00, 0xff)):
        raise Malformed("it holds a BOOLEAN that is not DER's")
    elif universal and tag == 0x02 and (length == 0 or (length > 1 and (
            (data[start] == 0x00 and data[start + 1] < 0x80) or (data[start] == 0xff and data[start + 1] >= 0x80)))):
        raise Malformed("it holds an INTEGER written longer than DER writes it")
    return end


def header_size(data):
    """How many bytes the tag and length of the DER element data starts with take."""
    return 2 + (data[1] & 0x7f if data[1] & 0x80 else 0)


def element_size(data):
    """The whole size of the DER element data starts with, or None when its length is not DER's."""
    length = data[1]
    if not length & 0x80:
        return 2 + length
    count = length & 0x7f
    if not 1 <= count <= 4 or len(data) < 2 + count:
        return None
    return 2 + count + int.from_bytes(data[2:2 + count], "big")
