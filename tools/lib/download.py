"""The files of a downloaded release, as tools/check-release reads them: each
regular file read once, with a bound, into memory, and every sum, parse and
comparison made on those bytes, so that a file changed while the check runs
cannot be one thing when summed and another when compared. Every text of the
download is shown escaped, never passed to a terminal as it is.
"""
import hashlib
import io
import os
import re
import stat
import unicodedata
import zipfile

from lib import buildinfo
from lib.authenticode import Malformed, certificate_table, program_digest
from lib.release_zip import PROGRAM

SIGNATURE = "Brennik.exe.sig"
# A release holds a program of some 330 KB and its guide; nothing in it comes near these.
MEMBER_LIMIT = 16 * 1024 * 1024
ZIP_LIMIT = MEMBER_LIMIT
# Everything read of a download together: the zip, and its few small files beside it.
TOTAL_LIMIT = 2 * ZIP_LIMIT
SIGNATURE_LIMIT = 256 * 1024
TEXT_LIMIT = 64 * 1024


class Uncheckable(Exception):
    """Input that cannot be checked: exit 2, with one line."""


class NotTheRelease(Exception):
    """A download that is not the release: exit 1, with the lines that say why."""


def shown(text):
    """Text from the download as it may reach a terminal: every control character,
    escape and bidirectional or other invisible format mark made visible."""
    if isinstance(text, bytes):
        text = text.decode("utf-8", "backslashreplace")
    return "".join(character if character.isprintable() and unicodedata.category(character) != "Cf"
                   else f"\\x{ord(character):02x}" if ord(character) < 0x100 else f"\\u{ord(character):04x}"
                   for character in str(text))


def pefile_module():
    try:
        import pefile  # Debian's python3-pefile (so Debian's own Python runs this)
    except ImportError:
        raise Uncheckable("needs Python's pefile; run tools/setup first") from None
    return pefile


class Reading:
    """What the check has read of the download: each regular file once, however many
    names it is linked under, and all of them together within TOTAL_LIMIT bytes, so
    that no list of names can make the check hold more than a release's few files."""

    def __init__(self):
        self.files, self.sums, self.total = {}, {}, 0

    def read(self, path, what, limit, follow=False):
        """A regular file's bytes, read with a bound; a FIFO, a device, a folder or
        (unless it was named by the user, follow) a symbolic link is refused unread."""
        flags = os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | (0 if follow else os.O_NOFOLLOW)
        try:
            descriptor = os.open(path, flags)
        except FileNotFoundError:
            raise Uncheckable(f"no such file: {shown(path)}") from None
        except OSError as failure:
            if not follow and os.path.islink(path):
                raise Uncheckable(f"{what} is a symbolic link, not a file of the download ({shown(path)})") from None
            raise Uncheckable(f"cannot read {what}: {failure.strerror} ({shown(path)})") from None
        facts = os.fstat(descriptor)
        if not stat.S_ISREG(facts.st_mode):
            os.close(descriptor)
            kind = "a folder, not a file" if stat.S_ISDIR(facts.st_mode) else "not a regular file"
            raise Uncheckable(f"{what} is {kind} ({shown(path)})")
        identity = (facts.st_dev, facts.st_ino)
        with os.fdopen(descriptor, "rb") as data:
            if identity in self.files:
                content = self.files[identity]
            else:
                content = self._read_new(data, facts.st_size, what, limit, path)
                self.files[identity] = content
        if len(content) > limit:
            raise Uncheckable(f"{what} is larger than a release's ({limit} bytes at most)")
        return content

    def _read_new(self, data, size, what, limit, path):
        left = TOTAL_LIMIT - self.total
        if size > limit:
            raise Uncheckable(f"{what} is larger than a release's ({limit} bytes at most)")
        if size > left:
            raise Uncheckable(f"the download's files together are larger than a release's ({TOTAL_LIMIT} bytes "
                              f"at most)")
        try:
            content = data.read(min(limit, left) + 1)
        except OSError as failure:
            raise Uncheckable(f"cannot read {what}: {failure.strerror} ({shown(path)})") from None
        if len(content) > limit:
            raise Uncheckable(f"{what} is larger than a release's ({limit} bytes at most)")
        if len(content) > left:
            raise Uncheckable(f"the download's files together are larger than a release's ({TOTAL_LIMIT} bytes "
                              f"at most)")
        self.total += len(content)
        return content

    def sum_of(self, content):
        """content's SHA-256, once for each file however often it is asked for."""
        key = id(content)
        if key not in self.sums:
            self.sums[key] = hashlib.sha256(content).hexdigest()
        return self.sums[key]


