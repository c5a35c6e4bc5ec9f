"""Throwaway signers and the signatures a forger, or a careless key holder, would
make from a release's: certificates made with python3-cryptography (any validity,
any issuer, a revocation-list address), and signatures taken apart and put back
together with asn1crypto. Nothing here is ever a real key."""
import datetime
import hashlib
import os
import subprocess

from asn1crypto import algos, cms, core, tsp, x509 as asn1_x509
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import AuthorityInformationAccessOID, ExtendedKeyUsageOID, NameOID

PURPOSES = {"codeSigning": ExtendedKeyUsageOID.CODE_SIGNING, "serverAuth": ExtendedKeyUsageOID.SERVER_AUTH,
            "timeStamping": ExtendedKeyUsageOID.TIME_STAMPING}
NOW = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)


def common_name(text, kind=None):
    attribute = x509.NameAttribute(NameOID.COMMON_NAME, text) if kind is None else \
        x509.NameAttribute(NameOID.COMMON_NAME, text, kind)
    return x509.Name([attribute])


class Signer:
    """A throwaway key and certificate, never in a build tree: self-signed, or issued by
    another Signer; valid for two days from now unless valid says otherwise; for usage, one
    purpose or a tuple of them."""

    def __init__(self, folder, name, subject, usage="codeSigning", issuer=None, valid=None, serial=None,
                 issuer_name=None, subject_name=None, revocation_address=None, authority=False, extensions=(),
                 private_key=None, pss=False):
        self.private_key = private_key or rsa.generate_private_key(public_exponent=65537, key_size=2048)
        self.name = subject_name or common_name(subject)
        start, end = valid or (NOW - datetime.timedelta(hours=1), NOW + datetime.timedelta(days=2))
        builder = (x509.CertificateBuilder().subject_name(self.name)
                   .issuer_name(issuer_name or (issuer.name if issuer else self.name))
                   .public_key(self.private_key.public_key()).serial_number(serial or x509.random_serial_number())
                   .not_valid_before(start).not_valid_after(end)
                   .add_extension(x509.BasicConstraints(ca=authority, path_length=None), critical=True))
        usages = usage if isinstance(usage, tuple) else (usage,)
        if not authority or usages != ("codeSigning",):
            # A time-stamping authority's purpose is marked critical, as RFC 3161 asks.
            builder = builder.add_extension(x509.ExtendedKeyUsage([PURPOSES[each] for each in usages]),
                                            critical="timeStamping" in usages)
        for extension, critical in extensions:
            builder = builder.add_extension(extension, critical=critical)
        if revocation_address:
            builder = builder.add_extension(x509.CRLDistributionPoints([x509.DistributionPoint(
                [x509.UniformResourceIdentifier(f"{revocation_address}/signer.crl")], None, None, None)]),
                critical=False)
            builder = builder.add_extension(x509.AuthorityInformationAccess([
                x509.AccessDescription(AuthorityInformationAccessOID.OCSP,
                                       x509.UniformResourceIdentifier(f"{revocation_address}/ocsp")),
                x509.AccessDescription(AuthorityInformationAccessOID.CA_ISSUERS,
                                       x509.UniformResourceIdentifier(f"{revocation_address}/ca.crt"))]),
                critical=False)
        self.x509 = builder.sign(issuer.private_key if issuer else self.private_key, hashes.SHA256())
        if pss:
            self.x509 = x509.load_der_x509_certificate(signed_with_pss(
                self.x509.public_bytes(serialization.Encoding.DER), issuer.private_key if issuer else self.private_key))
        self.der = self.x509.public_bytes(serialization.Encoding.DER)
        self.key, self.certificate = os.path.join(folder, f"{name}.key"), os.path.join(folder, f"{name}.pem")
        with open(self.key, "wb") as out:
            out.write(self.private_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                     serialization.NoEncryption()))
        # The certificates osslsigncode puts in the signature: this one and, above it, its issuer's chain.
        self.chain = [self] + (issuer.chain if issuer else [])
        with open(self.certificate, "wb") as out:
            for link in self.chain:
                out.write(link.x509.public_bytes(serialization.Encoding.PEM))
        self.fingerprint = ":".join(f"{byte:02X}" for byte in self.x509.fingerprint(hashes.SHA256()))

    def sign(self, program, place, *options, certificates=None, description="Brennik"):
        """The program signed by this signer with osslsigncode, SHA-256 unless options say otherwise."""
        return osslsigncode(program, place, "sign", "-certs", certificates or self.certificate, "-key", self.key,
                            "-n", description, *(options or ("-h", "sha256")))

    def signed_again(self, signature, change):
        """signature with its signed attributes, as a list of asn1crypto attributes, made over by change
        and signed again with this signer's key: what only a key holder can make."""
        info = cms.ContentInfo.load(signature)
        signer = info["content"]["signer_infos"][0]
        signer["signed_attrs"] = cms.CMSAttributes(change(list(signer["signed_attrs"])))
        attributes = b"\x31" + signer["signed_attrs"].dump(force=True)[1:]
        signer["signature"] = self.private_key.sign(attributes, padding.PKCS1v15(), hashes.SHA256())
        return info.dump(force=True)


