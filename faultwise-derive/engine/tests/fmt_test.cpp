/*
 * Checks how format strings with field shorthand are rewritten into strings that name generated
 * locals, along with the bindings, traits and flags that come out of the rewrite. Most tests are
 * tables: a row's field list and argument text are turned into fields and tokens, expand_shorthand
 * changes a Display in place, and the result is flattened to text and compared. The flattening
 * helpers fix the order and the separators, so the expected strings depend on them. The last tests
 * leave the tables and check spans, the reading of explicit arguments, the token range helper and
 * the prefix scanners directly.
 */
#include "derive/fmt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/cursor.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

// Differs from the spans of named fields, which start at 100, so a printed span such as 50/100
// shows which half came from the literal and which from the field.
constexpr Span kLiteralSpan = Span::of(50);

// Field members straight from a list: "path source" names fields (a name
// may be written raw, `r#type`), "#3" makes three positional fields, ""
// none. Named members get the spans 100, 101, ... so that a binding's
// resolution can be traced to its field.
Vec<Field> make_fields(std::string_view spec) {
  Vec<Field> fields;
  if (!spec.empty() && spec[0] == '#') {
    // Digits have to follow the `#`: std::stoul throws when it finds none.
    std::uint32_t n = static_cast<std::uint32_t>(std::stoul(std::string(spec.substr(1))));
    for (std::uint32_t i = 0; i < n; ++i) {
      Field f;
      // Positional members share the call-site span, so span checks that tell fields apart need
      // named ones.
      f.member = MemberUnraw::unnamed(i, Span::call_site());
      fields.push_back(std::move(f));
    }
    return fields;
  }
  std::uint32_t id = 100;
  while (!spec.empty()) {
    std::size_t blank = spec.find(' ');
    std::string_view name = spec.substr(0, blank);
    // The last name has no blank after it, so the rest becomes empty and the loop ends. Names are
    // split at single blanks; two in a row would yield a field with an empty name.
    spec = blank == std::string_view::npos ? "" : spec.substr(blank + 1);
    bool raw = name.starts_with("r#");
    // Rawness travels as a flag beside the bare text, so `r#type` is stored as `type` with raw
    // set.
    if (raw) name.remove_prefix(2);
    Field f;
    f.member = MemberUnraw::named(IdentUnraw(Ident{Text(name), raw, Span::of(id++)}));
    fields.push_back(std::move(f));
  }
  return fields;
}

// Reads the same spec as make_fields, so the kind and the member style agree within a row. The
// kind shows in the ambiguity message, as in "a tuple struct".
ContainerKind kind_of(std::string_view spec) {
  if (spec.empty()) return ContainerKind::UnitStruct;
  return spec[0] == '#' ? ContainerKind::TupleStruct : ContainerKind::Struct;
}

// The argument tokens as the attribute reader hands them over.
struct Args {
  // Kept with the tokens because run() needs the map after the expansion, to turn error spans back
  // into line and column.
  SourceMap map;
  TokenStream tokens;

  explicit Args(std::string_view src) {
    LexResult lexed = lex(src, map);
    // Text that fails to lex leaves the stream empty, so such a row would run as if it had no
    // arguments.
    if (lexed.ok()) tokens = lexed.buffer->stream(0, lexed.buffer->end());
  }
};

Display make_display(std::string_view format, const TokenStream& args) {
  Display d;
  d.format_string = LitStr{std::string(format), kLiteralSpan};
  d.args = TokenStream(args);
  // Explicit arguments switch formatting on before the expansion starts. That is why "plain" with
  // `, a` expects the flag, while "plain" without arguments expects none.
  d.needs_formatting = !args.empty();
  return d;
}

std::string bindings_text(const Display& d) {
  std::string out;
  for (const auto& [ident, value] : d.bindings) {
    if (!out.empty()) out += " ; ";
    out += to_text(TokenStream{ident.token()}) + " = " + to_text(value);
  }
  return out;
}

// Follows the container's iteration order, not the order in the format string: `{0} {0:?}` gives
// "0:Debug 0:Display". A repeated pair shows up once, as for `{a} {a}`.
std::string traits_text(const Display& d) {
  std::string out;
  for (const auto& [position, trait] : d.field_traits) {
    if (!out.empty()) out += " ";
    out += std::to_string(position) + ":" + trait_name(trait);
  }
  return out;
}

