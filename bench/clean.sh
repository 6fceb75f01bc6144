#!/usr/bin/env bash
# Compares the clean engine's in-process removal with rm -rf on copies of the
# walk benchmark's tree (210 000 files in 50 top folders), warm cache.
#   bench/clean.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/zentidy-bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
template="$scratch/template"
work="$scratch/work"
mkdir "$template"
echo "making the tree in $template ..."
python3 "$here/make-tree.py" "$template" >/dev/null
echo "files: $(find "$template" -type f | wc -l), folders: $(find "$template" -type d | wc -l)"

fresh="rm -rf '$work' && cp -a '$template' '$work'"
eval "$fresh"
echo "zentidy-bench: $("$bench" clean "$work")"
left=$(find "$work" -mindepth 1 | wc -l)
[ "$left" -eq 0 ] || { echo "the clean left $left entries" >&2; exit 1; }

hyperfine --runs 5 --prepare "$fresh" \
  -n "zentidy-bench clean" "'$bench' clean '$work'" \
  -n "rm -rf" "rm -rf '$work'/* '$work'/.[!.]*"
