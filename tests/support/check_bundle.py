#!/usr/bin/env python3
"""Reads a support bundle with Python's own zip reader, as a support desk would.

Usage: check_bundle.py BUNDLE [SECRET...]
Checks that manifest.json is the first member, that every manifest entry with
a member matches that member's size and SHA-256, that every member is in the
manifest, and that no secret appears (in any case) in any member or in the
manifest. Prints "<name>\t<outcome>" per entry; exits 1 with the reason on a
mismatch.
"""
import hashlib
import json
import sys
import zipfile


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
        for name in names[1:]:
            if name not in listed:
                fail("%s is not in the manifest" % name)
            for secret in secrets:
                if secret in bundle.read(name).lower():
                    fail("a secret is in " + name)
        for secret in secrets:
            if secret in bundle.read("manifest.json").lower():
                fail("a secret is in the manifest")
        for key in ("product", "version", "created", "practiceCode", "computer", "operatingSystem"):
            if key not in manifest:
                fail("the manifest has no " + key)


main()
