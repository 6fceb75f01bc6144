#!/usr/bin/env bash
# Packs FOLDER with our CreateRAR (plain, then with a password), and for
# comparison with tar (no compression) and, when installed, 7z (-mx0);
# then extracts our plain archive with bsdtar (libarchive) when installed.
# When 7z or unrar-free is installed it also lists our archive with them,
# as an oracle beside libarchive (the tests need neither).
#   bench/archive.sh FOLDER     (FOLDER's parent needs room for the archives)
set -euo pipefail
folder=$(realpath "${1:?usage: bench/archive.sh FOLDER}")
here="$(cd "$(dirname "$0")/.." && pwd)"
tool=${ZENTIDY_CREATERAR:-$here/build/bin/CreateRAR}
out=$(mktemp -d "$(dirname "$folder")/archive-peers-XXXXXX")
trap 'rm -rf "$out"' EXIT

runs=(-n createrar "rm -f '$out/z.rar' && '$tool' a -u -ep1 -m0 '$out/z.rar' '$folder'"
      -n createrar-password "rm -f '$out/p.rar' && '$tool' a -u -ep1 -m0 -pbench '$out/p.rar' '$folder'"
      -n tar "tar -cf '$out/t.tar' -C '$(dirname "$folder")' '$(basename "$folder")'")
if command -v 7z >/dev/null; then
  runs+=(-n 7z "rm -f '$out/s.7z' && 7z a -mx0 -bd '$out/s.7z' '$folder' >/dev/null")
fi
hyperfine --warmup 1 --runs "${RUNS:-3}" "${runs[@]}"

"$tool" a -u -ep1 -m0 "$out/z.rar" "$folder" >/dev/null
if command -v bsdtar >/dev/null; then
  mkdir "$out/x" && bsdtar -xf "$out/z.rar" -C "$out/x" && diff -r "$folder" "$out/x/$(basename "$folder")" && echo "bsdtar: same tree"
fi
if command -v 7z >/dev/null; then 7z l "$out/z.rar" | tail -3; fi
if command -v unrar-free >/dev/null; then unrar-free -t "$out/z.rar" | tail -3; fi
