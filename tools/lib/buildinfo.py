"""Writes BUILDINFO, the record of what a release was built from and with: the
commit, the Debian release, and the exact versions of the Debian packages that
shape the release's bytes (the MinGW-w64 compiler, binutils, runtime headers
and libraries, CMake, Python with its zlib and pefile, osslsigncode when
signed). Two builds of one commit on one release write the same file, so a
rebuild that differs from a release can be told apart: another toolchain, or
another program. tools/check-release compares them.

The file is rewritten only when its text changes.
"""
import functools
import os
import re
import subprocess

# The packages whose versions decide the release's bytes.
PACKAGES = ("gcc-mingw-w64-i686-posix", "g++-mingw-w64-i686-posix", "gcc-mingw-w64-i686-posix-runtime",
            "gcc-mingw-w64-base", "binutils-mingw-w64-i686", "mingw-w64-common", "mingw-w64-i686-dev", "cmake",
            "python3", "zlib1g", "python3-pefile")
SIGNING_PACKAGES = ("osslsigncode",)
FIELDS = ("Source", "Version", "Commit", "Debian", "Signed", "Packages")
RELEASES = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "bin", "debian-releases")


@functools.lru_cache(maxsize=None)
def codenames():
    """The Debian releases Brennik builds on, {version: codename}, as tools/bin/debian-releases lists them."""
    listed = subprocess.run([RELEASES], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True, check=True)
    return dict(line.split() for line in listed.stdout.splitlines())


def debian_release():
    """This system's release as BUILDINFO names it, say "12 (bookworm)"."""
    fields = {}
    with open("/etc/os-release") as release:
        for line in release:
            key, _, value = line.strip().partition("=")
            fields[key] = value.strip('"')
    return f"{fields.get('VERSION_ID', '?')} ({fields.get('VERSION_CODENAME', '?')})"


def package_versions(names):
    """{package: version} of those installed; a package that is not installed is left out."""
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version} ${db:Status-Status}\\n", *names],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    versions = {}
    for line in done.stdout.splitlines():
        package, version, status = line.split(" ", 2)
        if status == "installed":
            versions[package.split(":")[0]] = version
    return versions


def text(commit, version, signed):
    names = PACKAGES + (SIGNING_PACKAGES if signed else ())
    versions = package_versions(names)
    lines = ["Source: Brennik", f"Version: {version}", f"Commit: {commit}", f"Debian: {debian_release()}",
             f"Signed: {'yes' if signed else 'no'}", "Packages:"]
    # A package of these that a release does not have (their names differ a little
    # between Debian releases) is left out.
    lines += [f" {name} {versions[name]}" for name in names if name in versions]
    return "\n".join(lines) + "\n"


class Malformed(Exception):
    """A BUILDINFO that is not one a release's build writes."""


def parse(lines):
    """BUILDINFO's lines as ({field: value}, {package: version}): each field a release's has, once, and no
    other; raises Malformed, naming what is wrong."""
    if not any(line.strip() for line in lines):
        raise Malformed("BUILDINFO is empty")
    fields, packages = {}, {}
    for number, line in enumerate(lines, 1):
        if line.startswith(" ") and "Packages" in fields:
            package, _, version = line.strip().partition(" ")
            if package in packages:
                raise Malformed(f"BUILDINFO names the package {package} twice")
            packages[package] = version
            continue
        key, colon, value = line.partition(":")
        if not colon or key not in FIELDS:
            raise Malformed(f"BUILDINFO's line {number} is no field a release's BUILDINFO has: {line[:80]!r}")
        if key in fields:
            raise Malformed(f"BUILDINFO names its {key} twice")
        fields[key] = value.strip()
    if fields.get("Source") != "Brennik":
        raise Malformed(f"BUILDINFO is not Brennik's (Source: {fields.get('Source')!r})")
    if not re.fullmatch(r"[0-9a-f]{40}", fields.get("Commit", "")):
        raise Malformed(f"BUILDINFO's Commit is not 40 hex digits: {fields.get('Commit')!r}")
    debian = re.fullmatch(r"([0-9]+) \(([a-z]+)\)", fields.get("Debian", ""))
    if not debian or codenames().get(debian.group(1)) != debian.group(2):
        raise Malformed(f"BUILDINFO's Debian is not a release Brennik builds on: {fields.get('Debian')!r}")
    if fields.get("Signed") not in ("yes", "no"):
        raise Malformed(f"BUILDINFO's Signed is neither yes nor no: {fields.get('Signed')!r}")
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", fields.get("Version", "")):
        raise Malformed(f"BUILDINFO's Version is not a version: {fields.get('Version')!r}")
    return fields, packages


def read(path):
    """A BUILDINFO file this machine's build wrote, as ({field: value}, {package: version})."""
    with open(path) as info:
        return parse(info.read().splitlines())


def write(path, commit, version, signed):
    """Writes BUILDINFO at path unless it already holds that text."""
    new = text(commit, version, signed)
    if os.path.exists(path):
        with open(path) as old:
            if old.read() == new:
                return
    with open(path, "w", newline="\n") as out:
        out.write(new)
