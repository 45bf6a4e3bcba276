#!/usr/bin/env bash
# Clean build time of faultwise-derive (debug profile): the first cost every
# user pays, for each C++ compiler, at cargo's default -j and at -j2.
#
#   bench/build_time.sh [RUNS] [COMPILER...]     (default: 5 g++ clang++)
#
# Each run builds every (-j, compiler) pair once in a fresh target directory,
# alternating, so that the machine's drift falls on all of them alike. Prints
# a table of medians (seconds of wall time) and each compiler over the first.
# Report `uptime` beside the figures: they move with the machine's load.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
shift || true
compilers=("$@")
[ ${#compilers[@]} -gt 0 ] || compilers=(g++ clang++)
target="$(mktemp -d)"
results="$(mktemp)"
trap 'rm -rf "$target" "$results"' EXIT
unset CXXFLAGS CARGO_BUILD_JOBS FAULTWISE_UNITY RUSTC_WRAPPER

median() { sort -n | awk '{a[NR]=$1} END {printf "%.2f", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

for run in $(seq "$runs"); do
  for jobs in default 2; do
    for cxx in "${compilers[@]}"; do
      rm -rf "$target"/*
      flag=()
      [ "$jobs" = default ] || flag=(-j "$jobs")
      start=$(date +%s.%N)
      CXX="$cxx" CARGO_TARGET_DIR="$target" cargo build -q -p faultwise-derive "${flag[@]}"
      end=$(date +%s.%N)
      echo "$jobs $cxx $(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.3f", b-a}')" >>"$results"
    done
  done
  echo "run $run/$runs done" >&2
done

echo "nproc $(nproc), $(uptime | sed 's/.*load/load/')"
for cxx in "${compilers[@]}"; do echo "$cxx: $($cxx --version | head -1)"; done
printf '\n| -j |'; for cxx in "${compilers[@]}"; do printf ' %s |' "$cxx"; done
for cxx in "${compilers[@]:1}"; do printf ' %s / %s |' "$cxx" "${compilers[0]}"; done
printf '\n|---|'; for _ in "${compilers[@]}" "${compilers[@]:1}"; do printf -- '---|'; done
echo
for jobs in default 2; do
  printf '| %s |' "$jobs"
  first=""
  meds=()
  for cxx in "${compilers[@]}"; do
    m=$(awk -v j="$jobs" -v c="$cxx" '$1 == j && $2 == c {print $3}' "$results" | median)
    meds+=("$m")
    printf ' %s |' "$m"
  done
  for m in "${meds[@]:1}"; do printf ' %s |' "$(awk -v a="$m" -v b="${meds[0]}" 'BEGIN{printf "%.2f", a/b}')"; done
  echo
done
