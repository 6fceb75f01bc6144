#!/usr/bin/env python3
"""Compares the duplicate file sets of several tools, hard links aside.

Each FILE lists sets as fdupes prints them: one path a line, a blank line
after each set. A path stands for its (device, inode), so two names of one
file count once, and a set left with fewer than two files is dropped.
The first FILE is the reference; every other is compared with it.

Usage: compare-dupe-sets.py NAME=FILE NAME=FILE...
Exit status 1 when any tool found other sets than the reference.
"""
import os
import sys


def read_sets(path):
    sets, current = set(), set()
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n") + [b""]:
            line = raw.rstrip(b"\r")
            if line:
                st = os.lstat(line)
                current.add((st.st_dev, st.st_ino))
            elif current:
                if len(current) >= 2:
                    sets.add(frozenset(current))
                current = set()
    return sets


def main():
    named = [a.split("=", 1) for a in sys.argv[1:]]
    (ref_name, ref_file), others = named[0], named[1:]
    ref = read_sets(ref_file)
    files = sum(len(s) for s in ref)
    print(f"{ref_name}: {len(ref)} sets, {files} files (hard links counted once)")
    same = True
    for name, path in others:
        sets = read_sets(path)
        missing, extra = ref - sets, sets - ref
        verdict = "same sets" if not missing and not extra else f"{len(missing)} sets only in {ref_name}, {len(extra)} only in {name}"
        print(f"{name}: {len(sets)} sets, {verdict}")
        same = same and not missing and not extra
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
