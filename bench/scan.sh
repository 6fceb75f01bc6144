#!/usr/bin/env bash
# Every scan of the cleaning page once over the home HOME names (read only);
# then the System Junk scan over a generated home beside du on the same
# folders, warm cache, and the other scans over that home once.
#   bench/scan.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/zentidy-bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
for tool in hyperfine du python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

# Every scan of the cleaning page, as the edition's registry lists it.
features=(system-junk iphoto-junk email-junk similar-photo itunes-junk trash-bins large-and-old duplicate-finder)

echo "real home ($HOME):"
for f in "${features[@]}"; do "$bench" scan "$f"; done
"$bench" scan large-and-old --variant regular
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
for r in "$home/.cache" "$home/.local/share/xorg" /var/log; do
  [ -e "$r" ] && roots+=("$r")
done
echo "du -sbc: $(du -sbc "${roots[@]}" 2>/dev/null | tail -1)"
# Large and old files for that scan (sparse: only their sizes count), and
# one in a folder whose name is not UTF-8.
mkdir -p "$home/Documents/old" "$home/Documents/$(printf 'caf\xe9')"
truncate -s 120M "$home/Documents/video.mkv"
truncate -s 6M "$home/Documents/old/report.pdf"
truncate -s 6M "$home/Documents/$(printf 'caf\xe9')/100%.bin"
for f in "${features[@]}"; do [ "$f" = system-junk ] || "$bench" scan "$f" --home "$home"; done
"$bench" scan large-and-old --variant regular --home "$home"

hyperfine --warmup 3 --runs 10 --export-markdown "$build/scan-bench.md" \
  "$bench scan system-junk --home $home" "du -sbc ${roots[*]}"
echo "tables written to $build/scan-real-bench.md and $build/scan-bench.md"
