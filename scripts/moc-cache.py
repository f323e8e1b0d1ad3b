#!/usr/bin/env python3
"""Runs Qt's moc, or takes its output from a cache.

CMake's automoc runs moc on every header of every target in a new build
folder, and ccache does not cover moc: in a fresh checkout that is a third of
a build whose object files all come from ccache. The cache works as ccache's
direct mode does: the first key is moc's options (output path included, as
the output names the header by a path relative to it) and the header's
bytes; under it a manifest lists, for each output seen, every file moc read
(from the dependency file moc writes) with its signature. An entry is used
only when every one of those files still has its signature: the bytes'
hash for the project's files, size and modification time for the system's
(under /usr, which only a package update changes).

Usage: moc-cache.py REAL_MOC [moc arguments...]. Anything but a plain run
with -o, --output-dep-file and one header goes straight to moc. The cache
lives in CV_MOC_CACHE_DIR (default ~/.cache/corvallumen-moc) and is kept
under CV_MOC_CACHE_MB megabytes (default 256): every so often a store drops
the files used longest ago.
"""
import hashlib
import json
import os
import random
import subprocess
import sys
import tempfile

CACHE = os.environ.get("CV_MOC_CACHE_DIR") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "corvallumen-moc")
# Entries kept under one key: a header edited back and forth keeps its few.
MAX_ENTRIES = 4
# One build folder's output is about 20 MB; the bound keeps a few
# checkouts' worth. A trim takes the cache down to three quarters of it, so
# the next trims are a while off.
MAX_BYTES = int(os.environ.get("CV_MOC_CACHE_MB") or 256) * 1024 * 1024
# Walking the cache costs more than a run: one store in this many does it.
TRIM_EVERY = 64


def sha(data):
    return hashlib.sha256(data).hexdigest()


def signature(path):
    try:
        if path.startswith("/usr/"):
            st = os.stat(path)
            return f"stat:{st.st_size}:{st.st_mtime_ns}"
        with open(path, "rb") as f:
            return "sha:" + sha(f.read())
    except OSError:
        return "missing"


def dependencies(dep_text):
    # "output: dep1 \\\n  dep2 ..." (paths with blanks are escaped "\ ").
    body = dep_text.split(": ", 1)[1] if ": " in dep_text else ""
    body = body.replace("\\\n", " ").replace("\\ ", "\0")
    return [p.replace("\0", " ") for p in body.split()]


def write_atomically(path, data):
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".moc-cache-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def touch(path):
    # A hit marks what it used, so a trim drops what was used longest ago.
    try:
        os.utime(path)
    except OSError:
        pass


def trim(limit=MAX_BYTES):
    files = []
    for folder, _, names in os.walk(CACHE):
        for name in names:
            if name.startswith(".moc-cache-"):
                continue  # another run's file being written
            path = os.path.join(folder, name)
            try:
                st = os.stat(path)
            except OSError:
                continue
            files.append((st.st_mtime_ns, st.st_size, path))
    total = sum(size for _, size, _ in files)
    if total <= limit:
        return
    # A manifest whose blob went only misses: the next run stores it again.
    for _, size, path in sorted(files):
        if total <= limit * 3 // 4:
            break
        try:
            os.unlink(path)
            total -= size
        except OSError:
            pass


def run_moc(real, args):
    return subprocess.call([real] + args)


def main():
    real, args = sys.argv[1], sys.argv[2:]
    if "-o" not in args or "--output-dep-file" not in args or "--dep-file-path" in args:
        return run_moc(real, args)
    out = args[args.index("-o") + 1]
    positional = [a for i, a in enumerate(args) if not a.startswith("-") and args[i - 1] not in ("-o", "--include")]
    if len(positional) != 1:
        return run_moc(real, args)
    header = positional[0]
    try:
        with open(header, "rb") as f:
            header_bytes = f.read()
        moc = os.stat(real)
    except OSError:
        return run_moc(real, args)
    key = sha("\0".join([real, str(moc.st_size), str(moc.st_mtime_ns)] + args).encode() + b"\0" + header_bytes)
    manifest_path = os.path.join(CACHE, key[:2], key + ".json")
    try:
        with open(manifest_path) as f:
            entries = json.load(f)
    except (OSError, ValueError):
        entries = []
    for entry in entries:
        if all(signature(path) == sig for path, sig in entry["deps"]):
            try:
                with open(os.path.join(CACHE, "blobs", entry["out"]), "rb") as f:
                    output = f.read()
                with open(os.path.join(CACHE, "blobs", entry["dep"]), "rb") as f:
                    dep = f.read()
            except OSError:
                break
            write_atomically(out + ".d", dep)
            write_atomically(out, output)
            for path in (manifest_path, os.path.join(CACHE, "blobs", entry["out"]),
                         os.path.join(CACHE, "blobs", entry["dep"])):
                touch(path)
            return 0
    status = run_moc(real, args)
    if status != 0:
        return status
    try:
        with open(out, "rb") as f:
            output = f.read()
        with open(out + ".d", "rb") as f:
            dep = f.read()
        deps = [[path, signature(path)] for path in dependencies(dep.decode("utf-8", "surrogateescape"))]
        blobs = os.path.join(CACHE, "blobs")
        out_id, dep_id = sha(output), sha(dep)
        for blob_id, data in ((out_id, output), (dep_id, dep)):
            if os.path.exists(os.path.join(blobs, blob_id)):
                touch(os.path.join(blobs, blob_id))
            else:
                write_atomically(os.path.join(blobs, blob_id), data)
        entries = [{"deps": deps, "out": out_id, "dep": dep_id}] + entries[: MAX_ENTRIES - 1]
        write_atomically(manifest_path, json.dumps(entries).encode())
        if random.randrange(TRIM_EVERY) == 0:
            trim()
    except OSError:
        pass  # a cache that cannot be written costs only the next run's time
    return 0


if __name__ == "__main__":
    sys.exit(main())