// The names come out in the fixed order formatting, as_display, recursion, and the expected
// strings must list them that way.
std::string flags_text(const Display& d) {
  std::string out;
  auto add = [&](bool set, const char* name) {
    if (!set) return;
    if (!out.empty()) out += " ";
    out += name;
  };
  add(d.needs_formatting, "formatting");
  add(d.needs_as_display, "as_display");
  add(d.warn_recursion, "recursion");
  return out;
}

struct Case {
  const char* format;
  const char* fields;
  const char* args;
  const char* out;  // the rewritten string, or "error: MESSAGE @ START-END" (in the args)
  // The empty defaults let rows for errors and untouched strings stop early. A row that leaves
  // them out still asserts that there are no bindings, traits or flags, unless it expects an
  // error.
  const char* bindings = "";
  const char* traits = "";
  const char* flags = "";
};

// Hands the display back through `d`, so that the caller can inspect bindings, traits and flags
// after comparing the returned text.
std::string run(const Case& c, Display& d) {
  Args args(c.args);
  Vec<Field> fields = make_fields(c.fields);
  d = make_display(c.format, args.tokens);
  Status st = expand_shorthand(d, fields, kind_of(c.fields));
  if (!st.ok()) {
    // Further messages of the same error would go unnoticed, as just the first is turned into
    // text.
    const ErrorMessage& m = st.error().messages.front();
    // Both ends are described by where a token starts. For `, n = 1, x + y, z` the argument `x +
    // y` gives 1:10-1:14: `x` stands in column 10 and `y` in column 14.
    return "error: " + m.text + " @ " + args.map.describe(m.start) + "-" + args.map.describe(m.end);
  }
  return d.format_string.value;
}

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Display d;
    std::string out = run(c, d);
    // Failures in the loop all point at the same few source lines; the trace tells which row was
    // running.
    SCOPED_TRACE(std::string("format \"") + c.format + "\", fields \"" + c.fields + "\", args \"" +
                 c.args + "\"");
    EXPECT_EQ(out, c.out);
    // After an error the rest of the display is not compared. The test is on the text alone, so a
    // format string in a table must not itself begin with "error".
    if (out.starts_with("error")) continue;
    EXPECT_EQ(bindings_text(d), c.bindings);
    EXPECT_EQ(traits_text(d), c.traits);
    EXPECT_EQ(flags_text(d), c.flags);
  }
}

// The placeholder's form picks the local. A bare `{path}` binds `__display_path` to
// `as_display()`; a colon, even with nothing after it, binds `__field_path` to the field itself;
// `:p` binds `__pointer_` to a wrapped value. Placeholders of the same form share one binding, so
// the seven specs on `a` need a single `__field_a`.
TEST(ExpandShorthand, NamedFields) {
  check_table({
      {"{path}", "path", "", "{__display_path}", "__display_path = path . as_display ( )",
       "0:Display", "formatting as_display"},
      {"cannot open {path}: {source:?}", "path source", "",
       "cannot open {__display_path}: {__field_source:?}",
       "__display_path = path . as_display ( ) ; __field_source = source", "0:Display 1:Debug",
       "formatting as_display"},
      {"{path:}", "path", "", "{__field_path:}", "__field_path = path", "0:Display", "formatting"},
      {"{ptr:p}", "ptr", "", "{__pointer_ptr:p}",
       "__pointer_ptr = :: faultwise :: __private :: Var ( ptr )", "0:Pointer", "formatting"},
      {"{a:x} {a:#X} {a:o} {a:b} {a:e} {a:E} {a:>8}", "a", "",
       "{__field_a:x} {__field_a:#X} {__field_a:o} {__field_a:b} {__field_a:e} {__field_a:E} "
       "{__field_a:>8}",
       "__field_a = a", "0:Display 0:Octal 0:LowerHex 0:UpperHex 0:Binary 0:LowerExp 0:UpperExp",
       "formatting"},
      {"{a} {a}", "a", "", "{__display_a} {__display_a}", "__display_a = a . as_display ( )",
       "0:Display", "formatting as_display"},
      // A raw field name: the local uses the bare name, the binding the raw form.
      {"{type}", "r#type", "", "{__display_type}", "__display_type = r#type . as_display ( )",
       "0:Display", "formatting as_display"},
  });
}

