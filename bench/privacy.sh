#!/usr/bin/env bash
# Generates a Chrome and a Firefox profile with ROWS history rows each in a
# temporary home, prints zentidy-bench privacy's JSON line for it, then times
# the scan with hyperfine beside the sqlite3 shell running the listing's own
# statements on the same files (the peer: reading the same rows without
# making records), and gives both peaks (maximum resident set size).
# Usage: bench/privacy.sh [BUILD_DIR] [ROWS]
set -euo pipefail
source "$(dirname "$0")/privacy-peer.sh"
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
rows="${2:-100000}"
bench="$build/bin/zentidy-bench"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

"$bench" privacy "$home" --generate "$rows" >/dev/null
echo "== zentidy-bench privacy ($rows rows per browser)"
"$bench" privacy "$home"

peer="$home/peer.sh"
write_privacy_peer "$home" "$peer"

echo "== peak resident set size (KiB; the peer's is its largest sqlite3)"
/usr/bin/time -f "zentidy-bench privacy: %M" "$bench" privacy "$home" >/dev/null
/usr/bin/time -f "sqlite3 -readonly: %M" bash "$peer"

if command -v hyperfine >/dev/null; then
  echo "== hyperfine"
  hyperfine --warmup 1 --runs 10 -N "$bench privacy $home"
  hyperfine --warmup 1 --runs 10 "bash $peer"
fi
