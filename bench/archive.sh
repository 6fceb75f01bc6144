#!/usr/bin/env bash
# Packs FOLDER with our CreateRAR (plain, then with a password) beside bsdtar
# (no compression) and 7-Zip (-mx0), then extracts our plain archive with
# the archive engine (zentidy-bench extract) beside bsdtar (libarchive).
# Peers that are not installed are left out. When 7-Zip or unrar-free is
# installed it also lists our archive with them, as an oracle beside
# libarchive (the tests need neither).
#   bench/archive.sh FOLDER     (FOLDER's parent needs room for the archives)
#   bench/make-archive-tree.py DIR SCALE makes a tree of SCALE x 70 MB.
set -euo pipefail
folder=$(realpath "${1:?usage: bench/archive.sh FOLDER}")
here="$(cd "$(dirname "$0")/.." && pwd)"
tool=${ZENTIDY_CREATERAR:-$here/build/bin/CreateRAR}
bench=${ZENTIDY_BENCH:-$here/build/bin/zentidy-bench}
out=$(mktemp -d "$(dirname "$folder")/archive-peers-XXXXXX")
trap 'rm -rf "$out"' EXIT
parent=$(dirname "$folder")
name=$(basename "$folder")
sevenzip=$(command -v 7zz || command -v 7z || true)

runs=(--prepare "rm -f '$out/z.rar'" -n createrar "'$tool' a -u -ep1 -m0 '$out/z.rar' '$folder'"
      --prepare "rm -f '$out/p.rar'" -n createrar-password "'$tool' a -u -ep1 -m0 -pbench '$out/p.rar' '$folder'")
if command -v bsdtar >/dev/null; then
  runs+=(--prepare "rm -f '$out/t.tar'" -n bsdtar "bsdtar -cf '$out/t.tar' -C '$parent' '$name'")
fi
if [ -n "$sevenzip" ]; then
  runs+=(--prepare "rm -f '$out/s.7z'" -n 7z "'$sevenzip' a -mx0 -bd '$out/s.7z' '$folder' >/dev/null")
fi
hyperfine --warmup 1 --runs "${RUNS:-5}" "${runs[@]}"

"$tool" a -u -ep1 -m0 "$out/z.rar" "$folder" >/dev/null
runs=(--prepare "rm -rf '$out/x'" -n extract "'$bench' extract '$out/z.rar' '$out/x' >/dev/null")
if command -v bsdtar >/dev/null; then
  runs+=(--prepare "rm -rf '$out/y' && mkdir '$out/y'" -n bsdtar-x "bsdtar -xf '$out/z.rar' -C '$out/y'")
fi
hyperfine --warmup 1 --runs "${RUNS:-5}" "${runs[@]}"
diff -r "$folder" "$out/x/$name" && echo "extract: same tree"
if command -v bsdtar >/dev/null; then
  diff -r "$folder" "$out/y/$name" && echo "bsdtar: same tree"
fi
if [ -n "$sevenzip" ]; then "$sevenzip" l "$out/z.rar" | tail -3; fi
if command -v unrar-free >/dev/null; then unrar-free -t "$out/z.rar" | tail -3; fi
