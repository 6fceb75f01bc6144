#!/usr/bin/env bash
# Times zentidy-bench dupes beside fdupes, jdupes and rmlint on one generated
# tree, with a warm cache and the same minimum size, after checking that all
# four find the same file sets (hard links aside).
# Usage: bench/dupes.sh [BUILD_DIR] [TREE_DIR]
#   SHAPE=mixed      mixed: the tree of make-dupes-tree.py's default shape;
#                    deep: its --shape deep tree (every set within the finder's
#                    depth rule, so all tools look at the same files), made
#                    under .../zentidy-dupes-bench/deep/tree, minimum 512 KiB
#   MIN_KIB="1 512"  minimum sizes to run, in KiB (deep: 512)
#   FILES=5000       files in the generated mixed tree (made once; delete TREE_DIR to remake it)
#   RUNS=5           timed rounds; each round runs every command once, in
#                    turn, the order moving by one from round to round (an
#                    uncounted round first warms the caches)
#   CPUS=LIST        run every command under `taskset -c LIST` (e.g. 0-2)
#   BEFORE=BENCH     another zentidy-bench (an earlier build, kept in the
#                    same bin folder) timed beside the others
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
shape="${SHAPE:-mixed}"
if [ "$shape" = deep ]; then
  tree="${2:-${TMPDIR:-/tmp}/zentidy-dupes-bench/deep/tree}"
  min_kib="${MIN_KIB:-512}"
else
  tree="${2:-${TMPDIR:-/tmp}/zentidy-dupes-bench/tree}"
  min_kib="${MIN_KIB:-1 512}"
fi
bench="$build/bin/zentidy-bench"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); fi

# shellcheck source=bench/interleaved.sh
source "$here/interleaved.sh"

if [ ! -d "$tree" ]; then
  echo "== making $tree"
  mkdir -p "$(dirname "$tree")"
  python3 "$here/make-dupes-tree.py" "$tree" --files "${FILES:-5000}" --shape "$shape"
fi
echo "== tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
echo "== machine: $(nproc) CPUs${CPUS:+, commands on processors $CPUS}, load $(cut -d' ' -f1-3 /proc/loadavg)"

for kib in $min_kib; do
  bytes=$((kib * 1024))
  zentidy=("$bench" dupes "$tree" --min-kib "$kib")
  fdupes=(fdupes -r -q -G "$bytes" "$tree")
  jdupes=(jdupes -r -q -X "size+=:$bytes" "$tree")
  rmlint=(rmlint -T df --size "$bytes" -o summary:stdout "$tree")

  echo "== minimum $kib KiB: file sets found"
  "${zentidy[@]}" --sets "$work/zentidy.txt"
  "${fdupes[@]}" > "$work/fdupes.txt"
  "${jdupes[@]}" > "$work/jdupes.txt"
  (cd "$work" && rmlint -T df --size "$bytes" -o fdupes:"$work/rmlint.txt" "$tree" > /dev/null 2>&1)
  python3 "$here/compare-dupe-sets.py" zentidy="$work/zentidy.txt" fdupes="$work/fdupes.txt" \
    jdupes="$work/jdupes.txt" rmlint="$work/rmlint.txt"

  echo "== minimum $kib KiB: the walk (to \"Sorting Data\") beside the bare walker, $runs rounds"
  for ((round = 0; round <= runs; round++)); do
    walked=$("${pin[@]}" "${zentidy[@]}" 2>&1 >/dev/null | sed -n 's/^Sorting Data at \([0-9.]*\) s$/\1/p')
    bare=$("${pin[@]}" "$bench" walk "$tree" | python3 -c 'import json,sys; print(json.load(sys.stdin)["seconds"])')
    if [ "$round" -gt 0 ]; then echo "$walked $bare"; fi
  done | python3 -c '
import statistics, sys
pairs = [tuple(map(float, l.split())) for l in sys.stdin if l.strip()]
w, b = statistics.median(p[0] for p in pairs), statistics.median(p[1] for p in pairs)
print(f"walk phase median {w:.3f} s, bare walker median {b:.3f} s: {w / b:.1f}x")'

  echo "== minimum $kib KiB: interleaved"
  commands=(zentidy : "${pin[*]} ${zentidy[*]}")
  if [ -n "${BEFORE:-}" ]; then
    commands+=(zentidy-before : "${pin[*]} $BEFORE dupes $tree --min-kib $kib")
  fi
  commands+=(jdupes : "${pin[*]} ${jdupes[*]}" rmlint : "${pin[*]} ${rmlint[*]}" fdupes : "${pin[*]} ${fdupes[*]}")
  interleaved "$work" "$runs" "min-$kib" "${commands[@]}"
done
