# The statements the privacy listing runs on the files the bench's generator
# writes (History, Cookies and places.sqlite), with the columns that name
# each row: the peer the privacy benches time beside zentidy-bench.
# Usage (sourced): write_privacy_peer HOME SCRIPT
write_privacy_peer() {
  local chrome="$1/.config/google-chrome/Default"
  local firefox="$1/.mozilla/firefox/bench.default-release"
  cat >"$2" <<PEER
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
}
