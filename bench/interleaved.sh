# Sourced by the bench scripts that time commands side by side.
#
# interleaved OUT ROUNDS TITLE NAME PREPARE COMMAND [NAME PREPARE COMMAND ...]
# The machine is shared: hyperfine alone would run all of one command's runs
# before the next command's, so a change of load would fall on one of them.
# Here each round runs every command once (PREPARE before it, untimed; ":"
# for nothing), in an order rotated per round, after one warm-up round; the
# table gives each command's figures over all ROUNDS rounds. Hyperfine's
# files go to OUT.
interleaved() {
  local out=$1 rounds=$2 title=$3
  shift 3
  local names=() prepares=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1") prepares+=("$2") commands+=("$3")
    shift 3
  done
  local n=${#names[@]} round i k args
  for ((round = 0; round <= rounds; round++)); do
    args=()
    for ((k = 0; k < n; k++)); do
      i=$(((round + k) % n))
      args+=(--prepare "${prepares[i]}" -n "${names[i]}" "${commands[i]}")
    done
    # Round 0 warms the caches and is not counted.
    (cd "$out" && hyperfine --style none --runs 1 --export-json "$out/$title-$round.json" "${args[@]}" >/dev/null 2>&1)
  done
  python3 - "$title" "$out" "$rounds" "${names[@]}" <<'PY'
import json, statistics, sys
title, out, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
runs = {name: {"t": [], "u": [], "s": []} for name in sys.argv[4:]}
for r in range(1, rounds + 1):
    for res in json.load(open(f"{out}/{title}-{r}.json"))["results"]:
        d = runs[res["command"]]
        d["t"] += res["times"]; d["u"].append(res["user"]); d["s"].append(res["system"])
print(f"{title}: {rounds} rounds, load average {open('/proc/loadavg').read().split()[0]} at the end")
print("| Command | Mean [s] | Median [s] | Min [s] | Max [s] | User [s] | System [s] |")
print("|:---|---:|---:|---:|---:|---:|---:|")
for name, d in runs.items():
    t = d["t"]
    print(f"| `{name}` | {statistics.mean(t):.3f} ± {statistics.stdev(t) if len(t) > 1 else 0:.3f}"
          f" | {statistics.median(t):.3f} | {min(t):.3f} | {max(t):.3f}"
          f" | {statistics.mean(d['u']):.3f} | {statistics.mean(d['s']):.3f} |")
PY
}
