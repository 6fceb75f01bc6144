#!/usr/bin/env bash
# Times listing and erasing every visit, search term and cookie of a profile
# shaped like a user's (zentidy-bench privacy --generate-real ROWS) beside
# the sqlite3 shell doing the same: the listing's statements, then deleting
# the same rows and the pages nothing names any more, one transaction per
# file. Every run starts from a fresh copy of the generated home (hyperfine
# --prepare), the two commands paired in one hyperfine run.
# Usage: bench/privacy-erase.sh [BUILD_DIR] [ROWS] [RUNS] [OTHER_BENCH_BINARY]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
rows="${2:-100000}"
runs="${3:-5}"
other="${4:-}"
bench="$build/bin/zentidy-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" privacy "$work/base" --generate-real "$rows" >/dev/null
home="$work/home"
chrome="$home/.config/google-chrome/Default"
firefox="$home/.mozilla/firefox/bench.default-release"
peer="$work/peer.sh"
cat >"$peer" <<PEER
sqlite3 '$chrome/History' \
  'select visits.id, visits.url, visits.visit_time, urls.id, urls.url, urls.title, visits.visit_time from visits inner join urls on visits.url = urls.id order by visits.id;' \
  'select keyword_search_terms.rowid, keyword_search_terms.url_id, keyword_search_terms.term, urls.title, urls.url from keyword_search_terms inner join urls on keyword_search_terms.url_id = urls.id;' \
  'begin immediate; delete from visit_source where id in (select id from visits); delete from visits; delete from keyword_search_terms; delete from segment_usage where segment_id in (select id from segments where url_id in (select id from urls)); delete from segments; delete from urls; commit;' >/dev/null
sqlite3 '$chrome/Cookies' \
  'select cookies.rowid, cookies.host_key, cookies.name, cookies.creation_utc, host_key, creation_utc from cookies order by creation_utc desc;' \
  'begin immediate; delete from cookies; commit;' >/dev/null
sqlite3 '$firefox/places.sqlite' \
  'select v.id, v.place_id, v.visit_date, p.id, p.url, p.title, v.visit_date from moz_historyvisits v inner join moz_places p on v.place_id = p.id order by p.id, v.visit_date desc;' \
  'begin immediate; delete from moz_historyvisits; delete from moz_inputhistory; delete from moz_places_metadata; delete from moz_places where not exists (select 1 from moz_bookmarks where fk = moz_places.id) and not exists (select 1 from moz_keywords where place_id = moz_places.id) and not exists (select 1 from moz_annos where place_id = moz_places.id); delete from moz_origins where not exists (select 1 from moz_places where origin_id = moz_origins.id); commit;' >/dev/null
PEER
fresh="$work/fresh.sh"
printf 'rm -rf %q && cp -a %q %q\n' "$home" "$work/base" "$home" >"$fresh"

echo "== one erase each (the second line is what zentidy-bench erased)"
bash "$fresh"
/usr/bin/time -f "zentidy-bench peak: %M KiB" "$bench" privacy "$home" --erase all
bash "$fresh"
/usr/bin/time -f "sqlite3 peak: %M KiB" bash "$peer"
for table in visits urls keyword_search_terms; do
  echo "$table left: $(sqlite3 "$chrome/History" "select count(*) from $table;")"
done
echo "moz_historyvisits left: $(sqlite3 "$firefox/places.sqlite" 'select count(*) from moz_historyvisits;')"

echo "== hyperfine (load: $(cut -d' ' -f1-3 /proc/loadavg))"
commands=("$bench privacy $home --erase all" "bash $peer")
[ -n "$other" ] && commands+=("$other privacy $home --erase all")
hyperfine -N --warmup 1 --runs "$runs" --prepare "bash $fresh" "${commands[@]}"
echo "(load after: $(cut -d' ' -f1-3 /proc/loadavg))"
