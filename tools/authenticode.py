"""Reads an Authenticode signature as tools/check-release judges it: the
PKCS#7 signature a Windows program carries, taken apart with bounds on every
length, so that what it holds (its signers, certificates, digests and
unauthenticated attributes) can be checked before any of it is trusted. The
cryptography itself is osslsigncode's; this only reads the structure.
"""
import datetime
import hashlib
import struct

SIGNED_DATA = "1.2.840.113549.1.7.2"
SPC_INDIRECT_DATA = "1.3.6.1.4.1.311.2.1.4"
SIGNING_TIME = "1.2.840.113549.1.9.5"
EXTENDED_KEY_USAGE = "2.5.29.37"
CODE_SIGNING, ANY_PURPOSE = "1.3.6.1.5.5.7.3.3", "2.5.29.37.0"
TIMESTAMPS = {"1.2.840.113549.1.9.6": "a time-stamp countersignature",
              "1.3.6.1.4.1.311.3.3.1": "an RFC 3161 time-stamp"}
ATTRIBUTE_NAMES = {**TIMESTAMPS, "1.3.6.1.4.1.311.2.4.1": "a nested signature",
                   "1.3.6.1.4.1.42921.1.2.1": "an unauthenticated blob"}
DIGESTS = {"1.2.840.113549.2.5": "MD5", "1.3.14.3.2.26": "SHA-1", "2.16.840.1.101.3.4.2.1": "SHA-256",
           "2.16.840.1.101.3.4.2.2": "SHA-384", "2.16.840.1.101.3.4.2.3": "SHA-512"}
PURPOSES = {CODE_SIGNING: "code signing", "1.3.6.1.5.5.7.3.1": "TLS servers", "1.3.6.1.5.5.7.3.2": "TLS clients",
            "1.3.6.1.5.5.7.3.4": "e-mail", "1.3.6.1.5.5.7.3.8": "time-stamping"}
NAME_KEYS = {"2.5.4.3": "CN", "2.5.4.10": "O", "2.5.4.11": "OU", "2.5.4.6": "C", "2.5.4.7": "L", "2.5.4.8": "ST"}
SEQUENCE, SET, OID, OCTETS, INTEGER = 0x30, 0x31, 0x06, 0x04, 0x02
# The tags an attribute's or a name's text may come in, with their encodings.
TEXT_TAGS = {0x0c: "utf-8", 0x13: "latin-1", 0x16: "latin-1", 0x14: "latin-1", 0x1e: "utf-16-be"}


class Malformed(Exception):
    """A signature that is not what Authenticode writes."""


class Element:
    """One DER element of data: its tag and where its content lies."""

    def __init__(self, data, at=0, limit=None):
        limit = len(data) if limit is None else limit
        if at + 2 > limit:
            raise Malformed("it ends inside an element")
        self.data, self.start, self.tag = data, at, data[at]
        if self.tag & 0x1f == 0x1f:
            raise Malformed("it uses a tag form Authenticode does not")
        length, at = data[at + 1], at + 2
        if length & 0x80:
            count = length & 0x7f
            if not 1 <= count <= 4 or at + count > limit:
                raise Malformed("it has a length that is not DER")
            length, at = int.from_bytes(data[at:at + count], "big"), at + count
        self.content_start, self.end = at, at + length
        if self.end > limit:
            raise Malformed("an element runs past its end")

    @property
    def content(self):
        return self.data[self.content_start:self.end]

    @property
    def der(self):
        return self.data[self.start:self.end]

    def children(self):
        found, at = [], self.content_start
        while at < self.end:
            child = Element(self.data, at, self.end)
            found.append(child)
            at = child.end
        return found

    def expect(self, tag, what):
        if self.tag != tag:
            raise Malformed(f"its {what} is not where Authenticode puts it")
        return self


