#!/usr/bin/env bash
# Compares the walker with du and gdu on a generated tree, warm cache.
#   bench/walk.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/zentidy-bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
for tool in hyperfine du gdu python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
echo "making the tree in $tree ..."
python3 "$here/make-tree.py" "$tree" >/dev/null
echo "files: $(find "$tree" -type f | wc -l), folders: $(find "$tree" -type d | wc -l)"

ours=$("$bench" walk "$tree")
du_bytes=$(du -sb "$tree" | cut -f1)
dir_bytes=$(find "$tree" -type d -printf '%s\n' | awk '{s+=$1} END {print s}')
echo "zentidy-bench: $ours"
echo "du -sb: $du_bytes bytes, of which folders' own sizes: $dir_bytes"
ours_bytes=$(echo "$ours" | sed 's/.*"bytes":\([0-9]*\).*/\1/')
if [ "$ours_bytes" -eq $((du_bytes - dir_bytes)) ]; then
  echo "bytes agree: du -sb less the folders' own sizes = $ours_bytes"
else
  echo "bytes differ: ours $ours_bytes, du -sb less folders $((du_bytes - dir_bytes))" >&2
  exit 1
fi

hyperfine --warmup 3 --runs 10 --export-markdown "$build/walk-bench.md" \
  "$bench walk $tree" "du -sb $tree" "gdu -npc $tree"
echo "table written to $build/walk-bench.md"
