#!/usr/bin/env bash
# Packs FOLDER with our CreateRAR (plain, then with a password) beside bsdtar
# (no compression) and 7-Zip (-mx0), then extracts our plain archive with
# the archive engine (zentidy-bench-archive extract) beside bsdtar
# (libarchive) and 7-Zip (its own stored archive of the folder).
# Peers that are not installed are left out. When 7-Zip or unrar-free is
# installed it also lists our archive with them, as an oracle beside
# libarchive (the tests need neither).
#   bench/archive.sh FOLDER     (FOLDER's parent needs room for the archives)
#   RUNS=20 bench/archive.sh FOLDER   (rounds; 15 by default)
#   BEFORE_CREATERAR=... BEFORE_BENCH=... add an older build's runs;
#   NO_PASSWORD=1 leaves the password run out; ONLY=packing or
#   ONLY=extracting runs one half.
#   bench/make-archive-tree.py DIR SCALE makes a tree of SCALE x 70 MB.
# Each round runs every command once, in an order rotated per round (see
# bench/interleaved.sh).
set -euo pipefail
folder=$(realpath "${1:?usage: bench/archive.sh FOLDER}")
here="$(cd "$(dirname "$0")/.." && pwd)"
tool=${ZENTIDY_CREATERAR:-$here/build/bin/CreateRAR}
bench=${ZENTIDY_BENCH:-$here/build/bin/zentidy-bench-archive}
rounds=${RUNS:-15}
out=$(mktemp -d "$(dirname "$folder")/archive-peers-XXXXXX")
trap 'rm -rf "$out"' EXIT
parent=$(dirname "$folder")
name=$(basename "$folder")
sevenzip=$(command -v 7zz || command -v 7z || true)

# shellcheck source=bench/interleaved.sh
source "$here/bench/interleaved.sh"

packing=(createrar "rm -f '$out/z.rar'" "'$tool' a -u -ep1 -m0 '$out/z.rar' '$folder' >/dev/null")
if [ -n "${BEFORE_CREATERAR:-}" ]; then
  packing+=(createrar-before "rm -f '$out/b.rar'" "'$BEFORE_CREATERAR' a -u -ep1 -m0 '$out/b.rar' '$folder' >/dev/null")
fi
if [ -z "${NO_PASSWORD:-}" ]; then
  packing+=(createrar-password "rm -f '$out/p.rar'" "'$tool' a -u -ep1 -m0 -pbench '$out/p.rar' '$folder' >/dev/null")
fi
if command -v bsdtar >/dev/null; then
  packing+=(bsdtar "rm -f '$out/t.tar'" "bsdtar -cf '$out/t.tar' -C '$parent' '$name'")
fi
if [ -n "$sevenzip" ]; then
  packing+=(7z "rm -f '$out/s.7z'" "'$sevenzip' a -mx0 -bd '$out/s.7z' '$folder' >/dev/null")
fi
if [ "${ONLY:-packing}" = packing ]; then
  interleaved "$out" "$rounds" packing "${packing[@]}"
fi
[ "${ONLY:-}" = packing ] && exit 0

"$tool" a -u -ep1 -m0 "$out/z.rar" "$folder" >/dev/null
extracting=(extract "rm -rf '$out/x'" "'$bench' extract '$out/z.rar' '$out/x' >/dev/null")
if [ -n "${BEFORE_BENCH:-}" ]; then
  extracting+=(extract-before "rm -rf '$out/w'" "'$BEFORE_BENCH' extract '$out/z.rar' '$out/w' >/dev/null")
fi
if command -v bsdtar >/dev/null; then
  extracting+=(bsdtar-x "rm -rf '$out/y' && mkdir '$out/y'" "bsdtar -xf '$out/z.rar' -C '$out/y'")
fi
if [ -n "$sevenzip" ]; then
  # 7-Zip is built without RAR here: it extracts its own stored archive of
  # the same folder.
  "$sevenzip" a -mx0 -bd "$out/e.7z" "$folder" >/dev/null
  extracting+=(7z-x "rm -rf '$out/v'" "'$sevenzip' x -bd -o'$out/v' '$out/e.7z' >/dev/null")
fi
interleaved "$out" "$rounds" extracting "${extracting[@]}"
diff -r "$folder" "$out/x/$name" && echo "extract: same tree"
if command -v bsdtar >/dev/null; then
  diff -r "$folder" "$out/y/$name" && echo "bsdtar: same tree"
fi
if [ -n "$sevenzip" ]; then
  diff -r "$folder" "$out/v/$name" && echo "7-Zip: same tree"
fi
if command -v unrar-free >/dev/null; then unrar-free -t "$out/z.rar" | tail -3; fi
