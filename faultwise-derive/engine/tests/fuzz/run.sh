#!/usr/bin/env bash
# The long fuzz run: RUNS executions in total (default 10 000 000) of the
# whole derive through its C entry, in a clang build with AddressSanitizer
# and UBSan at -O2, on WORKERS jobs in parallel (default 4) that share one
# corpus. Seeds: every .rs under tests/ (whole, and each derived item split
# out as the compiler hands it over), the fuzz corpus; the deep inputs, too
# long for the fuzzer's inputs, are run once each first.
#
#   faultwise-derive/engine/tests/fuzz/run.sh [RUNS] [WORKERS]
#
# Prints the totals (executions, wall time, executions per second, corpus,
# findings) and exits 1 on any finding. Everything stays in build/fuzz-long/:
# findings/ (reproduce with `build/engine-fuzz/expand_fuzzer FILE`), logs/
# (one per job), corpus/ (what the run added). FAULTWISE_FUZZ_SKIP_DEEP=1
# skips the deep inputs; FAULTWISE_FUZZ_MAX_LEN (default 4096) bounds the
# inputs the fuzzer makes, whose cost grows with their length.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
cd "$root"
runs=${1:-10000000}
workers=${2:-4}
fuzz=faultwise-derive/engine/tests/fuzz
out=$root/build/fuzz-long
build=build/engine-fuzz

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S faultwise-derive/engine -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O2 \
  -DCMAKE_CXX_COMPILER=clang++ -DFAULTWISE_SANITIZE=ON -DFAULTWISE_FUZZ=ON -DFAULTWISE_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FAULTWISE_BUILD_JOBS:-6}" --target expand_fuzzer
fuzzer=$root/$build/expand_fuzzer

rm -rf "$out/seeds" "$out/logs" "$out/findings"
mkdir -p "$out/seeds" "$out/logs" "$out/findings" "$out/corpus"
python3 "$fuzz/seeds.py" "$out/seeds" tests "$fuzz/corpus"

if [ "${FAULTWISE_FUZZ_SKIP_DEEP:-0}" != 1 ]; then
  for f in "$fuzz"/deep/*.rs; do
    if ! "$fuzzer" "$f" >"$out/logs/deep-$(basename "$f").log" 2>&1; then
      echo "deep input $f fails; see $out/logs/deep-$(basename "$f").log"
      exit 1
    fi
  done
  echo "deep inputs: ok"
fi

start=$(date +%s)
# Each job logs to fuzz-N.log in the working directory.
(cd "$out/logs" && "$fuzzer" -jobs="$workers" -workers="$workers" -runs=$(((runs + workers - 1) / workers)) \
  -max_len="${FAULTWISE_FUZZ_MAX_LEN:-4096}" -timeout=25 -artifact_prefix="$out/findings/" -print_final_stats=1 \
  "$out/corpus" "$out/seeds" >/dev/null 2>&1) || true
seconds=$(($(date +%s) - start))

# Per job its final count, or the last progress line of a job that was cut short.
executions=$(for log in "$out"/logs/fuzz-*.log; do
  awk '/^#[0-9]+\t/ { last = substr($1, 2) } /^stat::number_of_executed_units:/ { final = $2 }
       END { print (final != "" ? final : last + 0) }' "$log"
done | awk '{ n += $1 } END { print n + 0 }')
findings=$(find "$out/findings" -type f | wc -l)
echo "fuzz run: $workers jobs, $executions executions in $seconds s ($((executions / (seconds > 0 ? seconds : 1))) per second)"
echo "corpus: $(find "$out/corpus" -type f | wc -l) inputs added, $(find "$out/seeds" -type f | wc -l) seeds"
echo "findings: $findings"
if [ "$findings" -gt 0 ]; then
  find "$out/findings" -type f
  exit 1
fi
if [ "$executions" -lt "$runs" ]; then
  echo "fewer executions than asked for; see $out/logs/"
  exit 1
fi
