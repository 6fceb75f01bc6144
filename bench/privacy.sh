#!/usr/bin/env bash
# Generates a Chrome and a Firefox profile with ROWS history rows each in a
# temporary home, prints zentidy-bench privacy's JSON line for it, then times
# the scan with hyperfine beside the sqlite3 shell running the same two
# history statements (the peer: reading the rows without making records).
# Usage: bench/privacy.sh [BUILD_DIR] [ROWS]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
rows="${2:-100000}"
bench="$build/bin/zentidy-bench"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

"$bench" privacy "$home" --generate "$rows" >/dev/null
echo "== zentidy-bench privacy ($rows rows per browser)"
"$bench" privacy "$home"

chrome="$home/.config/google-chrome/Default/History"
firefox="$home/.mozilla/firefox/bench.default-release/places.sqlite"
peer="sqlite3 -readonly '$chrome' 'select * from visits inner join urls on visits.url = urls.id' >/dev/null;"
peer+=" sqlite3 -readonly '$firefox' 'select * from  moz_places inner join moz_historyvisits on moz_historyvisits.place_id = moz_places.id order by id,visit_date desc;' >/dev/null"

if command -v hyperfine >/dev/null; then
  echo "== hyperfine"
  hyperfine --warmup 1 --runs 10 -N "$bench privacy $home"
  hyperfine --warmup 1 --runs 10 "$peer"
fi