// `{0}` and `{0:?}` on one field need two locals, because their values differ. 4294967295 is the
// largest 32-bit number and is kept as a missing field, while 4294967296 gives up the whole
// string, including the `{0}` before it. With `, x = 1` there is no positional argument, so `{0}`
// can mean the field without ambiguity.
TEST(ExpandShorthand, PositionalFields) {
  check_table({
      {"{0} and {0}", "#1", "", "{__display0} and {__display0}", "__display0 = _0 . as_display ( )",
       "0:Display", "formatting as_display"},
      {"{0} {0:?}", "#1", "", "{__display0} {__field0:?}",
       "__display0 = _0 . as_display ( ) ; __field0 = _0", "0:Debug 0:Display",
       "formatting as_display"},
      {"{1:p}", "#2", "", "{__pointer1:p}", "__pointer1 = :: faultwise :: __private :: Var ( _1 )",
       "1:Pointer", "formatting"},
      {"{007}", "#8", "", "{__display7}", "__display7 = _7 . as_display ( )", "7:Display",
       "formatting as_display"},
      // Not a field: the number stays, written in decimal.
      {"{3}", "#1", "", "{3}", "", "", "formatting as_display"},
      {"{4294967295}", "#1", "", "{4294967295}", "", "", "formatting as_display"},
      // A number beyond 32 bits abandons the rewrite.
      {"{0} {4294967296}", "#1", "", "{0} {4294967296}", "", "", "formatting"},
      // On named fields `{0}` is the explicit argument's position.
      {"{0}", "x", ", x", "{0}", "", "", "formatting as_display"},
      {"{0}", "", ", x", "{0}", "", "", "formatting as_display"},
      {"{0}", "#1", ", x = 1", "{__display0}", "__display0 = _0 . as_display ( )", "0:Display",
       "formatting as_display"},
  });
}

// An explicit argument wins over a field of the same name, so `{x}` stays as it is. A generated
// name that is already taken gains leading underscores until it is free: with `__field_y` and
// `___field_y` in use, the local becomes `____field_y`.
TEST(ExpandShorthand, ExplicitNamedArguments) {
  check_table({
      {"{x}", "x", ", x = 1", "{x}", "", "", "formatting"},
      {"{y}", "y", ", __display_y = 2", "{___display_y}", "___display_y = y . as_display ( )",
       "0:Display", "formatting as_display"},
      {"{y:?}", "y", ", __field_y = 1, ___field_y = 2", "{____field_y:?}", "____field_y = y",
       "0:Debug", "formatting"},
      // `a == b` is a positional argument, not `a =`.
      {"{a}", "a", ", a == b", "{__display_a}", "__display_a = a . as_display ( )", "0:Display",
       "formatting as_display"},
      // The scanner rejects `a b`; the rough reading still finds `x =`.
      {"{x}", "x", ", a b, x = 1", "{x}", "", "", "formatting"},
  });
}

// A local never takes the name of a field, whose binding it would hide
// from the explicit arguments.
TEST(ExpandShorthand, LocalsAvoidFieldNames) {
  // Names of fields and of explicit arguments count together: two fields and one argument occupy
  // the forms with two, three and four underscores, so the pointer local gets five. In "2:Display"
  // the number is the position of `v` in the field list; `w`, used just as a count, gets no trait
  // entry.
  check_table({
      {"{x} {}", "x __display_x", ", __display_x", "{___display_x} {}",
       "___display_x = x . as_display ( )", "0:Display", "formatting as_display"},
      {"{x:?} {v:w$}", "x __field_x v w __count_w", "", "{___field_x:?} {__field_v:___count_w$}",
       "___field_x = x ; __field_v = v ; ___count_w = * w", "0:Debug 2:Display", "formatting"},
      {"{p:p}", "p __pointer_p ___pointer_p", ", ____pointer_p = 1", "{_____pointer_p:p}",
       "_____pointer_p = :: faultwise :: __private :: Var ( p )", "0:Pointer", "formatting"},
  });
}

