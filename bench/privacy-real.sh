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
  chrome="$home/.config/google-chrome/Default"
  firefox="$home/.mozilla/firefox/bench.default-release"
  peer="$work/peer$rows.sh"
  cat >"$peer" <<PEER
sqlite3 -readonly '$chrome/History' \
  'select visits.id as row_id, visits.url as guard_0, visits.visit_time as guard_1, urls.id as page_id, urls.url as url, urls.title as title, visits.visit_time as visit_time from visits inner join urls on visits.url = urls.id order by visits.id;' \
  'select downloads.id as row_id, downloads.target_path as guard_0, downloads.start_time as guard_1, target_path, start_time, end_time, received_bytes, state from downloads order by start_time desc;' \
  'select keyword_search_terms.rowid as row_id, keyword_search_terms.url_id as guard_0, keyword_search_terms.term as guard_1, urls.title as title, urls.url as url from keyword_search_terms inner join urls on keyword_search_terms.url_id = urls.id;' >/dev/null
sqlite3 -readonly '$chrome/Cookies' \
  'select cookies.rowid as row_id, cookies.host_key as guard_0, cookies.name as guard_1, cookies.creation_utc as guard_2, host_key, creation_utc from cookies order by creation_utc desc;' >/dev/null
sqlite3 -readonly '$firefox/places.sqlite' \
  'select v.id as row_id, v.place_id as guard_0, v.visit_date as guard_1, p.id as page_id, p.url as url, p.title as title, v.visit_date as visit_date from moz_historyvisits v inner join moz_places p on v.place_id = p.id order by p.id, v.visit_date desc;' \
  "select a.id as row_id, a.place_id as guard_0, a.anno_attribute_id as guard_1, a.content as guard_2, a.content as content, a.dateAdded as dateAdded, m.content as meta from moz_annos a inner join moz_anno_attributes n on a.anno_attribute_id = n.id left join moz_annos m on m.place_id = a.place_id and m.anno_attribute_id = (select id from moz_anno_attributes where name = 'downloads/metaData') where n.name = 'downloads/destinationFileURI' order by a.dateAdded desc;" >/dev/null
PEER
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
