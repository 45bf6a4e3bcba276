#!/usr/bin/env bash
# Every unity unit of the derive pays for the standard headers it reaches,
# and a few of them cost more than the whole engine: <string> (whose members
# C++20 mode instantiates in every unit), <string_view>, and what pulls them
# in (<stdexcept>, <memory>, <iterator>). This preprocesses the sources the
# proc-macro compiles (those of ENGINE_SRC but the ones build.rs lists in
# NOT_IN_PROC_MACRO) as one unit and fails, naming the include chain, if any
# of them is reached.
#
#   check_light_headers.sh CXX ENGINE_SRC BUILD_RS
set -euo pipefail
cxx="$1"
src="$2"
build_rs="$3"

# `const NOT_IN_PROC_MACRO: &[[&str; 2]] = &[["tokens", "lexer.cpp"], ...];`
excluded=$(sed -n '/^const NOT_IN_PROC_MACRO:/,/];/p' "$build_rs" |
  grep -o '\["[^"]*", *"[^"]*"\]' | sed 's/\["\([^"]*\)", *"\([^"]*\)"\]/\1\/\2/')
if [ -z "$excluded" ]; then
  echo "check_light_headers: no NOT_IN_PROC_MACRO list in $build_rs" >&2
  exit 1
fi

unit="$(mktemp --suffix=.cpp)"
trap 'rm -f "$unit"' EXIT
(cd "$src" && find . -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort) | grep -vxF "$excluded" |
  sed "s|.*|#include \"$src/&\"|" >"$unit"

# -H lists each header as it is opened, one dot per level of nesting.
if ! trace=$("$cxx" -std=c++20 -I "$src" -H -fsyntax-only "$unit" 2>&1); then
  echo "$trace"
  echo "check_light_headers: the proc-macro's sources do not compile as one unit" >&2
  exit 1
fi
echo "$trace" | awk '
  /^\.+ / {
    depth = length($1)
    chain[depth] = $2
    name = $2
    sub(/.*\//, "", name)
    if (name ~ /^(string|string_view|stdexcept|memory|iterator)$/ || $2 ~ /bits\/basic_string\.h$/) {
      printf "forbidden header %s, reached by:\n", $2
      for (i = 1; i <= depth; i++) printf "  %s\n", chain[i]
      bad = 1
    }
  }
  END {
    if (bad) {
      print "Keep <string>, <string_view>, <stdexcept>, <memory> and <iterator> out of the proc-macro'"'"'s"
      print "sources: use Str and String (tokens/str.h), Box (tokens/box.h)."
      exit 1
    }
    print "ok: the proc-macro'"'"'s sources reach none of the heavy standard headers"
  }'