// The flags can change even where the text does not. An unknown name or `self` in a bare
// placeholder still asks for as_display, and bare `{self}` also raises the recursion warning,
// which `{self:?}` does not. In `{x} {x` the first placeholder is well formed, yet no binding for
// it survives.
TEST(ExpandShorthand, LeftAsWritten) {
  check_table({
      {"plain", "a", "", "plain"},
      {"plain", "a", ", a", "plain", "", "", "formatting"},
      {"{{x}}", "x", "", "{{x}}", "", "", "formatting"},
      {"a}", "", "", "a}", "", "", "formatting"},
      {"{}", "a", "", "{}", "", "", "formatting"},
      {"{:?}", "a", "", "{:?}", "", "", "formatting"},
      {"{r#type}", "r#type", "", "{r#type}", "", "", "formatting"},
      {"{_}", "", "", "{_}", "", "", "formatting"},
      {"{nosuchfield}", "a", "", "{nosuchfield}", "", "", "formatting as_display"},
      {"{\xc3\xa9}", "a", "", "{\xc3\xa9}", "", "", "formatting as_display"},
      {"{self}", "a", "", "{self}", "", "", "formatting as_display recursion"},
      {"{self:?}", "a", "", "{self:?}", "", "", "formatting"},
      // Malformed strings abandon the rewrite: only `needs_formatting` sticks.
      {"value {", "a", "", "value {", "", "", "formatting"},
      {"{x", "x", "", "{x", "", "", "formatting"},
      {"{x} {x", "x", "", "{x} {x", "", "", "formatting"},
  });
}

// One field name is a prefix of the other up to its first non-ASCII byte. A scan that stopped at
// that byte would take `naïve` for `na`, so the two must end up with separate locals.
TEST(ExpandShorthand, NonAsciiNames) {
  check_table({
      {"{na\xc3\xafve} {na}", "na\xc3\xafve na", "", "{__display_na\xc3\xafve} {__display_na}",
       "__display_na\xc3\xafve = na\xc3\xafve . as_display ( ) ; __display_na = na . as_display ( )",
       "0:Display 1:Display", "formatting as_display"},
      {"{\xe5\x90\x8d:?}", "\xe5\x90\x8d", "", "{__field_\xe5\x90\x8d:?}",
       "__field_\xe5\x90\x8d = \xe5\x90\x8d", "0:Debug", "formatting"},
  });
}

// A width or precision is bound through a dereference, as in `__count1 = * _1`, apart from the
// local for the value, and one count local serves both uses in `1$.1$`. In `#01$` the `0` is a
// flag and `1$` the width, whereas in `{1:0$}` the `0` belongs to `0$` and names field 0. For
// `{v:}x}` the first `}` ends the placeholder and `x}` stays as literal text.
TEST(ExpandShorthand, CountsNamingFields) {
  check_table({
      {"{0:>1$}", "#2", "", "{__field0:>__count1$}", "__field0 = _0 ; __count1 = * _1", "0:Display",
       "formatting"},
      {"{0:.1$} {0:1$.1$e}", "#2", "", "{__field0:.__count1$} {__field0:__count1$.__count1$e}",
       "__field0 = _0 ; __count1 = * _1", "0:Display 0:LowerExp", "formatting"},
      // Fill, sign, `#` and `0` come before the width; `0$` is a width.
      {"{0:$>+#01$}", "#2", "", "{__field0:$>+#0__count1$}", "__field0 = _0 ; __count1 = * _1",
       "0:Display", "formatting"},
      {"{1:0$}", "#2", "", "{__field1:__count0$}", "__field1 = _1 ; __count0 = * _0", "1:Display",
       "formatting"},
      {"{0:\xc3\xa9^5.1$}", "#2", "", "{__field0:\xc3\xa9^5.__count1$}",
       "__field0 = _0 ; __count1 = * _1", "0:Display", "formatting"},
      // A brace is a fill like any other character before an alignment.
      {"{v:}>8x} {v:{<8?}", "v", "", "{__field_v:}>8x} {__field_v:{<8?}", "__field_v = v",
       "0:Debug 0:LowerHex", "formatting"},
      {"{v:}>w$} {v:{^w$.p$} {:}<w$}", "v w p", ", 1",
       "{__field_v:}>__count_w$} {__field_v:{^__count_w$.__count_p$} {:}<__count_w$}",
       "__field_v = v ; __count_w = * w ; __count_p = * p", "0:Display", "formatting"},
      // `}` not before an alignment closes the placeholder.
      {"{v:}x}", "v", "", "{__field_v:}x}", "__field_v = v", "0:Display", "formatting"},
      {"{x:>w$.p$}", "x w p", "", "{__field_x:>__count_w$.__count_p$}",
       "__field_x = x ; __count_w = * w ; __count_p = * p", "0:Display", "formatting"},
      // An explicit argument, a missing field and `*` stay as written.
      {"{x:>w$}", "x w", ", w = 3", "{__field_x:>w$}", "__field_x = x", "0:Display", "formatting"},
      {"{x:>1$} {0:9$}", "x", ", a, 3", "{__field_x:>1$} {0:9$}", "__field_x = x", "0:Display",
       "formatting"},
      {"{0:.*}", "#2", ", 3",
       "error: ambiguous reference to positional arguments by number in a "
       "tuple struct; change this to a named argument @ 1:3-1:3"},
      {"{x:.*}", "x", ", 3, 1.5", "{__field_x:.*}", "__field_x = x", "0:Display", "formatting"},
      {"{w:>w$}", "w", ", w = 3", "{w:>w$}", "", "", "formatting"},
      // A count after a placeholder that is no field is still rewritten.
      {"{y:>w$}", "w", "", "{y:>__count_w$}", "__count_w = * w", "", "formatting"},
      // So are the counts of an unnamed placeholder.
      {"{:w$} {:.p$}", "w p", ", 1, 2", "{:__count_w$} {:.__count_p$}",
       "__count_w = * w ; __count_p = * p", "", "formatting"},
      {"{:>w$.p$}", "w p", ", 1", "{:>__count_w$.__count_p$}", "__count_w = * w ; __count_p = * p",
       "", "formatting"},
      {"{:1$}", "#2", "", "{:__count1$}", "__count1 = * _1", "", "formatting"},
      {"{:1$}", "#2", ", 1.5",
       "error: ambiguous reference to positional arguments by number in a "
       "tuple struct; change this to a named argument @ 1:3-1:3"},
      {"{:w$} {:1$} {:.*}", "v", ", 1, w = 2, 3", "{:w$} {:1$} {:.*}", "", "", "formatting"},
  });
}

