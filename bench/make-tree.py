#!/usr/bin/env python3
"""Builds the walk benchmark's tree: 50 top folders x 20 x 20 = 21 050 folders,
10 files in each leaf (210 000 files) with varied sizes (sparse where large),
hard links inside each top folder, hidden files below the top level, and a
symbolic-link loop."""
import os, random, sys

root = sys.argv[1]
random.seed(7)
files = 0
for t in range(50):
    top = os.path.join(root, f"top{t:02d}")
    first = None
    for m in range(20):
        for l in range(20):
            leaf = os.path.join(top, f"mid{m:02d}", f"leaf{l:02d}")
            os.makedirs(leaf)
            for f in range(10):
                name = os.path.join(leaf, (".h" if f == 9 else "f") + str(f))
                r = random.random()
                size = random.randint(0, 4096) if r < 0.9 else random.randint(4096, 1 << 20) if r < 0.99 else random.randint(1 << 20, 1 << 28)
                with open(name, "wb") as fh:
                    if size <= 4096:
                        fh.write(b"x" * size)
                    else:
                        fh.truncate(size)
                files += 1
                if first is None:
                    first = name
            if l == 0 and m % 5 == 0:
                # a second name for a file of the same top folder: its bytes count once there
                os.link(first, os.path.join(leaf, f"link{m}"))
    os.symlink("..", os.path.join(top, "mid00", "loop"))
print(files)
