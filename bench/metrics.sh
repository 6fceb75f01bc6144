#!/usr/bin/env bash
# Prints zentidy-bench metrics beside what top, free and df say about the
# same machine at the same moment, then times one sampling run with hyperfine.
# Usage: bench/metrics.sh [BUILD_DIR]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
bench="$build/bin/zentidy-bench"

json="$("$bench" metrics --interval 1000 2>/dev/null)"
echo "== zentidy-bench metrics"
echo "$json"
echo "== top (first frame: since start-up)"
top -b -n 1 | sed -n '1,4p'
echo "== top (one-second interval)"
top -b -n 2 -d 1 | grep '^%Cpu' | tail -1
echo "== free -b"
free -b
echo "== df -B1 /"
df -B1 /
echo "== nproc / lscpu"
nproc
lscpu 2>/dev/null | grep -E '^(Core|Thread|Socket)' || true

if command -v hyperfine >/dev/null; then
  echo "== hyperfine"
  hyperfine --warmup 2 --runs 10 -N "$bench metrics --interval 0 --disk-wait 0"
fi
