#!/usr/bin/env bash
# Line and branch coverage of engine/src, with clang's source-based
# coverage: builds the fuzz target and the engine's unit tests instrumented
# (no sanitizers), replays every fuzz input once through the C entry, runs
# the unit tests, and prints the totals for engine/src twice: by the fuzz
# inputs alone, and by those and the unit tests (which also reach what only
# the tools call, such as the printers of token text). The inputs: the seeds
# of every .rs under tests/ (as run.sh makes them), the checked-in corpus,
# the deep inputs, and what the long run added (build/fuzz-long/corpus), or
# the directories given.
#
#   faultwise-derive/engine/tests/fuzz/coverage.sh [--functions] [DIR...]
#
# --functions also lists the functions that neither runs (compile-time
# code, such as the templates' parser, among them). The reports per file
# are left in build/fuzz-coverage/ (fuzz.txt, all.txt); `llvm-cov show` on
# the profiles there shows the lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
cd "$root"
functions=0
if [ "${1:-}" = --functions ]; then
  functions=1
  shift
fi
fuzz=faultwise-derive/engine/tests/fuzz
build=build/engine-coverage
out=$root/build/fuzz-coverage
llvm_profdata=${LLVM_PROFDATA:-llvm-profdata}
llvm_cov=${LLVM_COV:-llvm-cov}

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S faultwise-derive/engine -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DFAULTWISE_FUZZ=ON -DFAULTWISE_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" >/dev/null
cmake --build "$build" -j "${FAULTWISE_BUILD_JOBS:-6}" --target expand_fuzzer engine_tests >/dev/null
fuzzer=$root/$build/expand_fuzzer
tests=$root/$build/engine_tests

rm -rf "$out"
mkdir -p "$out/seeds" "$out/profiles"
if [ $# -gt 0 ]; then
  inputs=("$@")
else
  python3 "$fuzz/seeds.py" "$out/seeds" tests "$fuzz/corpus" >/dev/null
  inputs=("$out/seeds" "$fuzz/corpus" "$fuzz/deep")
  if [ -d build/fuzz-long/corpus ]; then inputs+=(build/fuzz-long/corpus); fi
fi
# One profile per process (%p): libFuzzer replays a directory in one run.
LLVM_PROFILE_FILE="$out/profiles/fuzz-%p.profraw" "$fuzzer" -runs=0 "${inputs[@]}" >"$out/replay.log" 2>&1
if ! LLVM_PROFILE_FILE="$out/profiles/tests-%p.profraw" "$tests" >"$out/tests.log" 2>&1; then
  echo "unit tests failed (see $out/tests.log); the figures below count what ran"
fi
"$llvm_profdata" merge -sparse "$out"/profiles/fuzz-*.profraw -o "$out/fuzz.profdata"
"$llvm_profdata" merge -sparse "$out"/profiles/*.profraw -o "$out/all.profdata"

sources=$root/faultwise-derive/engine/src
"$llvm_cov" report "$fuzzer" -instr-profile="$out/fuzz.profdata" "$sources" >"$out/fuzz.txt"
"$llvm_cov" report "$fuzzer" -object "$tests" -instr-profile="$out/all.profdata" "$sources" >"$out/all.txt"
inputs_run=$(grep -o 'INITED.*corp: [0-9]*' "$out/replay.log" | grep -o '[0-9]*$' | tail -1)
echo "fuzz inputs replayed: ${inputs_run:-?}"
# The TOTAL row: regions, missed, cover, functions, missed, executed, lines,
# missed, cover, branches, missed, cover.
total() {
  awk -v what="$2" '/^TOTAL/ { printf "%s: lines %s (%d of %d missed), branches %s (%d of %d missed)\n", what, $10, $9, $8, $13, $12, $11 }' "$1"
}
total "$out/fuzz.txt" "engine/src by the fuzz inputs"
total "$out/all.txt" "engine/src by the fuzz inputs and the unit tests"
if [ "$functions" = 1 ]; then
  echo "functions never run:"
  "$llvm_cov" report "$fuzzer" -object "$tests" -instr-profile="$out/all.profdata" -show-functions "$sources" |
    awk '/^File / { file = $2; gsub(/^.*engine\/src\/|\x27:$/, "", file) }
         NF >= 10 && $2 ~ /^[0-9]+$/ && $2 == $3 && $2 > 0 { print file "\t" $1 }' |
    c++filt | awk -F'\t' '{ print "  " $1 ": " $2 }'
fi
