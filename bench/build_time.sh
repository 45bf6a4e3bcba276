#!/usr/bin/env bash
# Clean build time of faultwise-derive (debug profile): the first cost every
# user pays. Runs each configuration N times (default 3) in a fresh target
# directory and prints every run and the median, in seconds of wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
target="$(mktemp -d)"
trap 'rm -rf "$target"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

measure() {
  local label="$1"; shift
  local times=()
  for _ in $(seq "$runs"); do
    rm -rf "$target"/*
    local start end
    start=$(date +%s.%N)
    CARGO_TARGET_DIR="$target" cargo build -q -p faultwise-derive "$@"
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.2f", b-a}')")
  done
  printf '%-22s runs: %s  median: %s s\n' "$label" "${times[*]}" "$(printf '%s\n' "${times[@]}" | median)"
}

measure "cargo build -j2" -j2
measure "cargo build (all cores)"