def osslsigncode(program, place, command, *options):
    source, target = os.path.join(place, "in.exe"), os.path.join(place, "out.exe")
    for path in (source, target):
        if os.path.exists(path):
            os.remove(path)
    with open(source, "wb") as out:
        out.write(program)
    subprocess.run(["osslsigncode", command, *options, "-in", source, "-out", target],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(target, "rb") as data:
        return data.read()


def attribute(kind, value):
    return cms.CMSAttribute({"type": kind, "values": [value]})


def tlv(data, at=0):
    """(tag, where the content starts, where the element ends) of the DER element at at."""
    length, start = data[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7f
        length, start = int.from_bytes(data[start:start + count], "big"), start + count
    return data[at], start, start + length


def children(data):
    """The DER elements inside an element's content, as bytes."""
    found, at = [], 0
    while at < len(data):
        _, _, end = tlv(data, at)
        found.append(data[at:end])
        at = end
    return found


def encoded(tag, content):
    size = len(content)
    length = bytes([size]) if size < 0x80 else bytes([0x80 | (size.bit_length() + 7) // 8]) + \
        size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + content


def replaced_at(element, path, change):
    """element's DER with the descendant at path (child indices) made over by change."""
    if not path:
        return change(element)
    tag, start, end = tlv(element)
    parts = children(element[start:end])
    parts[path[0]] = replaced_at(parts[path[0]], path[1:], change)
    return encoded(tag, b"".join(parts))


# Where each AlgorithmIdentifier lies: ContentInfo > [0] > SignedData > its digest algorithms, or
# its last field, the signers, > the first > its digest or its signature algorithm.
ALGORITHMS = {"signed data": [1, 0, 1, 0], "signer": [1, 0, -1, 0, 2], "signature": [1, 0, -1, 0, 4]}


def with_parameters(signature, where, size=31 * 1024):
    """signature with size foreign bytes in the parameters of one AlgorithmIdentifier, a field
    no signature covers: the signer's digest algorithm, the SignedData's, or the signature algorithm."""
    def carrying(algorithm):
        identifier = children(algorithm[tlv(algorithm)[1]:])[0]
        return encoded(0x30, identifier + encoded(0x04, b"\xa5" * size))
    return replaced_at(signature, ALGORITHMS[where], carrying)


def pointed_elsewhere(signature, certificate_der, certificates):
    """signature with its signer naming certificate_der's issuer and serial, and holding exactly
    certificates (DER) as its certificate set; neither field is covered by the signature."""
    info = cms.ContentInfo.load(signature)
    signed = info["content"]
    named = asn1_x509.Certificate.load(certificate_der)
    signed["signer_infos"][0]["sid"] = cms.SignerIdentifier(
        name="issuer_and_serial_number", value={"issuer": named.issuer, "serial_number": named.serial_number})
    signed["certificates"] = [cms.CertificateChoices(name="certificate", value=asn1_x509.Certificate.load(der))
                              for der in certificates]
    return info.dump(force=True)


def without_signers(signature):
    """signature with no SignerInfo at all."""
    info = cms.ContentInfo.load(signature)
    info["content"]["signer_infos"] = cms.SignerInfos([])
    return info.dump(force=True)


def forged_stamp_of(signature):
    """signature with an RFC 3161 time-stamp attribute that holds a signature, itself, which is no
    time-stamp of it."""
    info = cms.ContentInfo.load(signature)
    info["content"]["signer_infos"][0]["unsigned_attrs"] = cms.CMSAttributes(
        [cms.CMSAttribute({"type": "1.3.6.1.4.1.311.3.3.1", "values": [cms.ContentInfo.load(signature)]})])
    return info.dump(force=True)


def signed_with_pss(certificate_der, key):
    """The certificate signed again by key with RSASSA-PSS (SHA-256, MGF1 with SHA-256, a 32-byte salt), as
    some authorities sign: what python3-cryptography's own builder cannot make on Debian 12."""
    certificate = asn1_x509.Certificate.load(certificate_der)
    algorithm = algos.SignedDigestAlgorithm({"algorithm": "rsassa_pss", "parameters": algos.RSASSAPSSParams({
        "hash_algorithm": {"algorithm": "sha256"},
        "mask_gen_algorithm": {"algorithm": "mgf1", "parameters": {"algorithm": "sha256"}},
        "salt_length": 32})})
    tbs = certificate["tbs_certificate"]
    tbs["signature"] = algorithm
    signed = tbs.dump(force=True)
    signature = key.sign(signed, padding.PSS(padding.MGF1(hashes.SHA256()), 32), hashes.SHA256())
    return encoded(0x30, signed + algorithm.dump() + core.BitString.load(
        encoded(0x03, b"\0" + signature)).dump())


# Where the first SignerInfo lies: ContentInfo > [0] > SignedData > its last field, the signers > the first.
SIGNER = [1, 0, -1, 0]
COUNTERSIGNATURE_TYPE = encoded(0x06, bytes([0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x09, 0x06]))
RFC3161_TYPE = encoded(0x06, bytes([0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x01]))


def with_unsigned_attribute(signer_info, kind, value):
    """A SignerInfo's DER with one unauthenticated attribute of that type (its OID's DER) holding value
    (DER), in place of any it had: made byte by byte, so that nothing else in it is written again."""
    parts = [part for part in children(signer_info[tlv(signer_info)[1]:]) if part[0] != 0xa1]
    return encoded(0x30, b"".join(parts) + encoded(0xa1, encoded(0x30, kind + encoded(0x31, value))))


def first_signer(signature):
    """The DER of the signature's first SignerInfo."""
    element = signature
    for index in SIGNER:
        element = children(element[tlv(element)[1]:])[index]
    return element


def stamped(signature, kind, value):
    """signature whose signer carries one unauthenticated attribute, kind, holding value."""
    return replaced_at(signature, SIGNER, lambda signer: with_unsigned_attribute(signer, kind, value))


def with_certificates(signature, extra):
    """signature with the certificates (DER) of extra after its own, in the order given."""
    def added(certificates):
        return encoded(0xa0, certificates[tlv(certificates)[1]:] + b"".join(extra))
    return replaced_at(signature, [1, 0, 3], added)


def reordered_certificates(signature):
    """signature with its certificate set in the reverse of the order it had."""
    def reversed_set(certificates):
        return encoded(0xa0, b"".join(reversed(children(certificates[tlv(certificates)[1]:]))))
    return replaced_at(signature, [1, 0, 3], reversed_set)


def nested_countersignatures(signature, depth):
    """signature whose signer is countersigned by itself, that one by itself again, depth times."""
    signer = first_signer(signature)
    inner = signer
    for _ in range(depth):
        inner = with_unsigned_attribute(signer, COUNTERSIGNATURE_TYPE, inner)
    return replaced_at(signature, SIGNER, lambda _: inner)


def with_signing_certificate_v2(signature, certificate_der):
    """signature whose signer also signs the signingCertificateV2 attribute that real time-stamping
    authorities write, naming certificate_der: a token's shape, though not one of its bytes verifies."""
    info = cms.ContentInfo.load(signature)
    signer = info["content"]["signer_infos"][0]
    v2 = tsp.SigningCertificateV2({"certs": [{"hash_algorithm": {"algorithm": "sha256"},
                                              "cert_hash": hashlib.sha256(certificate_der).digest()}]})
    signer["signed_attrs"] = cms.CMSAttributes(
        [*signer["signed_attrs"], cms.CMSAttribute({"type": "signing_certificate_v2", "values": [v2]})])
    return info.dump(force=True)


def with_certificate_set(signature, certificates):
    """signature holding exactly certificates (DER) as its certificate set, in that order."""
    return replaced_at(signature, [1, 0, 3], lambda _: encoded(0xa0, b"".join(certificates)))


SHA256_RSA = encoded(0x06, bytes.fromhex("2a864886f70d01010b"))
UNKNOWN_ALGORITHM = encoded(0x06, bytes.fromhex("2a864886f70d01017f"))


def with_unknown_signature_algorithm(certificate_der):
    """The certificate with the algorithm of its outer signature, which nothing signs, made one no one knows."""
    at = certificate_der.rfind(SHA256_RSA)
    return certificate_der[:at] + UNKNOWN_ALGORITHM + certificate_der[at + len(SHA256_RSA):]


def signature_value(signature):
    """The value of the signature's first signer: what a time-stamp of it stamps."""
    return cms.ContentInfo.load(signature)["content"]["signer_infos"][0]["signature"].native


def authority_signer_info(authority, attributes, unsigned=None, key=None):
    """A SignerInfo of authority's over attributes (asn1crypto attributes), SHA-256 with RSA; key, when
    given, signs in its place; unsigned, when given, its unauthenticated attributes."""
    attributes = cms.CMSAttributes(attributes)
    value = (key or authority.private_key).sign(b"\x31" + attributes.dump()[1:], padding.PKCS1v15(),
                                                 hashes.SHA256())
    named = asn1_x509.Certificate.load(authority.der)
    info = cms.SignerInfo({"version": "v1", "sid": cms.SignerIdentifier(name="issuer_and_serial_number", value={
        "issuer": named.issuer, "serial_number": named.serial_number}), "digest_algorithm": {"algorithm": "sha256"},
        "signed_attrs": attributes, "signature_algorithm": {"algorithm": "rsassa_pkcs1v15"}, "signature": value})
    if unsigned is not None:
        info["unsigned_attrs"] = cms.CMSAttributes(unsigned)
    return info


def time_stamp_token(signature, authority, at, certificates=None, stamped=None, unsigned=None, key=None,
                     zero_signature=False, named=None):
    """The DER of an RFC 3161 token of signature's value (or of stamped) made by authority at the time
    at, as a time-stamping authority writes it, holding certificates (DER; authority's chain unless
    given), its signingCertificateV2 naming authority's certificate (or named, DER)."""
    imprint = hashlib.sha256(stamped if stamped is not None else signature_value(signature)).digest()
    info = tsp.TSTInfo({"version": "v1", "policy": "1.3.6.1.4.1.99999.3", "serial_number": 1, "gen_time": at,
                        "message_imprint": {"hash_algorithm": {"algorithm": "sha256"}, "hashed_message": imprint}})
    content = info.dump()
    essential = tsp.SigningCertificateV2({"certs": [{"hash_algorithm": {"algorithm": "sha256"},
                                                     "cert_hash": hashlib.sha256(named or authority.der).digest()}]})
    signer_info = authority_signer_info(authority, [
        cms.CMSAttribute({"type": "content_type", "values": ["tst_info"]}),
        cms.CMSAttribute({"type": "signing_time", "values": [cms.Time(name="utc_time", value=at)]}),
        cms.CMSAttribute({"type": "message_digest", "values": [hashlib.sha256(content).digest()]}),
        cms.CMSAttribute({"type": "signing_certificate_v2", "values": [essential]})], unsigned, key)
    if zero_signature:
        signer_info["signature"] = bytes(len(signer_info["signature"].native))
    held = certificates if certificates is not None else [link.der for link in authority.chain]
    signed = cms.SignedData({
        "version": "v3", "digest_algorithms": [{"algorithm": "sha256"}],
        "encap_content_info": {"content_type": "tst_info", "content": core.ParsableOctetString(content)},
        "certificates": [cms.CertificateChoices(name="certificate", value=asn1_x509.Certificate.load(der))
                         for der in held],
        "signer_infos": [signer_info]})
    return cms.ContentInfo({"content_type": "signed_data", "content": signed}).dump()


def countersignature(signature, authority, at):
    """The DER of an Authenticode countersignature of signature's value, made by authority at the time at."""
    return authority_signer_info(authority, [
        cms.CMSAttribute({"type": "content_type", "values": ["data"]}),
        cms.CMSAttribute({"type": "signing_time", "values": [cms.Time(name="utc_time", value=at)]}),
        cms.CMSAttribute({"type": "message_digest",
                          "values": [hashlib.sha256(signature_value(signature)).digest()]})]).dump()
