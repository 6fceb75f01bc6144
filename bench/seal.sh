#!/usr/bin/env bash
# Round-trips FILE through the password container (zentidy-bench seal) and,
# for comparison, through openssl (ChaCha20, PBKDF2; no authentication) and
# gpg (AES-256, no compression), each sealing to a file and opening it again.
#   bench/seal.sh FILE        (FILE's folder needs room for two more copies)
set -euo pipefail
file=$(realpath "${1:?usage: bench/seal.sh FILE}")
here="$(cd "$(dirname "$0")/.." && pwd)"
bin=${ZENTIDY_BENCH:-$here/build/bin/zentidy-bench}
out=$(mktemp -d "$(dirname "$file")/seal-peers-XXXXXX")
trap 'rm -rf "$out"' EXIT
export GNUPGHOME="$out/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpgq=(gpg --batch --yes --quiet --pinentry-mode loopback --passphrase bench)

hyperfine --warmup 1 --runs "${RUNS:-3}" \
  -n zentidy "$bin seal --no-check '$file'" \
  -n openssl "openssl enc -chacha20 -pbkdf2 -pass pass:bench -in '$file' -out '$out/o' && openssl enc -d -chacha20 -pbkdf2 -pass pass:bench -in '$out/o' -out '$out/p'" \
  -n gpg "${gpgq[*]} --symmetric --cipher-algo AES256 -z 0 -o '$out/g' '$file' && ${gpgq[*]} -d -o '$out/q' '$out/g'"
