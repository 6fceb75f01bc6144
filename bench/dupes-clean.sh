#!/usr/bin/env bash
# Times the duplicate clean of zentidy-bench beside `jdupes -d -N` on copies
# of one generated tree: each run starts from a fresh copy, finds the sets
# and deletes every copy but the first of each file set (jdupes keeps the
# first it lists; zentidy-bench is told the same copies with --tick).
# Before timing: both must find the same sets; after one run of each, every
# content of the tree must still be there, zentidy-bench's wasted_bytes must
# be the bytes of the copies it was told to delete, and its freed_bytes the
# blocks of those that left the disk (a file with a name it was not told to
# delete stays), as `du` counts them.
# Usage: bench/dupes-clean.sh [BUILD_DIR] [WORK_DIR]
#   FILES=1500   files in the generated tree (make-dupes-tree.py, seed 7)
#   MIN_KIB=1    minimum size, in KiB
#   RUNS=5       hyperfine runs per command
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
work="${2:-${TMPDIR:-/tmp}/zentidy-dupes-clean-bench}"
bench="$build/bin/zentidy-bench"
min_kib="${MIN_KIB:-1}"
bytes=$((min_kib * 1024))
runs="${RUNS:-5}"
master="$work/master"
tree="$work/tree"
mkdir -p "$work"

if [ ! -d "$master" ]; then
  echo "== making $master"
  python3 "$here/make-dupes-tree.py" "$master" --files "${FILES:-1500}"
fi
echo "== tree: $(find "$master" -type f | wc -l) files, $(du -sh "$master" | cut -f1)"
echo "== machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"

fresh() { rm -rf "$tree" && cp -a "$master" "$tree"; }

# The copies to tick: all but the first of each file set, as jdupes -N keeps the first.
fresh
"$bench" dupes "$tree" --min-kib "$min_kib" --sets "$work/sets.txt" > "$work/scan.json"
jdupes -r -q -X size+=:"$bytes" "$tree" > "$work/jdupes-sets.txt"
python3 "$here/compare-dupe-sets.py" zentidy="$work/sets.txt" jdupes="$work/jdupes-sets.txt"
python3 - "$work/sets.txt" "$work/scan.json" "$bench" "$tree" "$min_kib" "$work/zentidy-clean.sh" <<'EOF'
import json, os, shlex, sys
sets_file, scan_file, bench, tree, min_kib, script = sys.argv[1:]
sets = [s.split("\n") for s in open(sets_file).read().split("\n\n") if s.strip()]
ticks = [p for s in sets for p in s[1:]]
wasted = sum((len(s) - 1) * os.path.getsize(s[0]) for s in sets)
scan = json.load(open(scan_file))
print("== %d file sets, %d copies to delete, %d bytes" % (len(sets), len(ticks), wasted))
if scan["wasted_bytes"] != wasted:
    sys.exit("wasted_bytes %d, but the sets' spare copies hold %d bytes" % (scan["wasted_bytes"], wasted))
args = [bench, "dupes", tree, "--min-kib", min_kib, "--clean"]
for t in ticks:
    args += ["--tick", t]
with open(script, "w") as out:
    out.write("exec " + " ".join(shlex.quote(a) for a in args) + "\n")
# A file leaves the disk when every name of it goes.
names = {}
for t in ticks:
    st = os.lstat(t)
    names.setdefault((st.st_dev, st.st_ino), [st.st_nlink, st.st_blocks * 512, 0])[2] += 1
freed = sum(size for nlink, size, ticked in names.values() if ticked == nlink)
with open(os.path.join(os.path.dirname(script), "freed"), "w") as out:
    out.write(str(freed))
EOF

# Every content of the tree, by digest.
contents() { find "$1" -type f -print0 | xargs -0 sha1sum | cut -d' ' -f1 | sort -u; }
contents "$master" > "$work/contents-before.txt"

check() { # NAME: the tree after NAME's clean
  contents "$tree" > "$work/contents-after.txt"
  if ! cmp -s "$work/contents-before.txt" "$work/contents-after.txt"; then
    echo "!! $1 lost a content"; exit 1
  fi
  left="$(jdupes -r -q -X size+=:"$bytes" "$tree" | grep -c . || true)"
  echo "== $1: every content kept; $left paths still in duplicate sets"
}

fresh
bash "$work/zentidy-clean.sh" > "$work/clean.json"
python3 - "$work/clean.json" "$(cat "$work/freed")" <<'EOF'
import json, sys
line = json.load(open(sys.argv[1]))
clean, freed = line["clean"], int(sys.argv[2])
print("== zentidy-bench: %d ticked, %d went, %d skipped, %d bytes freed, %.3f s"
      % (clean["ticked"], len(clean["went"]), len(clean["skipped"]), clean["freed_bytes"], clean["seconds"]))
for s in clean["skipped"][:10]:
    print("   skipped %s: %s" % (s["path"], s["reason"]))
if "cancelled" in clean or clean["freed_bytes"] != freed:
    sys.exit("freed_bytes %s, expected %d" % (clean.get("freed_bytes"), freed))
EOF
check zentidy-bench
fresh
jdupes -r -q -d -N -X size+=:"$bytes" "$tree" > /dev/null
check "jdupes -d -N"

echo "== hyperfine (each run on a fresh copy)"
hyperfine --warmup 1 --runs "$runs" --prepare "rm -rf '$tree' && cp -a '$master' '$tree'" \
  --export-markdown "$work/times.md" --export-json "$work/times.json" \
  -n "zentidy-bench dupes --clean" "bash '$work/zentidy-clean.sh'" \
  -n "jdupes -d -N" "jdupes -r -q -d -N -X size+=:$bytes '$tree'"
cat "$work/times.md"
# Medians too: on a busy machine a run or two can take several times the rest.
python3 -c 'import json, sys; [print("median %s: %.3f s" % (r["command"], r["median"])) for r in json.load(open(sys.argv[1]))["results"]]' "$work/times.json"
rm -rf "$tree"
