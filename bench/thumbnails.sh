#!/usr/bin/env bash
# Thumbnails of the similar-picture pages while a folder of photos scrolls,
# beside ImageMagick making the same thumbnails.
#
# Makes COUNT photo-sized JPEGs (3000 x 2000; 16 distinct plasma pictures,
# copied under other names, so decoding is what is measured) unless
# PICTURES_DIR already holds pictures, scrolls them with `zentidy-bench
# thumbnails` (a view of 24 rows moving 12 rows every 16 ms frame), then
# times `mogrify -thumbnail 128x128` on the first 200 with two processes,
# without and with the JPEG size hint that lets libjpeg scale while decoding.
# Usage: bench/thumbnails.sh [BUILD_DIR] [PICTURES_DIR] [COUNT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="${2:-$build/bench-thumbnails}"
count="${3:-2000}"
bench="$build/bin/zentidy-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$dir"
if [ -z "$(find "$dir" -maxdepth 1 -name '*.jpg' -print -quit)" ]; then
  seq 1 16 | xargs -P"$(nproc)" -I{} convert -seed {} -size 3000x2000 plasma:fractal -quality 90 "$work/base{}.jpg"
  for ((i = 0; i < count; i++)); do
    cp "$work/base$((i % 16 + 1)).jpg" "$dir/p$(printf '%05d' "$i").jpg"
  done
fi

echo "zentidy-bench thumbnails $dir"
"$bench" thumbnails "$dir"

find "$dir" -maxdepth 1 -name '*.jpg' | sort | head -200 > "$work/list"
for hint in "" "-define jpeg:size=256x256"; do
  rm -rf "$work/out" && mkdir "$work/out"
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  xargs -P2 -n 25 mogrify -path "$work/out" $hint -thumbnail 128x128 < "$work/list"
  end=$(date +%s%N)
  echo "mogrify ${hint:-(no size hint)}: 200 pictures in $(( (end - start) / 1000000 )) ms"
done