def text_lines(content, what, carriage_returns=False):
    """A small text file's bytes as its lines, split on line feeds alone, as sed, grep
    and sha256sum split them; any other control character is refused but, with
    carriage_returns, one ending a line, which sha256sum takes as part of the end."""
    try:
        text = content.decode("ascii")
    except UnicodeDecodeError:
        raise Uncheckable(f"{what} is not text") from None
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    if carriage_returns:
        lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    for number, line in enumerate(lines, 1):
        odd = next((character for character in line if not " " <= character <= "~"), None)
        if odd is not None:
            raise Uncheckable(f"{what}'s line {number} holds the control character {shown(odd)}, "
                              f"which other tools read otherwise")
    return lines


def recorded_build(content):
    """BUILDINFO's fields and packages; each field a release has, once, and no other."""
    try:
        return buildinfo.parse(text_lines(content, "BUILDINFO"))
    except buildinfo.Malformed as failure:
        raise Uncheckable(str(failure)) from None


def outside_folder(name):
    parts = name.replace("\\", "/").split("/")
    return name.startswith(("/", "\\")) or ":" in name or ".." in parts or "" in parts[:-1]


def open_release(content):
    """The zip's members, {name: ZipInfo}, each named plainly, once, and of a size a release could hold."""
    try:
        archive = zipfile.ZipFile(io.BytesIO(content))
    except UnicodeDecodeError:
        raise Uncheckable("the zip has a member whose name is flagged UTF-8 but is not") from None
    except Exception as failure:  # a broken zip fails in many ways inside zipfile
        raise Uncheckable(f"the download is no zip: {shown(failure)}") from None
    members = {}
    for info in archive.infolist():
        name = shown(info.filename)
        if outside_folder(info.filename):
            raise Uncheckable(f"the zip has a member named {name}, which would unpack outside its folder")
        if info.filename.endswith("/"):
            raise NotTheRelease(f"the zip holds a folder entry, {name}, and a release holds none")
        if "/" in info.filename:
            raise NotTheRelease(f"the zip holds {name} in a folder, and a release has no folders")
        if info.filename in members:
            raise NotTheRelease(f"the zip holds {name} twice")
        if info.file_size > MEMBER_LIMIT:
            raise Uncheckable(f"the zip's {name} would unpack to {info.file_size} bytes, more than a release holds")
        members[info.filename] = info
    return archive, members


def read_member(archive, name):
    """A member's bytes, read with a bound whatever its header claims."""
    try:
        with archive.open(name) as member:
            data = member.read(MEMBER_LIMIT + 1)
    except Exception as failure:  # each packing fails in its own way: zlib, lzma, bz2, encryption
        raise Uncheckable(f"cannot unpack the zip's {shown(name)}: {shown(failure) or type(failure).__name__}") \
            from None
    if len(data) > MEMBER_LIMIT:
        raise Uncheckable(f"the zip's {shown(name)} unpacks to more than a release holds")
    return data


class Program:
    """What the zipped exe says of itself: its version strings and its signature, if any."""

    def __init__(self, data):
        pefile = pefile_module()
        try:
            pe = pefile.PE(data=data)
        except Exception as failure:  # pefile's own error, or any other on a header it cannot follow
            raise NotTheRelease(f"its {PROGRAM} is not a Windows program ({shown(failure)})") from None
        self.strings = {}
        for group in getattr(pe, "FileInfo", []):
            for info in group:
                for table in getattr(info, "StringTable", []):
                    self.strings.update({key.decode("ascii", "replace"): value.decode("utf-8", "replace")
                                         for key, value in table.entries.items()})
        security_index = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]
        directories = pe.OPTIONAL_HEADER.DATA_DIRECTORY
        if len(directories) <= security_index:
            raise Uncheckable(f"the zip's {PROGRAM} has {len(directories)} data directories, too few to say "
                              f"whether it is signed")
        security = directories[security_index]
        self.data, self.signed = data, security.Size > 0
        self.security = (security.VirtualAddress, security.Size)

    def signature(self):
        try:
            return certificate_table(self.data, *self.security)
        except (Malformed, IndexError) as failure:
            raise NotTheRelease(f"its {PROGRAM}'s signature is not one Windows reads: {failure}") from None

    def digest(self):
        """The program's own Authenticode digest, the one a signature of it must sign."""
        return program_digest(self.data, self.security[0] if self.signed else None)

    def certificate_table(self):
        """The whole certificate table, header and padding with it, as osslsigncode 2.5 extracts it."""
        offset, size = self.security
        return self.data[offset:offset + size]