def oid(element):
    element.expect(OID, "object identifier")
    content = element.content
    if not content:
        raise Malformed("it has an empty object identifier")
    parts, value = [], 0
    for byte in content:
        value = value << 7 | byte & 0x7f
        if not byte & 0x80:
            parts.append(value)
            value = 0
    if not parts:
        raise Malformed("it has an object identifier that does not end")
    first = min(parts[0] // 40, 2)
    return ".".join(str(part) for part in [first, parts[0] - 40 * first, *parts[1:]])


def text(element):
    encoding = TEXT_TAGS.get(element.tag)
    return element.content.decode(encoding, "replace") if encoding else element.content.hex()


def name_text(name):
    """A certificate name as "CN=..., O=...", in the order the certificate gives."""
    parts = []
    for relative in name.expect(SEQUENCE, "name").children():
        for pair in relative.children():
            key, value = pair.children()[:2]
            identifier = oid(key)
            parts.append(f"{NAME_KEYS.get(identifier, identifier)}={text(value)}")
    return ", ".join(parts)


def moment(element):
    """A UTCTime or GeneralizedTime as an aware datetime."""
    value = element.content.decode("ascii", "replace")
    formats = {0x17: "%y%m%d%H%M%SZ", 0x18: "%Y%m%d%H%M%SZ"}
    try:
        return datetime.datetime.strptime(value, formats[element.tag]).replace(tzinfo=datetime.timezone.utc)
    except (KeyError, ValueError):
        raise Malformed("it has a time that is not DER's") from None


class Certificate:
    def __init__(self, element):
        self.der = element.der
        fields = element.expect(SEQUENCE, "certificate").children()[0].expect(SEQUENCE, "certificate").children()
        if fields and fields[0].tag == 0xa0:
            fields = fields[1:]
        if len(fields) < 6:
            raise Malformed("it has a certificate with fields missing")
        self.serial = fields[0].expect(INTEGER, "serial number").content
        self.issuer, self.subject = fields[2].der, fields[4].der
        self.subject_text = name_text(fields[4])
        self.not_before, self.not_after = (moment(when) for when in fields[3].children()[:2])
        self.purposes = None  # None: no extended key usage, so good for any
        for extensions in (field for field in fields[6:] if field.tag == 0xa3):
            for extension in extensions.children()[0].children():
                parts = extension.children()
                if oid(parts[0]) == EXTENDED_KEY_USAGE:
                    usage = Element(parts[-1].expect(OCTETS, "key usage").content)
                    self.purposes = [oid(purpose) for purpose in usage.children()]
        self.fingerprint = ":".join(f"{byte:02X}" for byte in hashlib.sha256(self.der).digest())

    def for_code_signing(self):
        return self.purposes is None or CODE_SIGNING in self.purposes or ANY_PURPOSE in self.purposes

    def purpose_text(self):
        return ", ".join(PURPOSES.get(purpose, purpose) for purpose in self.purposes or [])


class Signature:
    """What one Authenticode signature holds."""

    def __init__(self, der):
        info = Element(der).expect(SEQUENCE, "content")
        self.der = info.der
        kind, wrapped = info.children()[:2]
        if oid(kind) != SIGNED_DATA or wrapped.tag != 0xa0:
            raise Malformed("it is not signed data")
        fields = wrapped.children()[0].expect(SEQUENCE, "signed data").children()
        if len(fields) < 4:
            raise Malformed("its signed data has fields missing")
        self.digests = {digest_name(algorithm) for algorithm in fields[1].expect(SET, "digests").children()}
        encapsulated = fields[2].expect(SEQUENCE, "content").children()
        if oid(encapsulated[0]) != SPC_INDIRECT_DATA or len(encapsulated) < 2:
            raise Malformed("it signs something other than a program")
        program_digest = encapsulated[1].children()[0].expect(SEQUENCE, "program's digest").children()[1]
        self.digests.add(digest_name(program_digest.children()[0]))
        self.certificates = [Certificate(element) for field in fields[3:-1] if field.tag == 0xa0
                             for element in field.children()]
        self.signers = [self._signer(element) for element in fields[-1].expect(SET, "signers").children()]

    def _signer(self, element):
        fields = element.expect(SEQUENCE, "signer").children()
        if len(fields) < 5:
            raise Malformed("it has a signer with fields missing")
        issuer, serial = fields[1].expect(SEQUENCE, "signer's certificate").children()[:2]
        signer = {"issuer": issuer.der, "serial": serial.content, "signing_time": None, "unauthenticated": []}
        self.digests.add(digest_name(fields[2]))
        for attributes in fields[3:]:
            if attributes.tag not in (0xa0, 0xa1):
                continue
            for attribute in attributes.children():
                parts = attribute.expect(SEQUENCE, "attribute").children()
                kind = oid(parts[0])
                if attributes.tag == 0xa1:
                    signer["unauthenticated"].append((kind, len(attribute.der)))
                elif kind == SIGNING_TIME:
                    signer["signing_time"] = moment(parts[1].children()[0])
        return signer

    def certificate_of(self, signer):
        return next((certificate for certificate in self.certificates
                     if certificate.issuer == signer["issuer"] and certificate.serial == signer["serial"]), None)

    def chain_of(self, certificate):
        """The certificates the signature holds from certificate up to its root."""
        chain = [certificate]
        while chain[-1].issuer != chain[-1].subject:
            above = next((other for other in self.certificates
                          if other.subject == chain[-1].issuer and other not in chain), None)
            if above is None:
                break
            chain.append(above)
        return chain


def digest_name(algorithm):
    return DIGESTS.get(oid(algorithm.expect(SEQUENCE, "digest algorithm").children()[0]), "an unknown digest")


def attribute_name(kind):
    return ATTRIBUTE_NAMES.get(kind, f"an attribute {kind}")


def certificate_table(program, security_offset, security_size):
    """The signature a program carries: the one PKCS#7 its certificate table
    holds, or raises Malformed naming what else the table holds."""
    end = security_offset + security_size
    if security_offset < 0 or end != len(program) or security_size < 8:
        raise Malformed("its certificate table is not at the end of the program")
    length, revision, kind = struct.unpack_from("<IHH", program, security_offset)
    if revision != 0x0200 or kind != 0x0002 or not 8 < length <= security_size:
        raise Malformed("its certificate table holds no Authenticode signature")
    signature = Element(program, security_offset + 8, security_offset + length).der
    after = program[security_offset + 8 + len(signature):]
    if after.strip(b"\0") or len(after) >= 8:
        raise Malformed(f"its certificate table holds {len(after)} bytes beyond the signature")
    return signature
