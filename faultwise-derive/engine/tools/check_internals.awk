# Checks that each engine source keeps its internals to itself, whatever
# unity unit it is compiled in: awk -f check_internals.awk src/**/*.cpp
#
# A file's internal names live in `namespace fw::STEM_detail { namespace {`,
# STEM being its file name without `.cpp` (unique across src/). Outside that
# namespace a file defines only what its header declares: no anonymous
# namespace, no type, template, `static`, `constexpr` or `inline` name and
# no `using` (directive, declaration or alias) at namespace scope, since
# these would be shared with the files after it in a unit; and a macro it
# defines is undefined before its end. Relies on the layout clang-format
# keeps: namespace-scope lines start in column 0, and a namespace closes
# with `}  // namespace NAME`.

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message
  failed = 1
}

function end_file() {
  for (name in defined) printf "%s: macro %s is not #undef-ined at the end\n", file, name
  for (name in defined) failed = 1
  split("", defined)
}

FNR == 1 {
  if (file != "") end_file()
  file = FILENAME
  stem = FILENAME
  sub(/.*\//, "", stem)
  sub(/\.cpp$/, "", stem)
  if (stem in stems) {
    printf "%s: same file name as %s: the two would share fw::%s_detail\n", FILENAME, stems[stem], stem
    failed = 1
  }
  stems[stem] = FILENAME
  own = "fw::" stem "_detail"
  depth = 0
  inside = 0  # how many of the open namespaces are the file's own
}

/^namespace [A-Za-z_:]+ \{$/ {
  opened[++depth] = $2
  if ($2 == own) ++inside
  next
}
/^namespace \{$/ {
  if (depth == 0 || opened[depth] != own) fail("anonymous namespace outside " own)
  opened[++depth] = ""
  next
}
/^\}  \/\/ namespace/ {
  if (depth > 0 && opened[depth] == own) --inside
  if (depth > 0) --depth
  next
}
/^(using|static|constexpr|inline|template|typedef|struct|class|enum|union) / && !inside {
  fail("namespace-scope `" $1 "` outside " own)
}
/^namespace [A-Za-z_]+ = / && !inside { fail("namespace alias outside " own) }
/^#[ \t]*define[ \t]/ {
  name = $0
  sub(/^#[ \t]*define[ \t]+/, "", name)
  sub(/[^A-Za-z0-9_].*/, "", name)
  defined[name] = 1
}
/^#[ \t]*undef[ \t]/ {
  name = $0
  sub(/^#[ \t]*undef[ \t]+/, "", name)
  sub(/[^A-Za-z0-9_].*/, "", name)
  delete defined[name]
}

END {
  if (file != "") end_file()
  exit failed
}