# sha256sum -c takes "HEX  NAME", "HEX *NAME" (either with ./ before the name) and,
# as sha256sum --tag writes it, "SHA256 (NAME) = HEX".
SUM_LINE = re.compile(r"(?P<hex>[0-9a-fA-F]{64}) [ *](?:\./)?(?P<name>[^\s/\\:]+)")
TAGGED_SUM_LINE = re.compile(r"SHA256 \((?:\./)?(?P<name>[^\s/\\:()]+)\) = (?P<hex>[0-9a-fA-F]{64})")


def listed_sums(content):
    """{name: sum} of SHA256SUMS, read as sha256sum -c reads it."""
    lines = text_lines(content, "SHA256SUMS", carriage_returns=True)
    if not lines:
        raise Uncheckable("SHA256SUMS is empty: sha256sum -c finds no sums in it")
    listed = {}
    for line in lines:
        match = SUM_LINE.fullmatch(line) or TAGGED_SUM_LINE.fullmatch(line)
        if not match or match.group("name") in (".", ".."):
            raise Uncheckable(f"SHA256SUMS has a line that is no sum of a file beside it: {shown(line[:80])}")
        if match.group("name") in listed:
            raise Uncheckable(f"SHA256SUMS lists {shown(match.group('name'))} twice")
        listed[match.group("name")] = match.group("hex").lower()
    return listed


class Download:
    """The files of a download: the zip named, the BUILDINFO given or beside it, and
    the files beside the zip, each read once, when first asked for."""

    def __init__(self, zip_path, buildinfo_path=None):
        self.name, self.folder = os.path.basename(zip_path), os.path.dirname(os.path.abspath(zip_path))
        self.reading = Reading()
        self.zip = self.reading.read(zip_path, shown(self.name), ZIP_LIMIT, follow=True)
        self.buildinfo_elsewhere = buildinfo_path is not None
        self.buildinfo_path = buildinfo_path or os.path.join(self.folder, "BUILDINFO")
        self._beside = {}

    def beside(self, name, limit=ZIP_LIMIT):
        """A file beside the zip, or None when there is none."""
        if name not in self._beside:
            path = os.path.join(self.folder, name)
            self._beside[name] = self.reading.read(path, shown(name), limit) if os.path.lexists(path) else None
        return self._beside[name]

    def buildinfo(self):
        if self.buildinfo_elsewhere:
            if "BUILDINFO" not in self._beside:
                self._beside["BUILDINFO"] = self.reading.read(self.buildinfo_path, "BUILDINFO", TEXT_LIMIT,
                                                              follow=True)
            return self._beside["BUILDINFO"]
        content = self.beside("BUILDINFO", TEXT_LIMIT)
        if content is None:
            raise Uncheckable(f"no such file: {shown(self.buildinfo_path)}")
        return content

    def sums(self):
        """SHA256SUMS beside the zip, when there, checked as sha256sum -c checks it: every
        file it lists beside it with that sum. The names it lists, or None without it."""
        content = self.beside("SHA256SUMS", TEXT_LIMIT)
        if content is None:
            return None
        listed = listed_sums(content)
        if self.buildinfo_elsewhere and "BUILDINFO" in listed and \
                self.reading.sum_of(self.buildinfo()) != listed["BUILDINFO"]:
            raise Uncheckable(f"the BUILDINFO given ({shown(self.buildinfo_path)}) is not the one the SHA256SUMS "
                              f"beside the zip lists")
        wrong = []
        for name, expected in listed.items():
            data = self.zip if name == self.name else self.buildinfo() if name == "BUILDINFO" else self.beside(name)
            if data is None:
                wrong.append(f"  SHA256SUMS lists {shown(name)}, which is not beside it")
            elif self.reading.sum_of(data) != expected:
                wrong.append(f"  the sum of {shown(name)} is not the one SHA256SUMS lists")
        if wrong:
            raise NotTheRelease("its files do not match SHA256SUMS:\n" + "\n".join(wrong))
        return listed
