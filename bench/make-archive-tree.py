#!/usr/bin/env python3
"""Builds the archive benchmark's tree: SCALE x 20 folders of 100 files each,
4-64 KiB of random bytes a file (about SCALE x 70 MB in all).
  bench/make-archive-tree.py DIR [SCALE]"""
import os, random, sys

root = sys.argv[1]
scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
random.seed(45)
for d in range(20 * scale):
    folder = os.path.join(root, f"d{d:03d}")
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, f"f{f:03d}.bin"), "wb") as fh:
            fh.write(os.urandom(random.randint(4 << 10, 64 << 10)))
