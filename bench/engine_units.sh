#!/usr/bin/env bash
# What each unity unit of the engine costs to compile, as the build script
# plans and compiles it: the CPU side of build time, which wall time hides.
#
#   bench/engine_units.sh [UNITS] [RUNS]     (default: 2 units, as at -j2; 5 runs)
#
# Builds faultwise-derive once with FAULTWISE_UNITY=UNITS and -vv in a scratch
# target directory, takes the compile commands the build script printed
# (`running: ...`), and runs each again RUNS times. Prints, per unit, the
# median user+sys CPU seconds and instructions (stable to about 0.1 %, where
# CPU seconds drift with load), then the totals. Instructions are counted by
# `perf stat` where the machine offers counters, else by valgrind's
# callgrind (once: the count does not vary; about 50 times the compile).
# CXX and CXXFLAGS are honoured as the build script does.
set -euo pipefail
cd "$(dirname "$0")/.."
units="${1:-2}"
runs="${2:-5}"
target="$(mktemp -d)"
trap 'rm -rf "$target"' EXIT

FAULTWISE_UNITY="$units" CARGO_TARGET_DIR="$target" cargo build -p faultwise-derive -vv 2>&1 \
  | sed -n 's/^\[faultwise-derive [^]]*\] running: //p' | grep -v -e '^ar ' -e ' -shared ' >"$target/commands"

median() { sort -n | awk '{a[NR]=$1} END {printf "%.3f", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
# Virtual machines often offer no counters: perf then prints `<not supported>`.
counts_instructions() {
  perf stat -x, -e instructions:u -o "$target/probe" true >/dev/null 2>&1 && grep -q '^[0-9]' "$target/probe"
}

counter=none
if counts_instructions; then counter=perf; elif command -v valgrind >/dev/null; then counter=callgrind; fi
echo "nproc $(nproc), $(uptime | sed 's/.*load/load/'), $units units, median of $runs, instructions by $counter"
printf '| unit | files | CPU s | instructions (G) |\n|---|---|---|---|\n'
total_cpu=0
total_ins=0
index=0
while read -r line; do
  read -r -a command <<<"$line"
  source="${command[-3]}"
  files=$(grep -c '^#include' "$source" 2>/dev/null || echo 1)
  cpu=$(for _ in $(seq "$runs"); do
    /usr/bin/time -f '%U %S' -o "$target/time" "${command[@]}"
    awk '{print $1 + $2}' "$target/time"
  done | median)
  ins=-
  if [ "$counter" = callgrind ]; then
    ins=$(valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null "${command[@]}" 2>&1 \
      | awk '/Collected :/ {n += $NF} END {printf "%.3f", n / 1e9}')
    total_ins=$(awk -v a="$total_ins" -v b="$ins" 'BEGIN{print a + b}')
  elif [ "$counter" = perf ]; then
    ins=$(for _ in $(seq "$runs"); do
      perf stat -x, -e instructions:u -o "$target/perf" "${command[@]}"
      awk -F, '/instructions/ {printf "%.3f\n", $1 / 1e9}' "$target/perf"
    done | median)
    total_ins=$(awk -v a="$total_ins" -v b="$ins" 'BEGIN{print a + b}')
  fi
  total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN{print a + b}')
  printf '| %s | %s | %s | %s |\n' "$index" "$files" "$cpu" "$ins"
  index=$((index + 1))
done <"$target/commands"
[ "$counter" != none ] || total_ins=-
printf '| total | | %.3f | %s |\n' "$total_cpu" "$total_ins"