// On tuple fields a number could mean the field or the explicit argument, so having both is an
// error that points at the first positional argument. Named arguments are passed over when looking
// for it.
TEST(ExpandShorthand, AmbiguousPositionalReference) {
  check_table({
      {"{0}", "#1", ", x",
       "error: ambiguous reference to positional arguments by number in a tuple struct; change "
       "this to a named argument @ 1:3-1:3"},
      // The first positional argument is covered whole, after named ones.
      {"{0}", "#2", ", n = 1, x + y, z",
       "error: ambiguous reference to positional arguments by number in a tuple struct; change "
       "this to a named argument @ 1:10-1:14"},
      // Unreadable arguments lose the first positional one, and the check with it.
      {"{0}", "#1", ", if x", "{__display0}", "__display0 = _0 . as_display ( )", "0:Display",
       "formatting as_display"},
  });
}

// Calls expand_shorthand directly because kind_of never yields a variant kind, so the tables
// cannot reach this wording.
TEST(ExpandShorthand, AmbiguityNamesTheContainerKind) {
  Args args(", x");
  Vec<Field> fields = make_fields("#1");
  Display d = make_display("{0}", args.tokens);
  Status st = expand_shorthand(d, fields, ContainerKind::TupleVariant);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text(),
            "ambiguous reference to positional arguments by number in a tuple variant; change this "
            "to a named argument");
}

// Tokens print as text@location/context, with "cs" for the call site. `path@50/100` therefore sits
// at the literal but resolves like the first field. In the pointer binding the wrapper path is at
// the call site, and `ptr` alone carries 50/101.
TEST(ExpandShorthand, Spans) {
  Vec<Field> fields = make_fields("path ptr");
  Display d = make_display("{path} {ptr:p}", {});
  ASSERT_TRUE(expand_shorthand(d, fields, ContainerKind::Struct).ok());
  auto name = [](Span s) {
    return s == Span::call_site() ? std::string("cs")
                                  : std::to_string(s.loc) + "/" + std::to_string(s.ctx);
  };
  // The checks below index the list, so a wrong size has to end the test here.
  ASSERT_EQ(d.bindings.size(), 2u);
  EXPECT_EQ(d.format_string.span, kLiteralSpan);
  EXPECT_EQ(d.bindings[0].local.span, kLiteralSpan);
  // The field's name is located at the literal and resolved as the field's member.
  EXPECT_EQ(to_text_with_spans(d.bindings[0].value, name),
            "path@50/100 .@50/50 as_display@50/50 ( )@50/50");
  EXPECT_EQ(to_text_with_spans(d.bindings[1].value, name),
            ":@cs:@cs faultwise@cs :@cs:@cs __private@cs :@cs:@cs Var@cs ( ptr@50/101 )@cs");
}

