#!/usr/bin/env python3
"""Builds a tree for the duplicate benchmark under DIR.

Thousands of files from a few KiB to tens of MiB in 20 top-level folders,
at most four levels deep: duplicate sets of 2 to 5 copies, files of one size
with other bytes (some differing only in the middle, so only whole digests
tell them apart), extra hard links, and folders copied whole, some inside
copies of others. Same seed, same tree.

--shape deep builds instead a tree where every file lies within the
finder's depth rule when DIR is at least four levels below "/" (a folder
at level L of the walk is entered only when its path has at least 2L - 2
pieces): 300 folders up to six levels deep, 200 sets of 2 to 5 copies of
512 KiB to 6 MiB, 60 pairs of one size differing in one middle byte, 40
files with a second name (hard link) and 1 500 files of sizes no other
file has, 4 KiB to 2 MiB.

Usage: make-dupes-tree.py DIR [--files N] [--seed S] [--shape mixed|deep]
"""
import argparse
import os
import random
import shutil


def content(rng, size):
    return rng.randbytes(size)


def size_of(rng):
    r = rng.random()
    if r < 0.85:
        return int(4096 * (64 ** rng.random()))           # 4 KiB .. 256 KiB
    if r < 0.99:
        return int(256 * 1024 * (16 ** rng.random()))     # 256 KiB .. 4 MiB
    return int(10 * 1024 * 1024 * (4 ** rng.random()))    # 10 MiB .. 40 MiB


def deep_tree(root, rng):
    levels = len([p for p in os.path.abspath(root).split("/") if p])
    if levels < 4:
        raise SystemExit("make-dupes-tree.py: --shape deep needs DIR at least four levels below /")
    folders = []
    parents = [root]
    while len(folders) < 300:
        parent = rng.choice(parents)
        depth = len(os.path.relpath(parent, root).split("/")) if parent != root else 0
        if depth >= 6:
            continue
        folder = os.path.join(parent, "d%03d" % len(folders))
        folders.append(folder)
        parents.append(folder)
    for f in folders:
        os.makedirs(f, exist_ok=True)

    counter = 0

    def place(data, ext, folder=None):
        nonlocal counter
        counter += 1
        path = os.path.join(folder or rng.choice(folders), "f%05d%s" % (counter, ext))
        with open(path, "wb") as out:
            out.write(data)
        return path

    exts = [".bin", ".png", ".mp3", ".mp4", ".pdf", ".txt", ".jpg", ".doc"]
    used = set()

    def fresh_size(low, high):
        while True:
            size = int(low * ((high / low) ** rng.random()))
            if size not in used:
                used.add(size)
                return size

    for _ in range(200):
        data = content(rng, fresh_size(512 * 1024, 6 * 1024 * 1024))
        ext = rng.choice(exts)
        for _ in range(rng.choice([2, 2, 3, 3, 4, 5])):
            place(data, ext)
    for _ in range(60):
        data = content(rng, fresh_size(512 * 1024, 6 * 1024 * 1024))
        other = bytearray(data)
        other[len(data) // 2] ^= 0xFF
        place(data, ".bin")
        place(bytes(other), ".bin")
    for _ in range(40):
        path = place(content(rng, fresh_size(512 * 1024, 6 * 1024 * 1024)), ".dat")
        os.link(path, os.path.join(rng.choice(folders), "link-" + os.path.basename(path)))
    for _ in range(1500):
        place(content(rng, fresh_size(4096, 2 * 1024 * 1024)), rng.choice(exts))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--files", type=int, default=5000)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--shape", choices=["mixed", "deep"], default="mixed")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    root = a.dir
    if os.path.exists(root):
        shutil.rmtree(root)
    if a.shape == "deep":
        deep_tree(root, rng)
        return

    folders = []
    for t in range(20):
        top = os.path.join(root, "top%02d" % t)
        folders.append(top)
        for s in range(rng.randint(3, 8)):
            sub = os.path.join(top, "sub%d" % s)
            folders.append(sub)
            for d in range(rng.randint(0, 3)):
                deeper = os.path.join(sub, "deep%d" % d)
                folders.append(deeper)
                if rng.random() < 0.3:
                    folders.append(os.path.join(deeper, "deepest"))
    for f in folders:
        os.makedirs(f, exist_ok=True)

    counter = 0

    def place(data, ext):
        nonlocal counter
        counter += 1
        path = os.path.join(rng.choice(folders), "f%05d%s" % (counter, ext))
        with open(path, "wb") as out:
            out.write(data)
        return path

    exts = [".bin", ".png", ".mp3", ".mp4", ".pdf", ".txt", ".jpg", ".doc"]
    written = 0
    placed = []
    while written < a.files:
        size = size_of(rng)
        data = content(rng, size)
        ext = rng.choice(exts)
        copies = rng.choice([2, 2, 2, 3, 3, 4, 5]) if rng.random() < 0.4 else 1
        for _ in range(copies):
            placed.append(place(data, ext))
        written += copies
        if rng.random() < 0.12:
            # Same size, other bytes: changed at the start, or only in the middle.
            other = bytearray(data)
            at = size // 2 if rng.random() < 0.5 else 0
            other[at] ^= 0xFF
            placed.append(place(bytes(other), ext))
            written += 1

    # Second names of one file.
    for path in rng.sample(placed, 100):
        os.link(path, os.path.join(rng.choice(folders), "link-" + os.path.basename(path)))

    # Whole folders copied, one of them inside a copy of another.
    for p in range(6):
        proj = os.path.join(root, "top%02d" % rng.randrange(20), "project%d" % p)
        os.makedirs(os.path.join(proj, "src"), exist_ok=True)
        for i in range(rng.randint(3, 12)):
            sub = "src" if i % 2 else ""
            with open(os.path.join(proj, sub, "file%d.dat" % i), "wb") as out:
                out.write(content(rng, size_of(rng) // 4 + 1))
        for c in range(rng.randint(1, 3)):
            dest = os.path.join(root, "top%02d" % rng.randrange(20), "copy%d-of-project%d" % (c, p))
            shutil.copytree(proj, dest)
    nest = os.path.join(root, "top19", "bundle")
    os.makedirs(nest, exist_ok=True)
    for p in range(2):
        src = next(os.path.join(root, d, "project%d" % p) for d in sorted(os.listdir(root))
                   if os.path.isdir(os.path.join(root, d, "project%d" % p)))
        shutil.copytree(src, os.path.join(nest, "project%d" % p))
    shutil.copytree(nest, os.path.join(root, "top18", "bundle-copy"))


if __name__ == "__main__":
    main()
