#!/usr/bin/env python3
"""Checks that no source file includes a header of a room above its own.

The program is built from rooms: folders whose sources make one library
each, in the order below, from the bottom up. A room may include what lies
in its own room and in the rooms below it; an include that runs up the list
is an arrow back up the house and fails the check. The programs' entries,
the tools, the tests, the benchmarks and the fuzz targets stand above every
room and are not checked. A folder with sources that is not in the list
fails the check too, so that a new room is given its place.

Usage: check_rooms.py [SOURCE_DIR]   (prints each offending include; exit 1)
"""
import os
import re
import sys

# Bottom first. A room holds the files of its folder; a folder's sub-folders
# are rooms of their own unless they are named here as part of it.
ROOMS = [
    "platform",
    "core",
    "storage",
    "rpc",
    "server",
    "ui/pictures",
    "ui/forms",
    "ui/dragdrop",
    "ui/sound",
    "ui/rtf",
    "ui/controls",
    "ui/adapters",
    "web/host",
    "web/engine",
    "web/tab",
    "documents/wp",
    "documents/crypt",
    "analysis",
    "documents/exchange",
    "workspace",
    "collab",
    "documents",
    "snippets",
    "browser/session",
    "browser/viewer",
    "browser/chrome",
    "browser/panes",
    "browser/startup",
    "browser/services",
    "browser/operations",
    "browser/ports",
    "browser/window",
]
# Folders that belong to the room of their parent folder.
PART_OF = {"core/records": "core"}
# Above every room; not checked.
TOP = ("app", "tools", "tests", "bench", "fuzz", "testsupport", "build", "resources", "scripts", "cmake")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp")


def room_of(folder):
    folder = PART_OF.get(folder, folder)
    return folder if folder in ROOMS else None


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    rank = {room: i for i, room in enumerate(ROOMS)}
    faults = []
    for folder, dirs, files in os.walk(top):
        rel = os.path.relpath(folder, top).replace(os.sep, "/")
        if rel == ".":
            dirs[:] = [d for d in dirs if d not in TOP and not d.startswith((".", "build"))]
            continue
        sources = [f for f in files if f.endswith(SOURCE_SUFFIXES)]
        if not sources:
            continue
        room = room_of(rel)
        if room is None:
            faults.append(f"{rel}/: a folder of sources that is in no room (give it a place in scripts/check_rooms.py)")
            continue
        for name in sorted(sources):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue
                    target = room_of(os.path.dirname(match.group(1)))
                    if target is not None and rank[target] > rank[room]:
                        faults.append(f"{rel}/{name}:{number}: {room} includes {match.group(1)} of {target}, "
                                      f"a room above it")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the room order")
        return 1
    print(f"room order kept: {len(ROOMS)} rooms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
