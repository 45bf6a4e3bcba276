/*
 * Pins the lexer's behaviour through tables of source and expected text. Most cases go through one
 * helper that prints either the tokens or the error with its position, so successes and failures
 * share a table format. Printed text hides some details, so spacing, raw flags, spans and group
 * links are checked on the buffer's entries directly.
 */
#include "tokens/lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

// Tokens come back separated by one space, which shows where the lexer cut: `1.foo()` gives `1 .
// foo ( )`. Joint punctuation is printed together, so `..` here is still two entries.
std::string lex_text(std::string_view src) {
  SourceMap map;
  LexResult r = lex(src, map);
  if (!r.ok()) return "error: " + r.error + " at " + map.describe(r.error_span);
  return to_text(r.buffer->stream(0, r.buffer->end()));
}

// Plain C strings, so a source containing a NUL byte cannot be a table row.
struct Case {
  const char* src;
  const char* text;
};

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(lex_text(c.src), c.text) << "input: " << c.src;
}

// The number rows settle what a dot belongs to. It joins the number in `2.` but not before another
// dot or an identifier, as in `1..2` and `1._x`. A number takes one fraction at most, so `0.1.2`
// is `0.1`, `.`, `2`, while `x.0.1` yields the single literal `0.1`. A raw string ends at the
// first quote with enough hashes, leaving the extra `#` of `r#"x"##` as punctuation.
TEST(Lexer, Literals) {
  check_table({
      {R"("a\"b\\" x)", R"("a\"b\\" x)"},
      {"\"line \\\n   continued\"", "\"line \\\n   continued\""},
      {"\"multi\nline\"", "\"multi\nline\""},
      {R"(r"raw\" x)", R"(r"raw\" x)"},
      {R"(r#"a "quoted" b"#)", R"(r#"a "quoted" b"#)"},
      {R"(r##"x"#y"## z)", R"(r##"x"#y"## z)"},
      {R"(r#"x"## )", R"(r#"x"# #)"},
      {R"(b"bytes\n" br"x" br#"y"#)", R"(b"bytes\n" br"x" br#"y"#)"},
      {R"(c"cstr" cr"x" cr#"y"#)", R"(c"cstr" cr"x" cr#"y"#)"},
      {R"('a' '\n' '\'' '\\' '"' '\u{1F600}' '😀' 'é')",
       R"('a' '\n' '\'' '\\' '"' '\u{1F600}' '😀' 'é')"},
      {R"(b'x' b'\'' b'\x7f')", R"(b'x' b'\'' b'\x7f')"},
      {"123 0x1F 0o17 0b1010_1010 1_000u8 42i64 7usize 0xffu8 0 00",
       "123 0x1F 0o17 0b1010_1010 1_000u8 42i64 7usize 0xffu8 0 00"},
      {"1.0 1e10 1E5 1.5e-3f32 2.5E+7 1f32 1_0.0_1 0.5",
       "1.0 1e10 1E5 1.5e-3f32 2.5E+7 1f32 1_0.0_1 0.5"},
      {"( 2. )", "( 2. )"},
      {"2.", "2."},
      {"1..2", "1 .. 2"},
      {"1..=2", "1 ..= 2"},
      {"1.foo()", "1 . foo ( )"},
      {"1._x", "1 . _x"},
      {"0.1.2", "0.1 . 2"},
      {"x.0.1", "x . 0.1"},
      {"t.0 .1", "t . 0 . 1"},
      {R"("x"suffix 'c'sfx 1.0e3f64 r"y"z)", R"("x"suffix 'c'sfx 1.0e3f64 r"y"z)"},
  });
}

// The closing quote decides: `'a` is a lifetime and `'a'` a character.
TEST(Lexer, LifetimesAndChars) {
  check_table({
      {"'a", "'a"},
      {"&'a str", "& 'a str"},
      {"&'static T", "& 'static T"},
      {"<'a, 'b: 'a>", "< 'a , 'b : 'a >"},
      {"'outer: loop { break 'outer; }", "'outer : loop { break 'outer ; }"},
      {"'_", "'_"},
      {"'r#a", "'r#a"},
      {"'a'", "'a'"},
      {"'ab'", "'ab'"},  // a bad char literal for the compiler, not a lifetime
      {"f('a')", "f ( 'a' )"},
      {"('a)", "( 'a )"},
      {"'''", "'''"},
  });
}

// String prefixes such as `b` and `cr` are ordinary identifiers when no quote follows.
TEST(Lexer, Identifiers) {
  check_table({
      {"r#type r#match _ __x x1 é_ü", "r#type r#match _ __x x1 é_ü"},
      {"b br c cr r", "b br c cr r"},
  });
  // The text is stored without `r#`, so both entries read `type` and only the raw flag tells them
  // apart.
  SourceMap map;
  LexResult r = lex("r#type type", map);
  ASSERT_TRUE(r.ok());
  const Buffer& b = *r.buffer;
  EXPECT_EQ(b[0].text, "type");
  EXPECT_TRUE(b[0].raw);
  EXPECT_EQ(b[1].text, "type");
  EXPECT_FALSE(b[1].raw);
}

// Each punctuation with J (joint) or A (alone).
std::string spacing(std::string_view src) {
  SourceMap map;
  LexResult r = lex(src, map);
  if (!r.ok()) return "error: " + r.error;
  std::string out;
  for (std::uint32_t i = 0; i < r.buffer->end(); ++i) {
    const Entry& e = (*r.buffer)[i];
    // A lifetime's quote is a punctuation entry too, so it shows up in the result; delimiters do
    // not.
    if (e.kind != Entry::Kind::Punct) continue;
    if (!out.empty()) out += ' ';
    out += e.text;
    out += e.spacing == Spacing::Joint ? 'J' : 'A';
  }
  return out;
}

// Joint means another punctuation character follows with nothing between: a space, a comment or a
// delimiter makes it alone. A lifetime's quote is joint with its name, yet the `&` before it is
// alone.
TEST(Lexer, Spacing) {
  struct SpacingCase {
    const char* src;
    const char* puncts;
  };
  const SpacingCase cases[] = {
      {"a::b", ":J :A"},      {"a ::b", ":J :A"},
      {"a: :b", ":A :A"},     {"x => y -> z", "=J >A -J >A"},
      {"a..=b", ".J .J =A"},  {"x+-y", "+J -A"},
      {"(a+)", "+A"},         {"a+", "+A"},
      {"&'a", "&A 'J"},       {"= 'c'", "=A"},
      {"+/* c */-", "+A -A"}, {"+// c\n-", "+A -A"},
      {"#[x]", "#A"},         {"#![x]", "#J !A"},
      {"$x", "$A"},           {"a?;", "?J ;A"},
      {".0", ".A"},           {",/// d\n", ",A #A =A"},
  };
  for (const SpacingCase& c : cases) EXPECT_EQ(spacing(c.src), c.puncts) << "input: " << c.src;
}

TEST(Lexer, Comments) {
  check_table({
      {"a /* x /* y */ z */ b", "a b"},
      {"a // line\nb", "a b"},
      {"a // line at end", "a"},
      {"/**/ a /***/ b /*****/", "a b"},
      {"//// four\na", "a"},
      {"/*** not doc */ a", "a"},
      {"/// doc\na", "# [ doc = \" doc\" ] a"},
      {"///no space", "# [ doc = \"no space\" ]"},
      {"///", "# [ doc = \"\" ]"},
      {"//! inner\na", "# ! [ doc = \" inner\" ] a"},
      {"/** block */ a", "# [ doc = \" block \" ] a"},
      {"/*! in */", "# ! [ doc = \" in \" ]"},
      {"/** a /* nested */ b */", "# [ doc = \" a /* nested */ b \" ]"},
      {"/**\n * line\n */", "# [ doc = \"\\n * line\\n \" ]"},
      {"/// it's \"q\" \\ x\tt", R"(# [ doc = " it\'s \"q\" \\ x\tt" ])"},
      {"/// crlf\r\nx", "# [ doc = \" crlf\" ] x"},
  });
}

// An unfinished token is reported where it starts, not where the input ends. A wrong closer is
// reported at itself, and an unclosed group at its innermost opener: `{ (` points at 1:3.
TEST(Lexer, Errors) {
  check_table({
      {"\"abc", "error: unterminated double quote string at 1:1"},
      {"a\n  \"x", "error: unterminated double quote string at 2:3"},
      {"b\"x", "error: unterminated double quote byte string at 1:1"},
      {"c\"x", "error: unterminated C string at 1:1"},
      {"r#\"x\"", "error: unterminated raw string at 1:1"},
      {"r#", "error: unterminated raw string at 1:1"},
      {"r##x",
       "error: found invalid character; only `#` is allowed in raw string delimitation: x at 1:1"},
      {"x /* /* */", "error: unterminated block comment at 1:3"},
      {"( ]", "error: mismatched closing delimiter: `]` at 1:3"},
      {"a )", "error: unexpected closing delimiter: `)` at 1:3"},
      {"{ (\n", "error: unclosed delimiter: `(` at 1:3"},
      {"a \\ b", "error: unknown start of token: \\ at 1:3"},
      {"`", "error: unknown start of token: ` at 1:1"},
      {"'\\n", "error: unterminated character literal at 1:1"},
      {"'", "error: unterminated character literal at 1:1"},
      {"b'x", "error: unterminated byte constant at 1:1"},
      {"0x", "error: no valid digits found for number at 1:1"},
      {"0b_", "error: no valid digits found for number at 1:1"},
      {"1e", "error: expected at least one digit in exponent at 1:1"},
      {"1.5e+", "error: expected at least one digit in exponent at 1:1"},
      {"'1a", "error: lifetimes cannot start with a number at 1:1"},
      {"foo\"x\"", "error: prefix `foo` is unknown at 1:1"},
      {"r#self", "error: `self` cannot be a raw identifier at 1:1"},
      {"r#_", "error: `_` cannot be a raw identifier at 1:1"},
      {"'r#super", "error: `super` cannot be a raw lifetime at 1:1"},
  });
  EXPECT_EQ(lex_text(std::string_view("a \x01", 3)),
            "error: unknown start of token: \\u{1} at 1:3");
  // The explicit length keeps the NUL in the input; without it the source would be empty.
  EXPECT_EQ(lex_text(std::string_view("\0", 1)), "error: unknown start of token: \\0 at 1:1");
  // One hash more than the 255 Rust allows. Only the start of the message is compared.
  std::string many_hashes = "r" + std::string(256, '#') + "\"\"" + std::string(256, '#');
  EXPECT_EQ(lex_text(many_hashes).substr(0, 25), "error: too many `#` symbo");
}

// Entries are addressed by index: the group opens at 2 and closes at 7, and the lifetime takes
// both 10 and 11.
TEST(Lexer, Spans) {
  SourceMap map;
  LexResult r = lex("struct S {\n    a: 'x',\n} \"é\" z 'lt", map);
  ASSERT_TRUE(r.ok()) << r.error;
  const Buffer& b = *r.buffer;
  auto at = [&](std::uint32_t i) { return map.describe(b[i].span); };
  EXPECT_EQ(at(0), "1:1");   // struct
  EXPECT_EQ(at(1), "1:8");   // S
  EXPECT_EQ(at(2), "1:10");  // the group
  EXPECT_EQ(map.describe(b[2].span_open), "1:10");
  EXPECT_EQ(map.describe(b[2].span_close), "3:1");
  EXPECT_EQ(at(3), "2:5");   // a
  EXPECT_EQ(at(5), "2:8");   // 'x'
  EXPECT_EQ(at(8), "3:3");   // "é"
  EXPECT_EQ(at(9), "3:7");   // z, columns count characters
  EXPECT_EQ(at(10), "3:9");  // the lifetime's quote and name share one span
  EXPECT_EQ(b[11].span, b[10].span);

  // skip(2) gives the position just past the group, so the slice ends with the closing brace. The
  // group prints one span, its opener's.
  TokenStream ts = r.buffer->stream(0, r.buffer->end());
  EXPECT_EQ(to_text_with_spans(TokenStream(ts.begin(), ts.begin() + ts.skip(2)),
                               [&](Span s) { return map.describe(s); }),
            "struct@1:1 S@1:8 { a@2:5 :@2:6 'x'@2:8 ,@2:11 }@1:10");

  EXPECT_EQ(map.describe(Span::call_site()), "call-site");
  // Changing where a span resolves keeps its location, so the description shows both.
  EXPECT_EQ(map.describe(b[0].span.resolved_at(Span::call_site())), "1:1~call-site");

  // A doc comment's tokens all carry the comment's span.
  SourceMap doc_map;
  LexResult d = lex("x\n  /// hi\n", doc_map);
  ASSERT_TRUE(d.ok());
  for (std::uint32_t i = 1; i < d.buffer->end(); ++i)
    EXPECT_EQ(doc_map.describe((*d.buffer)[i].span), "2:3") << i;
}

TEST(Lexer, CrlfReadAsLf) {
  SourceMap map;
  LexResult r = lex("a\r\n\"x\r\ny\" b\r\n", map);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r.buffer)[1].text, "\"x\ny\"");
  EXPECT_EQ(map.describe((*r.buffer)[2].span), "3:4");
}

// With a stack frame for every group, this depth could overflow the stack.
TEST(Lexer, DeepNestingIsIterative) {
  constexpr int kDepth = 100000;
  std::string src = std::string(kDepth, '(') + "x" + std::string(kDepth, ')');
  SourceMap map;
  LexResult r = lex(src, map);
  ASSERT_TRUE(r.ok()) << r.error;
  // The openers, `x`, the closers and the End entry: 100000 + 1 + 100000 + 1. The first opener's
  // match is the last closer, at index 200000, and skipping it lands on End.
  EXPECT_EQ(r.buffer->size(), 2u * kDepth + 2);
  EXPECT_EQ((*r.buffer)[0].match, 2u * kDepth);
  EXPECT_EQ(r.buffer->skip(0), r.buffer->end());

  // Reuses the map that already holds the first source, and the position is still counted within
  // the second one. The last of the openers is the one reported.
  LexResult open = lex(std::string(kDepth, '['), map);
  EXPECT_EQ(open.error, "unclosed delimiter: `[`");
  EXPECT_EQ(map.describe(open.error_span), "1:100000");
}

}  // namespace
}  // namespace fw
