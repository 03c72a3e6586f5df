#!/usr/bin/env python3
"""Reads a support bundle with Python's own zip reader, as a support desk would.

Usage: check_bundle.py BUNDLE [SECRET...]
Checks that manifest.json is the first member, that every manifest entry with
a member matches that member's size and SHA-256, that every member is in the
manifest, and that no secret appears (in any case) in any member or in the
manifest (nor, in UTF-16, in any member, nor in any member's name), that every
member name is UTF-8 and flagged so when it is not ASCII, and that a name
Windows cannot unpack is never used. Prints "<name>\t<outcome>" per entry;
exits 1 with the reason on a mismatch.
"""
import hashlib
import json
import sys
import re
import zipfile

# What Windows refuses in a path component, and its device names.
UNSAFE = re.compile(r'[\x00-\x1f:*?"<>|\\]|[. ]$|^(con|prn|aux|nul|com[1-9]|lpt[1-9])( *\.|$)', re.I)


def forms(secret):
    return [secret, secret.decode().encode("utf-16-le"), secret.decode().encode("utf-16-be")]


def check_name(info, secrets):
    name = info.filename
    if not name.isascii() and not info.flag_bits & 0x800:
        fail("%r has no UTF-8 flag" % name)
    for part in name.split("/"):
        if UNSAFE.search(part):
            fail("%r cannot be unpacked on Windows" % name)
    for secret in secrets:
        if secret.decode() in name.lower():
            fail("a secret is in the name " + name)


def fail(reason):
    print("FAIL " + reason)
    sys.exit(1)


def main():
    path, secrets = sys.argv[1], [s.lower().encode() for s in sys.argv[2:]]
    with zipfile.ZipFile(path) as bundle:
        if bundle.testzip() is not None:
            fail("a member is damaged")
        names = bundle.namelist()
        if not names or names[0] != "manifest.json":
            fail("manifest.json is not first: %r" % names[:1])
        manifest = json.loads(bundle.read("manifest.json"))
        listed = set()
        for entry in manifest["items"]:
            name = entry["name"]
            if entry["size"] is None:
                if name in names:
                    fail("%s is in the archive but has no size in the manifest" % name)
            else:
                data = bundle.read(name)
                if len(data) != entry["size"]:
                    fail("%s: size %d, manifest %d" % (name, len(data), entry["size"]))
                if hashlib.sha256(data).hexdigest() != entry["sha256"]:
                    fail("%s: SHA-256 differs from the manifest" % name)
                listed.add(name)
            print("%s\t%s" % (name, entry["outcome"]))
        if len({name.lower() for name in names}) != len(names):
            fail("two members differ only in case")
        for info in bundle.infolist():
            check_name(info, secrets)
        for name in names[1:]:
            if name not in listed:
                fail("%s is not in the manifest" % name)
            for secret in secrets:
                if any(form in bundle.read(name).lower() for form in forms(secret)):
                    fail("a secret is in " + name)
        for secret in secrets:
            if secret in bundle.read("manifest.json").lower():
                fail("a secret is in the manifest")
        for key in ("product", "version", "redaction", "created", "practiceCode", "computer", "operatingSystem"):
            if key not in manifest:
                fail("the manifest has no " + key)


main()
