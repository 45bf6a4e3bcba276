#!/usr/bin/env bash
# expansion_snapshot.sh TOOL OUT: expands every .rs of the repository with
# the faultwise-expand binary TOOL, with spans, for a compiler with and
# without `provide`, into OUT (one file per source and mode). A change meant
# to keep every expansion byte-identical is checked by a snapshot before and
# after it: `diff -r BEFORE AFTER`.
set -euo pipefail
tool=$(realpath "$1")
out=$2
cd "$(dirname "$0")/../../.."
mkdir -p "$out"
git ls-files '*.rs' | LC_ALL=C sort | while read -r file; do
  name=${file//\//__}
  "$tool" --spans "$file" >"$out/$name.provide" 2>&1 || true
  "$tool" --spans --no-provide "$file" >"$out/$name.stable" 2>&1 || true
done
echo "$(git ls-files '*.rs' | wc -l) files expanded into $out"
