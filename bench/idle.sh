#!/usr/bin/env bash
# Wake-ups and CPU of a desktop application at rest: context switches of all
# its threads (threads born meanwhile included) over a window of seconds.
#   bench/idle.sh PID [SECONDS]               measures a running process
#   bench/idle.sh --start [SECONDS]           starts build/bin/zentidy on
#                                             $DISPLAY with a scratch home and
#                                             measures its status page
# Take the other states by hand on the same display: close the window (the
# tray alone), or click the tray icon (the popover), then measure the PID.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" = "--start" ]; then
  [ -n "${DISPLAY:-}" ] || { echo "needs a display (xvfb-run -a bench/idle.sh --start)" >&2; exit 1; }
  home="$(mktemp -d)"; runtime="$(mktemp -d)"; chmod 700 "$runtime"
  HOME="$home" XDG_RUNTIME_DIR="$runtime" "$here/../build/bin/zentidy" >/dev/null 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null; rm -rf "$home" "$runtime"' EXIT
  sleep 8 # start-up and the first measurements
  secs="${2:-20}"
else
  pid="${1:?usage: bench/idle.sh PID [SECONDS] | --start [SECONDS]}"
  secs="${2:-20}"
fi
# Threads that end within the window take their counts with them; the
# process-wide figures of /proc/PID/sched would too. Sample often so a
# pool thread's short life is still seen.
declare -A last=()
sum=0
ticks() { awk '{print $14 + $15}' /proc/"$pid"/stat; }
t0=$(ticks)
for ((i = 0; i < secs * 4; ++i)); do
  for f in /proc/"$pid"/task/*; do
    id=${f##*/}
    # A thread that ended since the listing keeps the count last seen.
    v=$(awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ {s += $2} END {print s + 0}' "$f/status" 2>/dev/null) || continue
    if [ -n "${last[$id]:-}" ]; then sum=$((sum + v - last[$id])); else [ "$i" -gt 0 ] && sum=$((sum + v)); fi
    last[$id]=$v
  done
  sleep 0.25
done
t1=$(ticks)
hz=$(getconf CLK_TCK)
awk -v s="$sum" -v secs="$secs" -v c="$((t1 - t0))" -v hz="$hz" -v pid="$pid" \
  'BEGIN {printf "{\"pid\":%d,\"seconds\":%d,\"wakeups_per_s\":%.1f,\"cpu_percent\":%.2f}\n", pid, secs, s / secs, 100 * c / hz / secs}'
