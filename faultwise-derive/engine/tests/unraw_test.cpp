/*
 * Checks how names written with or without `r#` are shown, compared, ordered, parsed and turned
 * into local names. Test names are built by ident(), usually at kWritten; local() then reduces a
 * converted name to one string, text plus span, that the tables can compare. Two views are kept
 * apart throughout: the bare text without `r#`, and the form as written. The member tests at the
 * end build on the same names and add tuple indices, which must not be taken for names.
 */
#include "derive/unraw.h"

#include <gtest/gtest.h>

#include <string>

#include "parsed_item.h"

namespace fw {
namespace {

// Has to differ from the call-site span, or local() could not tell a kept span from a replaced
// one.
constexpr Span kWritten = Span::of(7);

// The prefix becomes a flag and leaves the text: "r#type" is stored as `type` with raw set. Text
// shorter than two bytes is fine, as substr clips its length.
IdentUnraw ident(std::string_view text, Span span = kWritten) {
  bool raw = text.substr(0, 2) == "r#";
  return IdentUnraw(Ident{Text(raw ? text.substr(2) : text), raw, span});
}

// The local form as text, with "@call" or "@written" for its span.
std::string local(const IdentUnraw& id) {
  Ident l = id.to_local();
  // A span that is neither of the two gives "?", which no table expects, so it fails the test.
  std::string span = l.span == Span::call_site() ? "call" : l.span == kWritten ? "written" : "?";
  return l.written() + "@" + span;
}

// Equality and display go by the bare text, while equals_text compares the written form, prefix
// included.
TEST(IdentUnraw, RawAndPlainForms) {
  IdentUnraw raw_type = ident("r#type");
  EXPECT_EQ(raw_type.display(), "type");
  EXPECT_EQ(raw_type, ident("type"));
  EXPECT_TRUE(raw_type.equals_text("r#type"));
  EXPECT_FALSE(raw_type.equals_text("type"));
  EXPECT_TRUE(ident("type").equals_text("type"));
  EXPECT_FALSE(ident("type").equals_text("r#type"));

  EXPECT_EQ(ident("r#value").display(), "value");
  EXPECT_FALSE(ident("r#source").equals_text("source"));
  EXPECT_TRUE(ident("source").equals_text("source"));
}

TEST(IdentUnraw, ToLocal) {
  struct Case {
    const char* written;
    const char* local;
  };
  // A reserved word becomes raw at the call site even if it was already written raw; other names
  // keep their form and span. `self`, `crate`, `Self`, `super` and `_` have no raw form in Rust,
  // so `r#self` loses its prefix instead.
  const Case cases[] = {
      {"r#type", "r#type@call"},
      {"type", "r#type@call"},
      {"r#match", "r#match@call"},
      {"r#value", "r#value@written"},
      {"value", "value@written"},
      // `gen` is reserved by edition 2024 only.
      {"gen", "r#gen@call"},
      {"r#gen", "r#gen@call"},
      {"self", "self@written"},
      {"r#self", "self@written"},
      {"crate", "crate@written"},
      {"r#crate", "crate@written"},
      {"Self", "Self@written"},
      {"super", "super@written"},
      {"_", "_@written"},
      // Weak and edition keywords read as plain identifiers.
      {"union", "union@written"},
      {"default", "default@written"},
      {"auto", "auto@written"},
      {"macro_rules", "macro_rules@written"},
      {"raw", "raw@written"},
  };
  for (const Case& c : cases) EXPECT_EQ(local(ident(c.written)), c.local) << c.written;
}

TEST(IdentUnraw, EveryReservedWordHasItsRawLocal) {
  const char* reserved[] = {
      "abstract", "as",      "async",  "await",   "become",   "box",    "break", "const",
      "continue", "do",      "dyn",    "else",    "enum",     "extern", "false", "final",
      "fn",       "for",     "if",     "impl",    "in",       "let",    "loop",  "macro",
      "match",    "mod",     "move",   "mut",     "override", "priv",   "pub",   "ref",
      "return",   "static",  "struct", "trait",   "true",     "try",    "type",  "typeof",
      "unsafe",   "unsized", "use",    "virtual", "where",    "while",  "yield",
  };
  // A word dropped from the list breaks the build instead of going untested.
  static_assert(sizeof(reserved) / sizeof(reserved[0]) == 47);  // + the five without raw form
  for (const char* w : reserved) EXPECT_EQ(local(ident(w)), std::string("r#") + w + "@call") << w;
}

TEST(IdentUnraw, OrdersByBareBytes) {
  EXPECT_TRUE(ident("a") < ident("r#b"));
  EXPECT_FALSE(ident("r#b") < ident("a"));
  EXPECT_TRUE(ident("Z") < ident("a"));
  // Neither form is less than the other, in step with equality. Were the prefix counted, `r` would
  // sort `r#type` before `type`.
  EXPECT_FALSE(ident("r#type") < ident("type"));
  EXPECT_FALSE(ident("type") < ident("r#type"));
}

TEST(IdentUnraw, ParseAcceptsAnyIdentifier) {
  struct Case {
    const char* src;
    const char* result;  // written form, or the error text
  };
  const Case cases[] = {
      {"value", "value"}, {"r#type", "r#type"},    {"self", "self"},
      {"match", "match"}, {"1", "expected ident"}, {"", "unexpected end of input, expected ident"},
  };
  for (const Case& c : cases) {
    SourceMap map;
    LexResult lexed = lex(c.src, map);
    ASSERT_TRUE(lexed.ok()) << c.src;
    ParseStream ps = ParseStream::top(*lexed.buffer);
    Result<IdentUnraw> r = IdentUnraw::parse(ps);
    if (r.ok()) {
      EXPECT_TRUE(r.value().equals_text(c.result)) << c.src;
      // A successful parse consumes the one token and leaves nothing behind.
      EXPECT_TRUE(ps.eof()) << c.src;
    } else {
      EXPECT_EQ(r.error().text(), c.result) << c.src;
    }
  }
}

TEST(MemberUnraw, EqualityIgnoresSpansAndNeverMixesKinds) {
  MemberUnraw zero_a = MemberUnraw::unnamed(0, Span::of(1));
  MemberUnraw zero_b = MemberUnraw::unnamed(0, Span::of(2));
  MemberUnraw one = MemberUnraw::unnamed(1, Span::of(1));
  MemberUnraw named_type = MemberUnraw::named(ident("type"));
  MemberUnraw raw_type = MemberUnraw::named(ident("r#type", Span::of(3)));
  MemberUnraw named_zero = MemberUnraw::named(ident("_0"));

  EXPECT_EQ(zero_a, zero_b);
  EXPECT_FALSE(zero_a == one);
  EXPECT_EQ(named_type, raw_type);
  EXPECT_FALSE(zero_a == named_zero);
  EXPECT_FALSE(named_zero == zero_a);

  // An index matches no text, not even its own display.
  EXPECT_FALSE(zero_a.equals_text("0"));
  EXPECT_TRUE(raw_type.equals_text("r#type"));
  EXPECT_FALSE(raw_type.equals_text("type"));
}

TEST(MemberUnraw, DisplaySpanAndTokens) {
  MemberUnraw one = MemberUnraw::unnamed(1, Span::of(4));
  EXPECT_EQ(one.display(), "1");
  EXPECT_EQ(one.span(), Span::of(4));
  Token lit = one.to_token();
  EXPECT_EQ(lit.kind, Token::Kind::Literal);
  // Rust accepts no suffix on a tuple index, so the literal must be `1` and not `1usize`.
  EXPECT_EQ(lit.lit_form, Token::LitForm::Unsuffixed);
  EXPECT_EQ(to_text(lit), "1");
  EXPECT_EQ(lit.span, Span::of(4));

  MemberUnraw m = MemberUnraw::named(ident("r#match"));
  EXPECT_EQ(m.display(), "match");
  EXPECT_EQ(m.span(), kWritten);
  Token t = m.to_token();
  EXPECT_EQ(to_text(t), "r#match");
  // The token carries the local form: a keyword moves to the call site, while `r#value` below
  // stays where it was written.
  EXPECT_EQ(t.span, Span::call_site());

  Token v = MemberUnraw::named(ident("r#value")).to_token();
  EXPECT_EQ(to_text(v), "r#value");
  EXPECT_EQ(v.span, kWritten);
}

}  // namespace
}  // namespace fw
