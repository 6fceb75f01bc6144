#!/usr/bin/env bash
# The System Junk scan: once over this machine's real home (read only), then
# over a generated home beside du on the same folders, warm cache.
#   bench/scan.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/zentidy-bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
for tool in hyperfine du python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

echo "real home ($HOME):"
"$bench" scan system-junk
"$bench" scan trash-bins
hyperfine --warmup 3 --runs 10 --export-markdown "$build/scan-real-bench.md" "$bench scan system-junk"

# A home whose caches are the walk benchmark's tree, with a few logs and trash items.
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
home="$tree/home"
echo "making the home in $home ..."
python3 "$here/make-tree.py" "$home/.cache" >/dev/null
mkdir -p "$home/.local/share/xorg" "$home/.local/share/Trash/files" "$home/.local/share/Trash/info"
head -c 100000 /dev/zero > "$home/.local/share/xorg/Xorg.0.log"
head -c 5000 /dev/zero > "$home/.local/share/Trash/files/old.txt"
printf '[Trash Info]\nPath=/tmp/old.txt\nDeletionDate=2024-01-01T00:00:00\n' > "$home/.local/share/Trash/info/old.txt.trashinfo"

ours=$("$bench" scan system-junk --home "$home")
echo "zentidy-bench: $ours"
roots=()
for r in "$home/.cache" "$home/.local/share/xorg" /var/cache/apt/archives /var/log; do
  [ -e "$r" ] && roots+=("$r")
done
echo "du -sbc: $(du -sbc "${roots[@]}" 2>/dev/null | tail -1)"
"$bench" scan trash-bins --home "$home"

hyperfine --warmup 3 --runs 10 --export-markdown "$build/scan-bench.md" \
  "$bench scan system-junk --home $home" "du -sbc ${roots[*]}"
echo "tables written to $build/scan-real-bench.md and $build/scan-bench.md"
