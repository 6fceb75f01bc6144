#!/usr/bin/env bash
# Times the privacy scan on profiles shaped like a user's (zentidy-bench
# privacy --generate-real ROWS: the browsers' own tables and indexes, one
# distinct page for every three visits) beside the sqlite3 shell running the
# listing's own statements read-only on the same files, at each size given,
# so that growth with the rows shows. Per size: the peak resident set size
# and CPU time of one run each (/usr/bin/time), then one hyperfine run with
# both commands interleaved, and the load average before and after.
# Usage: bench/privacy-real.sh [BUILD_DIR] [RUNS] [ROWS...]
#   (default: build 5 60000 300000 1500000)
set -euo pipefail
source "$(dirname "$0")/privacy-peer.sh"
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
runs="${2:-5}"
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(60000 300000 1500000)
bench="$build/bin/zentidy-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for rows in "${sizes[@]}"; do
  home="$work/home$rows"
  "$bench" privacy "$home" --generate-real "$rows" >/dev/null
  peer="$work/peer$rows.sh"
  write_privacy_peer "$home" "$peer"
  echo "== $rows visits per browser: $("$bench" privacy "$home")"
  /usr/bin/time -f "zentidy-bench: peak %M KiB, user %U s, sys %S s, wall %e s" "$bench" privacy "$home" >/dev/null
  /usr/bin/time -f "sqlite3 (largest): peak %M KiB, user %U s, sys %S s, wall %e s" bash "$peer"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/h$rows.json" \
    "$bench privacy $home" "bash $peer" | grep -v '^ *$'
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$work/h$rows.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
cpu = [x["user"] + x["system"] for x in r]
print(f"CPU (user+sys means): ours {cpu[0]:.2f} s, sqlite3 {cpu[1]:.2f} s, ratio {cpu[0] / cpu[1]:.2f}x")
PY
  rm -rf "$home"
done
