#!/usr/bin/env bash
# The similar-image scan beside findimagedupes on a generated folder.
#
# Makes BASES distinct pictures (640 x 480, half JPEG, half PNG) and
# three copies of each in other folders: half size in the other format,
# recompressed at quality 40, and 8 % brighter, so 4 x BASES pictures in all
# (2000 by default). Then checks that each copy is grouped with its original
# by both tools (recall), counts groups that mix different originals, and
# times both under hyperfine.
# With STYLE=scenery the originals are shaped like landscape photos instead:
# a sky over the ground (two gradients of random colours, the horizon at a
# random height), a faint texture, three soft shapes and a light fall-off
# towards the corners. Such pictures share their brightness layout often,
# so different ones meet within the threshold of the difference hash by
# chance, more often the more pictures there are.
# Both tools use every processor they are given: with CPUS (a taskset list,
# e.g. CPUS=0-2) both run pinned to the same processors, so the pairing
# compares them on equal terms; note the machine's load beside the figures.
# Usage: [STYLE=plasma|scenery] [CPUS=LIST] bench/similar.sh [BUILD_DIR] [PICTURES_DIR] [BASES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
style="${STYLE:-plasma}"
dir="${2:-$build/bench-similar-$style}"
bases="${3:-500}"
export style
bench="$build/bin/zentidy-bench"
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_one() {
  local dir="$1" i="$2" n ext other k x y w h
  n="$(printf '%05d' "$i")"
  if (( i % 2 )); then ext=png; other=jpg; else ext=jpg; other=png; fi
  local orig="$dir/originals/$n.$ext"
  # A plasma (texture, soft light) under five translucent shapes (layout),
  # all drawn from the picture's number.
  RANDOM=$i
  local shapes=()
  for k in 1 2 3 4 5; do
    x=$((RANDOM % 640)); y=$((RANDOM % 480)); w=$((40 + RANDOM % 200)); h=$((40 + RANDOM % 160))
    shapes+=(-fill "rgba($((RANDOM % 256)),$((RANDOM % 256)),$((RANDOM % 256)),0.55)")
    if (( k % 2 )); then shapes+=(-draw "ellipse $x,$y $w,$h 0,360")
    else shapes+=(-draw "rectangle $x,$y $((x + w)),$((y + h))"); fi
  done
  if [ "$style" = scenery ]; then
    local horizon=$((120 + RANDOM % 240)) colours=()
    for k in 1 2 3 4; do colours+=("rgb($((RANDOM % 256)),$((RANDOM % 256)),$((RANDOM % 256)))"); done
    shapes=()
    for k in 1 2 3; do
      x=$((RANDOM % 640)); y=$((RANDOM % 480)); w=$((20 + RANDOM % 80)); h=$((20 + RANDOM % 60))
      shapes+=(-fill "rgba($((RANDOM % 256)),$((RANDOM % 256)),$((RANDOM % 256)),0.35)" -draw "ellipse $x,$y $w,$h 0,360")
    done
    convert \( -size 640x$horizon gradient:"${colours[0]}-${colours[1]}" \) \
      \( -size 640x$((480 - horizon)) gradient:"${colours[2]}-${colours[3]}" \) -append \
      -seed "$i" \( -size 640x480 plasma:fractal -colorspace gray \) -compose blend -define compose:args=20 -composite \
      "${shapes[@]}" -blur 0x2 \( -size 640x480 radial-gradient:white-gray85 \) -compose multiply -composite "$orig"
  else
    convert -seed "$i" -size 640x480 plasma:fractal "${shapes[@]}" -blur 0x1 "$orig"
  fi
  convert "$orig" -resize 50% "$dir/copies/small/${n}_small.$other"
  convert "$orig" -quality 40 "$dir/copies/recompressed/${n}_q40.jpg"
  convert "$orig" -modulate 108 "$dir/copies/brighter/${n}_bright.$ext"
}
export -f make_one

if [ ! -f "$dir.complete-$bases" ]; then
  echo "== generating $((bases * 4)) pictures in $dir"
  rm -rf "$dir" "$dir".complete-*
  mkdir -p "$dir/originals" "$dir/copies/small" "$dir/copies/recompressed" "$dir/copies/brighter"
  seq 1 "$bases" | xargs -P "$(nproc)" -I{} bash -c 'make_one "$0" "$1"' "$dir" {}
  touch "$dir.complete-$bases"
fi

# Recall: the share of copies grouped with their original. Mixed: groups
# holding pictures of more than one original. One group per line.
score() {
  python3 - "$1" "$2" "$dir" <<'PY'
import os, sys
groups_file, sep, folder = sys.argv[1:4]
group_of, groups, mixed = {}, 0, 0
for line in open(groups_file):
    files = [f for f in (line.rstrip("\n").split("\t") if sep == "tab" else line.split()) if f]
    if len(files) < 2:
        continue
    groups += 1
    mixed += len({os.path.basename(f)[:5] for f in files}) > 1
    for f in files:
        group_of[os.path.realpath(f)] = groups
originals, copies = {}, []
for d, _, names in os.walk(folder):
    for name in names:
        path = os.path.realpath(os.path.join(d, name))
        if os.path.basename(d) == "originals":
            originals[name[:5]] = path
        else:
            copies.append((name[:5], path))
found = sum(1 for i, p in copies if p in group_of and group_of[p] == group_of.get(originals[i]))
print("groups %d, mixed groups %d, recall %d/%d = %.1f %%"
      % (groups, mixed, found, len(copies), 100.0 * found / len(copies)))
PY
}

echo "== zentidy-bench similar $dir ${CPUS:+(processors $CPUS)}"
"${pin[@]}" "$bench" similar "$dir" --groups "$work/zentidy.txt"
score "$work/zentidy.txt" tab
echo "== findimagedupes -R $dir"
"${pin[@]}" findimagedupes -q -R "$dir" > "$work/findimagedupes.txt" 2>/dev/null || true
score "$work/findimagedupes.txt" space

echo "== hyperfine (paired; RUNS=${RUNS:-3}; load $(cut -d' ' -f1-3 /proc/loadavg))"
hyperfine --warmup 1 --runs "${RUNS:-3}" -N "${pin[*]} $bench similar $dir" "${pin[*]} findimagedupes -q -R $dir"
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
