#!/usr/bin/env bash
# The cleans of System Junk, Trash Bins and Large & Old Files through
# `zentidy-bench scan KIND --home H --clean`, each on a fresh scratch home
# (/work/shared/tools/scratch-home, or SCRATCH_HOME=script) with a file
# that keeps a second name and a sparse disk image added, beside `du` before
# and after: the bytes the clean says it freed must be the bytes `du` saw
# leave the home (the trash's .trashinfo files, which the clean removes
# with their entries but does not count, are left out of both).
#   bench/scan-clean.sh [BUILD_DIR] [WORK_DIR]
# DESTRUCTIVE for WORK_DIR/home only.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
work="${2:-${TMPDIR:-/tmp}/zentidy-scan-clean-bench}"
bench="$build/bin/zentidy-bench"
scratch="${SCRATCH_HOME:-/work/shared/tools/scratch-home}"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
for tool in du python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
mkdir -p "$work"
master="$work/master"
home="$work/home"

if [ ! -d "$master" ]; then
  echo "== making $master"
  "$scratch" "$master" >/dev/null
  # A big download with a second name, and a sparse disk image: 300 MB
  # listed, about 1 MB on the disk.
  mkdir -p "$master/Downloads" "$master/Videos/keep"
  head -c 120000000 /dev/urandom > "$master/Downloads/talk.mkv"
  ln "$master/Downloads/talk.mkv" "$master/Videos/keep/talk.mkv"
  head -c 1000000 /dev/urandom > "$master/Downloads/vm.img"
  truncate -s 300000000 "$master/Downloads/vm.img"
  # The same two in the trash and in a cache.
  ln "$master/Downloads/talk.mkv" "$master/.local/share/Trash/files/talk.mkv"
  printf '[Trash Info]\nPath=%s\nDeletionDate=2024-01-01T10:00:00\n' "$master/Downloads/talk.mkv" \
    > "$master/.local/share/Trash/info/talk.mkv.trashinfo"
  cp --sparse=always "$master/Downloads/vm.img" "$master/.local/share/Trash/files/vm.img"
  printf '[Trash Info]\nPath=%s\nDeletionDate=2024-01-01T10:00:00\n' "$master/Downloads/vm.img" \
    > "$master/.local/share/Trash/info/vm.img.trashinfo"
  cp --sparse=always "$master/Downloads/vm.img" "$master/.cache/vm-cache.img"
  ln "$master/Downloads/talk.mkv" "$master/.cache/talk-cache.mkv"
fi
echo "== machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); home $(du -sh "$master" | cut -f1)"

used() { du -sB1 --exclude='*.trashinfo' "$home" | cut -f1; }

run() { # KIND [ARGS...]
  rm -rf "$home" && cp -a "$master" "$home"
  local before after
  before="$(used)"
  "$bench" scan "$@" --home "$home" --clean > "$work/$1.json"
  after="$(used)"
  python3 - "$work/$1.json" "$before" "$after" "$*" <<'PY'
import json, sys
line = json.load(open(sys.argv[1]))
clean, gone = line["clean"], int(sys.argv[2]) - int(sys.argv[3])
reasons = {}
for s in clean["skipped"]:
    reasons[s["reason"]] = reasons.get(s["reason"], 0) + 1
print("== scan %s --clean: %d ticked, %d went, %d skipped %s; freed_bytes %d, du saw %d leave; %.3f s"
      % (sys.argv[4], clean["ticked"], len(clean["went"]), len(clean["skipped"]), reasons,
         clean["freed_bytes"], gone, clean["seconds"]))
if clean["freed_bytes"] != gone:
    sys.exit("!! freed_bytes and du differ")
PY
}

run system-junk
run trash-bins
# Large & Old ticks nothing at first: the two large downloads, by name.
run large-and-old --tick "$home/Downloads/talk.mkv" --tick "$home/Downloads/vm.img"
rm -rf "$home"