TEST(ExplicitNamedArgs, Readings) {
  struct Row {
    const char* args;
    const char* names;
    const char* first_positional;  // nullptr: none
  };
  // `r#x` and `x` count as one name and are listed once. The comma inside the braces of a `match`
  // would not split it, and input without the leading comma yields neither names nor a positional
  // argument.
  const std::vector<Row> rows = {
      {"", "", nullptr},
      {", x = 1, y", "x", "y"},
      {", a + b, c", "", "a + b"},
      {", r#x = 1, x = 2", "x", nullptr},
      {", x = 1,", "x", nullptr},
      {", match a { _ => 1 }, b", "", "match a { _ => 1 }"},
      // The exact reading fails; the rough one keeps the names only.
      {", if a, k = 2", "k", nullptr},
      {"x", "", nullptr},
  };
  for (const Row& r : rows) {
    Args args(r.args);
    // The parse stream reads from this buffer, which has to stay alive while `input` is in use.
    Box<Buffer> buf = Buffer::from_stream(args.tokens);
    ParseStream input = ParseStream::top(*buf);
    FmtArguments got = explicit_named_args(input);
    // The whole input is consumed whichever reading applied, so a failed exact reading must not
    // leave tokens behind.
    EXPECT_TRUE(input.eof()) << r.args;
    std::string names;
    for (const IdentUnraw& n : got.explicit_names)
      names += (names.empty() ? "" : " ") + n.display();
    EXPECT_EQ(names, r.names) << r.args;
    if (r.first_positional == nullptr) {
      EXPECT_FALSE(got.first_positional.has_value()) << r.args;
    } else {
      // Stops the test before the dereference below; the remaining rows are then not run.
      ASSERT_TRUE(got.first_positional.has_value()) << r.args;
      EXPECT_EQ(to_text(*got.first_positional), r.first_positional) << r.args;
    }
  }
}

// An end inside a group is handled by delimiter. An invisible group is entered and its tokens are
// collected up to the end, giving `a b`. A parenthesised one cannot be split, so the range stops
// before it and gives `a`.
TEST(Between, WalksIntoInvisibleGroupsOnly) {
  Span s = Span::call_site();
  auto ident = [&](const char* t) { return Token::ident(t, s); };
  // a ⟦b c⟧ d, and a ( b c ) d: the end sits at `c`.
  for (Delimiter d : {Delimiter::None, Delimiter::Parenthesis}) {
    TokenStream ts{ident("a")};
    extend(ts, group(d, {ident("b"), ident("c")}, s));
    ts.push_back(ident("d"));
    Box<Buffer> buf = Buffer::from_stream(ts);
    ParseStream begin = ParseStream::top(*buf);
    // Index 3 is `c`, because the opening of the group takes an entry of its own.
    ParseStream end(*buf, 3, buf->end(), s);  // entries: a, open, b, c, close, d
    ParseStream at_group = begin.fork();
    // Moves the fork past `a` to the group, leaving `begin` at the start for the other checks.
    at_group.bump();
    if (d == Delimiter::None) {
      EXPECT_EQ(to_text(between(begin, end)), "a b");
    } else {
      EXPECT_EQ(to_text(between(begin, end)), "a");
      // Nothing collected yet: the group reaching past the end is taken whole.
      EXPECT_EQ(to_text(between(at_group, end)), "( b c )");
    }
  }
}

// The scanners cut what they return off the front of `rest`, so the calls depend on their order:
// `abc` can be read only once `123` is gone.
TEST(TakePrefix, DigitsAndIdentifiers) {
  Str rest = "123abc:x}";
  EXPECT_EQ(take_int(rest), "123");
  EXPECT_EQ(take_ident(rest), "abc");
  EXPECT_EQ(rest, ":x}");
  // Non-ASCII characters are identifier characters, as in the lexer, but
  // white space (here U+2028) is not.
  rest = "a_1\xc3\xa9\xe2\x80\xa8}";
  // The bytes of U+2028 are all above 0x7F, so treating such bytes as identifier characters one by
  // one would swallow it. The character has to be decoded first.
  EXPECT_EQ(take_ident(rest), "a_1\xc3\xa9");
  // With no digit in front the result is empty and `rest` stays unchanged, which the next line
  // confirms.
  EXPECT_EQ(take_int(rest), "");
  EXPECT_EQ(rest, "\xe2\x80\xa8}");
}

}  // namespace
}  // namespace fw
